#pragma once
// Emulated devices for tests: a provisioned taxpayer with tax items and
// households, created as a state file of the built-in emulator.
#include "device/emulator/emulator.h"

#include <QString>

namespace TestSupport {
inline const QString kTestTaxpayerId = QStringLiteral("110101999999999");
// A taxpayer "北京测试商贸有限公司" with two tax items, households 1 and 25,
// medium 2, cycle 1; `initialised` false leaves the device uninitialised.
emu::Provision testProvision(bool initialised = true);
// Creates the device state file; returns an empty text or the error.
std::string createDevice(const QString& statePath, const emu::Provision& p);
} // namespace TestSupport

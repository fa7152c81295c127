#pragma once
// A data root with an emulated device, the tax server in-process on a free loopback port with
// the device's card registered, the network workers installed and the synchronous runner.
#include "device/emulator/emulator.h"
#include "tests/support/mainfixture.h"
#include "tools/taxserver/server.h"

#include <QByteArray>
#include <QDate>

#include <memory>

class NetFixture : public MainFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The device: the test provision with cycle 0, the given rolls on the user card.
    void makeDevice(const std::vector<emu::Roll>& rolls);
    // Connects, dispenses the next roll from the user card; returns its first number.
    quint32 dispense();
    // Issues a normal invoice of `fen` on tax item `item`; returns the 248-byte result.
    QByteArray issue(quint32 fen, int item = 1);
    std::unique_ptr<emu::Device> device();
    // The data module's url points at a port where nothing listens.
    void closePort();
    // The user record's invoicing deadline as yyyymmdd.
    int deadline();
    static int today() { const QDate d = QDate::currentDate(); return d.year() * 10000 + d.month() * 100 + d.day(); }

    std::unique_ptr<taxserver::Store> store_;
    std::unique_ptr<taxserver::Service> service_;
    std::unique_ptr<taxserver::HttpServer> http_;
    static const taxserver::Bytes kOfficeKey;
};

/*
 * Builds a fixed emulator provisioning record with GBK-encoded names and writes it as a device
 * state file. A failed creation is returned as error text.
 */
#include "tests/support/device.h"

#include "core/helpers/gbk.h"

namespace TestSupport {


emu::Provision testProvision(bool initialised)
{
    emu::Provision p;
    p.taxpayerNameGbk = utf8ToGbk("北京测试商贸有限公司");
    p.taxpayerId = kTestTaxpayerId.toStdString();
    p.taxOffice = 0x00000123; // shown as 291
    p.deadline = 20351130;
    emu::TaxItem a;
    a.index = 1; a.code = "01020304"; a.rate = 500;
    a.nameGbk = utf8ToGbk("商业零售"); a.nameEn = "RETAIL";
    emu::TaxItem b;
    b.index = 2; b.code = "05060708"; b.rate = 300;
    b.nameGbk = utf8ToGbk("服务业"); b.nameEn = "SERVICE";
    p.items = {a, b};
    p.households = {1, 25};
    p.medium = 2;
    p.cycle = 1;
    p.initialise = initialised;
    p.rsaBits = 1024;
    return p;
}

std::string createDevice(const QString& statePath, const emu::Provision& p)
{
    std::string err;
    if (!emu::Device::create(statePath.toStdString(), p, &err))
        return err.empty() ? std::string("device not created") : err;
    return {};
}

} // namespace TestSupport

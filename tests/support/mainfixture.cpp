/*
 * Prepares shared state for window tests and inserts invoice rows. SetUp builds the data root,
 * starts the program state, installs a no-op end handler, empties the window registry and routes
 * device ports to the emulator. TearDown disconnects the device before the data root goes.
 */
#include "tests/support/mainfixture.h"

#include "core/db/database.h"
#include "core/lifecycle.h"
#include "core/windowregistry.h"
#include "device/deviceports.h"
#include "device/norfell/norfell.h"

void MainFixture::SetUp()
{
    // engine() is virtual and called here rather than in the constructor, so subclasses supply
    // their own engine.
    testRoot_ = std::make_unique<TestSupport::TestRoot>(engine());
    dm_ = &testRoot_->startProgramState();
    dm_->FormMode = 9;
    dialogs_ = std::make_unique<ScopedScriptedDialogs>();
    Lifecycle::resetEndRequested();
    Lifecycle::setEndHandler([](int) {});
    clearWindowRegistry();
    // Every port leads to the emulator in this data root, as in the program.
    configureDevicePorts();
    dm_->ComPort = 1;
}

void MainFixture::TearDown()
{
    DisconnectTaxEquipment();
    clearWindowRegistry();
    dialogs_.reset();
    // dm_ points at the data module owned by testRoot_, so it is cleared before that root is
    // destroyed.
    dm_ = nullptr;
    testRoot_.reset();
}

void MainFixture::addInvoice(const QString& nsrdjh, qint64 fphm, const QDate& kprq, const QString& fpbz,
                             const QString& kpje, const QDateTime& jqsj, const QVariant& fhbh,
                             const QVariant& yfphm, const QString& fpmc)
{
    // Named placeholders are bound from the list. fpdm, skm, fkhm and jqbh get fixed values, and
    // the other columns come from the arguments.
    Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,fpbz,yfphm,jqbh,fhbh,jqsj,fpmc) "
                            "values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:fpbz,:yfphm,:jqbh,:fhbh,:jqsj,:fpmc)"),
             {{QStringLiteral("nsrdjh"), nsrdjh},
              {QStringLiteral("fpdm"), QStringLiteral("01100000000000012345")},
              {QStringLiteral("fphm"), fphm},
              {QStringLiteral("kprq"), kprq},
              {QStringLiteral("skm"), QStringLiteral("1234567890123456789012345")},
              {QStringLiteral("fkhm"), QStringLiteral("对方公司")},
              {QStringLiteral("kpje"), kpje},
              {QStringLiteral("fpbz"), fpbz},
              {QStringLiteral("yfphm"), yfphm},
              {QStringLiteral("jqbh"), QStringLiteral("112233445566")},
              {QStringLiteral("fhbh"), fhbh},
              {QStringLiteral("jqsj"), jqsj},
              {QStringLiteral("fpmc"), fpmc}});
}

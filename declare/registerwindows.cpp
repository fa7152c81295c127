/*
 * Binds the main window's action names to handlers that open the windows for declaration, device
 * settings and device information. Most actions open a dialog modally through show. The
 * information actions first read their record from the device and store it in DataModule1 for the
 * dialog, and open nothing when the read fails. Writing check data runs one command and reports
 * its outcome without opening a window.
 */
#include "declare/registerwindows.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/windowregistry.h"
#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "declare/tfrmbs.h"
#include "declare/tfrmbssxsz.h"
#include "declare/tfrmccsj.h"
#include "declare/tfrmdata.h"
#include "declare/tfrmfhgl.h"
#include "declare/tfrmfpxx.h"
#include "declare/tfrmhcsj.h"
#include "declare/tfrmjqsjsz.h"
#include "declare/tfrmjqzj.h"
#include "declare/tfrmnsrxx.h"
#include "declare/tfrmnsrxxsz.h"
#include "declare/tfrmsbjzsz.h"
#include "declare/tfrmsbsjxx.h"
#include "declare/tfrmsbzqsz.h"
#include "declare/tfrmszfhbh.h"
#include "declare/tfrmszsmxx.h"
#include "declare/tfrmtest.h"
#include "device/commands.h"

namespace Declare {

namespace {
// Builds the dialog on the stack and blocks in exec until it closes, so each action gets a fresh
// window.
template <typename Window>
void show(QWidget* parent)
{
    Window w(parent);
    w.exec();
}

// 核查数据写卡
void writeCheckData(QWidget* parent)
{
    CWriteCheckDataData cmd;
    // The result code is not checked here: finishWrite receives it, together with the error text,
    // and decides what to report.
    run(cmd, parent);
    CardChange::finishWrite(parent, CardChange::CheckData, cmd.ResultCode, cmd.ErrorText,
                            QStringLiteral("核查数据写卡成功!"));
}

// 申报明细介质, then what the chosen medium means for the card declaration.
void declarationMedium(QWidget* parent)
{
    show<TfrmSbjzsz>(parent);
    // The medium is read after the dialog closes, so the message follows the value the dialog left
    // in DeclareMedia. Any value other than 2 or 0 shows no message.
    if (DataModule1->DeclareMedia == QLatin1String("2"))
        Dialogs::info(parent, QStringLiteral("选择网络申报方式时，无需再用IC卡申报!"));
    else if (DataModule1->DeclareMedia == QLatin1String("0"))
        Dialogs::info(parent, QStringLiteral("选择IC卡申报方式时，无需再用网络申报!"));
}

void factoryData(QWidget* parent)
{
    CTaxEquipmentInfoUpData cmd;
    // On a non-zero result nothing is stored and no window opens.
    if (run(cmd, parent) != 0)
        return;
    // Only the 48 bytes of the factory record are kept.
    DataModule1->FactoryInfo = cmd.FactoryInfo.bytes().left(48);
    show<TfrmCcsj>(parent);
}

void userData(QWidget* parent)
{
    CUserInfoUpData cmd;
    if (run(cmd, parent) != 0)
        return;
    // The record is stored at the 276-byte length that RecordText::user reads.
    DataModule1->UserInfo = cmd.UserInfo.bytes().left(276);
    show<TfrmNsrxx>(parent);
}

void taxItems(QWidget* parent)
{
    CTaxInfoUpData cmd;
    if (run(cmd, parent) != 0)
        return;
    const QByteArray area = cmd.TaxInfo.bytes();
    // Items are counted only as whole 48-byte blocks after the two leading bytes: 300 bytes hold
    // (300 - 2) / 48 = 6 items, even if the device reports 8.
    const int count = qMin<int>(cmd.count(), (area.size() - 2) / 48);
    DataModule1->TaxItemCount = quint8(count);
    // Every item whole: a cut at 282 bytes would lose the sixth item.
    DataModule1->TaxItems = area.mid(2, count * 48);
    show<TfrmSzsmxx>(parent);
}
} // namespace

// Registers one handler per action name. The show<T> instances and the local functions all share
// the same single-parameter form taking the parent widget.
void registerWindows()
{
    // Card declaration and check data.
    registerWindow(QStringLiteral("atSbsj"), &show<TfrmBs>);
    // Check data is written by a command alone, with no dialog.
    registerWindow(QStringLiteral("atHcsj"), &writeCheckData);
    registerWindow(QStringLiteral("atHcsjsj"), &show<TfrmHcsj>);
    // Device settings.
    registerWindow(QStringLiteral("atJqsj"), &show<TfrmJqsjsz>);
    registerWindow(QStringLiteral("atSbzq"), &show<TfrmSbzqsz>);
    registerWindow(QStringLiteral("atSbjz"), &declarationMedium);
    registerWindow(QStringLiteral("atBssx"), &show<TfrmBssxsz>);
    registerWindow(QStringLiteral("atSzfhbh"), &show<TfrmSzfhbh>);
    registerWindow(QStringLiteral("atFhgl"), &show<TfrmFhgl>);
    registerWindow(QStringLiteral("atNsrxxsz"), &show<TfrmNsrxxSz>);
    // Device information.
    registerWindow(QStringLiteral("atjqccsj"), &factoryData);
    registerWindow(QStringLiteral("atYhxx"), &userData);
    registerWindow(QStringLiteral("atSzsm"), &taxItems);
    registerWindow(QStringLiteral("atJqzj"), &show<TfrmJqzj>);
    registerWindow(QStringLiteral("atFpxx"), &show<TfrmFPXX>);
    registerWindow(QStringLiteral("atSbcx"), &show<TfrmSbsjxx>);
    registerWindow(QStringLiteral("atBb"), &show<TfrmData>);
    registerWindow(QStringLiteral("atMxcs"), &show<TfrmTest>);
}

} // namespace Declare

#include "app/startup/programwiring.h"

#include "app/login/tfrmchangepwd.h"
#include "app/login/tfrmqhyh.h"
#include "app/login/tfrmuser.h"
#include "app/main/tfrmmain.h"
#include "backup/registerwindows.h"
#include "core/windowregistry.h"
#include "declare/registerwindows.h"
#include "device/devicenotifier.h"
#include "device/deviceports.h"
#include "invoice/issueroad.h"
#include "invoice/issuewindows.h"
#include "invoice/registerwindows.h"
#include "masterdata/registerwindows.h"
#include "net/realtime.h"
#include "net/registerwindows.h"
#include "print/registerwindows.h"
#include "print/tfrmdkmb.h"
#include "reports/registerwindows.h"

namespace {
// The shell's own windows: operators.
void registerShellWindows()
{
    registerWindow(QStringLiteral("atChangeuser"), [](QWidget* parent) { TfrmQhyh(parent).exec(); });
    registerWindow(QStringLiteral("atGgmm"), [](QWidget* parent) { TfrmChangePwd(parent).exec(); });
    registerWindow(QStringLiteral("atCzygl"), [](QWidget* parent) { TfrmUser(parent).exec(); });
}
} // namespace

void wireProgram()
{
    configureDevicePorts();
    installDeviceNotifier();
    TfrmDkmb::setMainWindowFactory([] {
        auto* main = new TfrmMain();
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->resize(1200, 760); // size when not maximised
        main->show();
        main->raise();
        main->activateWindow();
    });
    registerShellWindows();
    // One call per subsystem, in layer order.
    Masterdata::registerWindows();
    Net::registerWindows();
    Print::registerWindows();
    Invoice::registerWindows();
    Invoice::registerIssueWindows();
    // After an issue or a blank void the detail goes to the tax server when real-time invoicing is on.
    setRealTimeSender([](QWidget* parent, quint32 number, unsigned int message) {
        Net::sendInvoiceRealTime(parent, number, message);
    });
    Declare::registerWindows();
    Reports::registerWindows();
    Backup::registerWindows();
}

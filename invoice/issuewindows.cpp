/*
 * Registers, under each action name, a callback that receives the parent widget and opens its
 * window. The tpkp and fpff windows run modally inside their callbacks. The issue road is
 * installed before any window is registered.
 */
#include "invoice/issuewindows.h"

#include "core/windowregistry.h"
#include "invoice/issuezckp.h"
#include "invoice/recoverywindow.h"
#include "invoice/tfrmfpff.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"

namespace Invoice {

void registerIssueWindows()
{
    installIssueRoad();
    registerWindow(QStringLiteral("atTpkj"), [](QWidget* parent) {
        TfrmTpkp w(parent);
        w.exec();
    });
    registerWindow(QStringLiteral("atFpch"), [](QWidget* parent) { openBlankVoid(parent); });
    registerWindow(QStringLiteral("atFpff"), [](QWidget* parent) {
        TfrmFpff w(parent);
        w.exec();
    });
    registerWindow(QStringLiteral("atFpsjhd"), [](QWidget* parent) { openRecoveryWindow(parent); });
    // The start-up entry runs only the register check, not the recovery window.
    registerWindow(QStringLiteral("atFpsjhdStartup"), [](QWidget* parent) { checkRegisterOnStart(parent); });
}

} // namespace Invoice

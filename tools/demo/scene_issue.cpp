#include "tools/demo/scenes.h"

#include "core/windowregistry.h"
#include "invoice/recoverywindow.h"
#include "invoice/tfrmfpff.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs `step` on the modal window of `actionName` once it is up.
void withModal(DemoContext& ctx, QWidget* mainWindow, const QString& actionName,
               const std::function<void(QWidget*)>& step)
{
    if (!ctx.openAction(actionName, mainWindow, step))
        DemoContext::say(actionName + QStringLiteral(": no window registered"));
}

} // namespace

// The issue road: an invoice issued and printed, a blank void, the refund start, the
// distribution log and the register check.
void sceneIssue(DemoContext& ctx, QWidget* mainWindow)
{
    withModal(ctx, mainWindow, QStringLiteral("atFpff"), [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("30-distribution.png"));
        modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atFpch"), [&ctx](QWidget* modal) {
        auto* w = qobject_cast<TfrmFpkj*>(modal);
        ctx.save(modal, QStringLiteral("31-blank-void.png"));
        if (w)
            w->bbtnOk->click(); // one number, confirmed: void and "发票作废成功!"
        if (modal->isVisible())
            modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atTpkj"), [&ctx](QWidget* modal) {
        if (auto* w = qobject_cast<TfrmTpkp*>(modal)) {
            w->edtFpdm->setText(QStringLiteral("000000012345"));
            w->edtFphm->setText(QStringLiteral("00000001"));
            w->edtConfirm->setText(QStringLiteral("00000001"));
        }
        ctx.save(modal, QStringLiteral("32-refund-start.png"));
        modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atFpsjhd"), [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("33-register-check.png"));
        modal->close();
    });

    if (QPushButton* refresh = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnRefresh")))
        refresh->click();
    DemoContext::pause(300);
    ctx.save(mainWindow, QStringLiteral("34-main-list-after.png"));
}

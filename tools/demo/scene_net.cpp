#include "tools/demo/scenes.h"

#include "net/session.h"
#include "net/tfrmbsnet.h"
#include "net/tfrmsqfp.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// Network tax service: a data declaration with the monitoring write-back, then the purchase of a
// roll that the local tax server holds for sale (scripts/run.sh puts 144031900333 1-100 in stock).
void sceneNet(DemoContext& ctx, QWidget* mainWindow)
{
    // The demonstration does not sit through the 50-second waits of the declaration.
    Net::setWaitSettings(2, 1);
    ctx.openAction(QStringLiteral("atSjSbWS"), mainWindow, [&ctx](QWidget* modal) {
        auto* window = qobject_cast<TfrmBsnet*>(modal);
        if (!window)
            return;
        ctx.save(window, QStringLiteral("20-net-declaration.png"));
        window->bbtnOk->click();
        ctx.save(window, QStringLiteral("21-net-declaration-done.png"));
        window->close();
    });
    ctx.openAction(QStringLiteral("atSqgmfpWS"), mainWindow, [&ctx](QWidget* modal) {
        auto* window = qobject_cast<TfrmSqfp*>(modal);
        if (!window)
            return;
        window->edtFpdm->setText(QStringLiteral("144031900333"));
        window->edtFphm->setText(QStringLiteral("00000001"));
        ctx.save(window, QStringLiteral("22-net-purchase.png"));
        window->bbtnOk->click();
        window->close();
    });
}

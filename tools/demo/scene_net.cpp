#include "tools/demo/scenes.h"

#include "core/windowregistry.h"
#include "net/session.h"
#include "net/tfrmbsnet.h"
#include "net/tfrmsqfp.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {
// Runs `act` once the window is the active modal one. The windows read the device before they
// show (the date preset), so their runner comes first; a timer waits it out.
template <class Window>
void whenOnTop(std::function<void(Window*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start();
}
} // namespace

// Network tax service: a data declaration with the monitoring write-back, then the purchase of a
// roll that the local tax server holds for sale (scripts/run.sh puts 144031900333 1-100 in stock).
void sceneNet(DemoContext& ctx, QWidget* mainWindow)
{
    if (!isWindowRegistered(QStringLiteral("atSjSbWS")))
        return;
    // The demonstration does not sit through the 50-second waits of the declaration.
    Net::setWaitSettings(2, 1);
    whenOnTop<TfrmBsnet>([&ctx](TfrmBsnet* window) {
        ctx.save(window, QStringLiteral("20-net-declaration.png"));
        window->bbtnOk->click();
        ctx.save(window, QStringLiteral("21-net-declaration-done.png"));
        window->close();
    });
    openRegisteredWindow(QStringLiteral("atSjSbWS"), mainWindow);

    whenOnTop<TfrmSqfp>([&ctx](TfrmSqfp* window) {
        window->edtFpdm->setText(QStringLiteral("144031900333"));
        window->edtFphm->setText(QStringLiteral("00000001"));
        ctx.save(window, QStringLiteral("22-net-purchase.png"));
        window->bbtnOk->click();
        window->close();
    });
    openRegisteredWindow(QStringLiteral("atSqgmfpWS"), mainWindow);
}

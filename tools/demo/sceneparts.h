#pragma once
// Steps the scenes share: waiting for a window to come up and opening an action's window.
#include "core/windowregistry.h"
#include "tools/demo/scenes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace SceneParts {

// What happens to the window after the step: left as it is, or closed when still up (its input
// refused).
enum class AfterStep { Leave, CloseIfUp };

// Calls `step` once the active modal window is a T (runner windows may come first); after 30 s
// without it the scene goes on and says so.
template <typename T>
void whenUp(const std::function<void(T&)>& step, AfterStep after = AfterStep::Leave)
{
    auto* poll = new QTimer;
    poll->setInterval(200);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, step, since, after] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w && since->elapsed() < 30000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!w) {
            DemoContext::say(QStringLiteral("the window did not open"));
            return;
        }
        step(*w);
        if (after == AfterStep::CloseIfUp && w->isVisible())
            w->reject();
    });
    poll->start();
}

// Opens the action's window and runs `step` on it once it is up.
template <typename T>
void openAndRun(QWidget* mainWindow, const QString& actionName, const std::function<void(T&)>& step,
                AfterStep after = AfterStep::Leave)
{
    if (!isWindowRegistered(actionName)) {
        DemoContext::say(actionName + QStringLiteral(": no window registered"));
        return;
    }
    whenUp<T>(step, after);
    openRegisteredWindow(actionName, mainWindow);
}

} // namespace SceneParts

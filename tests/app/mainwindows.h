#pragma once
// Finding and closing the main windows a start-up road leaves behind.
#include "app/main/tfrmmain.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace MainWindows {
inline TfrmMain* visible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TfrmMain*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// Deletes every main window, shown or not; one window may delete another.
inline void deleteAll()
{
    QList<QPointer<TfrmMain>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TfrmMain*>(w))
            windows << m;
    for (const auto& m : windows)
        delete m.data();
}
} // namespace MainWindows

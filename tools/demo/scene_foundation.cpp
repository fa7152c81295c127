/*
 * Opens three technical windows from the main window in turn, photographs the active modal half a
 * second after each opens, and closes it.
 */
#include "tools/demo/scenes.h"

#include <QPair>
#include <QWidget>

// The windows the main window opens for technical staff.
void sceneFoundation(DemoContext& ctx, QWidget* mainWindow)
{
    const QList<QPair<QString, QString>> windows = {{QStringLiteral("atCzygl"), QStringLiteral("05-operators.png")},
                                                    {QStringLiteral("atSjbf"), QStringLiteral("06-backup.png")},
                                                    {QStringLiteral("atSjhf"), QStringLiteral("07-restore.png")}};
    for (const auto& [action, file] : windows)
        ctx.openAction(action, mainWindow, [&ctx, file = file](QWidget* modal) {
            ctx.save(modal, file);
            modal->close();
        });
}

/*
 * Registers openers for the backup and restore windows under the names "atSjbf" and "atSjhf". The
 * restore window's constructor can throw `BackupError` when it cannot create the backup root, so
 * that error is shown in a dialog and the window is not opened.
 */
#include "backup/registerwindows.h"

#include "backup/backupengine.h"
#include "backup/tfrmsjbf.h"
#include "backup/tfrmsjhf.h"
#include "core/dialogs/dialogservice.h"
#include "core/windowregistry.h"

#include <memory>

namespace Backup {

void openBackupWindow(QWidget* parent)
{
    TfrmSjbf window(parent);
    window.exec();
}

void openRestoreWindow(QWidget* parent)
{
    std::unique_ptr<TfrmSjhf> window;
    try {
        window = std::make_unique<TfrmSjhf>(parent);
    } catch (const BackupError& e) {
        Dialogs::error(parent, e.text());
        return;
    }
    window->exec();
}

void registerWindows()
{
    registerWindow(QStringLiteral("atSjbf"), [](QWidget* parent) { openBackupWindow(parent); });
    registerWindow(QStringLiteral("atSjhf"), [](QWidget* parent) { openRestoreWindow(parent); });
}

} // namespace Backup

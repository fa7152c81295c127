#pragma once
// Opens "数据备份" and "数据恢复" from the main window.
class QWidget;

namespace Backup {
void registerWindows();
// Both windows are modal and live for one use.
void openBackupWindow(QWidget* parent);
void openRestoreWindow(QWidget* parent);
} // namespace Backup

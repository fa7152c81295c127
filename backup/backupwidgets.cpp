/*
 * Helpers that build the widgets shared by the backup and restore windows. makeFormatChoice asks
 * BackupEngine whether the database format can be offered and sets the radio pair and note to
 * match, and updateBar maps 64-bit progress onto a QProgressBar.
 */
#include "backup/backupwidgets.h"

#include "backup/backupengine.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

namespace BackupWidgets {

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QLineEdit* readOnlyEdit(const char* name, QWidget* parent)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

void updateBar(QProgressBar* bar, qint64 done, qint64 total)
{
    // QProgressBar takes int; large totals are scaled down.
    int scale = 1;
    while (total / scale > 1000000000)
        scale *= 1024;
    bar->setRange(0, int(total / scale));
    bar->setValue(int(done / scale));
    // Repaints the bar during long synchronous work while clicks and keys stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Radio pair "数据库格式" / "文本文件"; the database format only for a local file.
void makeFormatChoice(QWidget* parent, QRadioButton*& db, QRadioButton*& text, QLabel*& note, QLayout* into)
{
    auto* row = new QHBoxLayout;
    db = named(new QRadioButton(QStringLiteral("数据库格式"), parent), "rbSjkgs");
    text = named(new QRadioButton(QStringLiteral("文本文件"), parent), "rbWbwj");
    auto* group = new QButtonGroup(parent);
    group->addButton(db);
    group->addButton(text);
    row->addWidget(db);
    row->addWidget(text);
    row->addStretch();
    // into must be a QBoxLayout.
    static_cast<QBoxLayout*>(into)->addLayout(row);
    note = named(label(QString(), parent), "lblGsts");
    QString reason;
    if (BackupEngine::databaseFormatAvailable(&reason)) {
        db->setChecked(true);
        note->hide();
    } else {
        db->setEnabled(false);
        text->setChecked(true);
        note->setText(reason);
    }
    into->addWidget(note);
}

} // namespace BackupWidgets

/*
 * Modal backup dialog. It shows today's date, the format choice, the database being backed up and
 * the backup root taken from local settings. Clicking OK creates the root and a folder for the
 * date inside it, runs either the database copy or the text export through `BackupEngine`, and
 * feeds the engine's progress into the bar. Success and failure are both reported in a message
 * box.
 */
#include "backup/tfrmsjbf.h"

#include "backup/backupwidgets.h"
#include "backup/backupengine.h"
#include "core/lifecycle.h"
#include "core/localconfig.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

using namespace BackupWidgets;

TfrmSjbf::TfrmSjbf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSjbf"));
    setWindowTitle(kAppTitle + QStringLiteral("---数据备份"));
    setModal(true);
    // Read once. The same root is shown in `edtMbml` and used by `bbtnOkClick`, so changing the
    // setting while the dialog is open has no effect on it.
    root_ = LocalConfig::backupRoot();

    auto* top = new QVBoxLayout(this);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(label(QStringLiteral("备份日期："), this));
    // The date is today's and cannot be edited, so each backup goes into the folder for the day it
    // runs.
    dtpBfrq = named(new QDateEdit(QDate::currentDate(), this), "dtpBfrq");
    dtpBfrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpBfrq->setReadOnly(true);
    dtpBfrq->setButtonSymbols(QAbstractSpinBox::NoButtons);
    dateRow->addWidget(dtpBfrq);
    dateRow->addStretch();
    top->addLayout(dateRow);

    makeFormatChoice(this, rbSjkgs, rbWbwj, lblGsts, top);

    top->addWidget(label(QStringLiteral("将要备份的数据文件路径："), this));
    edtSjwj = readOnlyEdit("edtSjwj", this);
    edtSjwj->setText(BackupEngine::databaseDescription());
    top->addWidget(edtSjwj);

    top->addWidget(label(QStringLiteral("请为备份文件指定目标驱动器名或目录名："), this));
    edtMbml = readOnlyEdit("edtMbml", this);
    edtMbml->setText(QDir::toNativeSeparators(root_));
    top->addWidget(edtMbml);

    top->addWidget(label(QStringLiteral("备份进度："), this));
    pbJd = named(new QProgressBar(this), "pbJd");
    pbJd->setRange(0, 100);
    pbJd->setValue(0);
    top->addWidget(pbJd);

    top->addWidget(named(label(QStringLiteral("请为数据库备份指定目标驱动器名或目录名，系统将在您指定的目录下按日期安排目录，"
                                              "为保证您数据的安全，您最好定期备份数据！"),
                               this),
                         "lblTs"));

    bbtnOk = FormParts::button(QStringLiteral("备份(&B)"), QStringLiteral("bbtnOk"), this);
    bbtnOk->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), this);
    FormParts::buttonRow(top, {bbtnOk, bbtnCancel});

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSjbf::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 520 pixels, while the height follows the layout's own size hint.
    resize(520, sizeHint().height());
}

// Receives `(done, total)` from the engine and leaves the scaling to `updateBar`.
void TfrmSjbf::progress(qint64 done, qint64 total) { updateBar(pbJd, done, total); }

void TfrmSjbf::bbtnOkClick()
{
    auto onProgress = [this](qint64 done, qint64 total) { progress(done, total); };
    // Disabled for the length of the run and enabled again after it, whether the backup succeeded
    // or threw one of the two caught errors.
    bbtnOk->setEnabled(false);
    try {
        // The root is ensured first, and then the dated folder inside it that `folderForDate`
        // names.
        BackupEngine::ensureFolder(root_);
        const QString folder = BackupEngine::folderForDate(root_, dtpBfrq->date());
        BackupEngine::ensureFolder(folder);
        // The database radio button selects the database-file copy; any other choice exports text
        // files.
        if (rbSjkgs->isChecked()) {
            BackupEngine::backupDatabase(folder, onProgress);
            Dialogs::info(this, QStringLiteral("按数据库文件方式备份成功!"));
        } else {
            BackupEngine::backupText(folder, onProgress);
            Dialogs::info(this, QStringLiteral("按文本文件方式备份成功!"));
        }
    } catch (const BackupError& e) {
        Dialogs::error(this, e.text());
    } catch (const DbError& e) {
        // Database errors get a fixed lead-in line before the driver's text; `BackupError` text is
        // shown as it is.
        Dialogs::error(this, QStringLiteral("数据备份失败!错误原因:\r\n") + e.text());
    }
    bbtnOk->setEnabled(true);
}

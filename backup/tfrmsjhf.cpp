/*
 * Modal restore dialog. The user picks a backup root, browses its sub-folders in a list
 * (double-click enters one, and "..", when shown, goes up), and picks a format. Two paths carry
 * the state: `root_` is the chosen root, and `current_` is the folder the list shows. Each list
 * item stores its full path under `Qt::UserRole`. `updateChosen` keeps the shown restore folder
 * and the OK button in step with the selection and the format. OK asks for confirmation, then
 * restores through `BackupEngine`. On success the dialog closes and the program ends; on failure
 * the error is shown and the dialog stays open.
 */
#include "backup/tfrmsjhf.h"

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

TfrmSjhf::TfrmSjhf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSjhf"));
    setWindowTitle(kAppTitle + QStringLiteral("---数据恢复"));
    setModal(true);

    auto* top = new QVBoxLayout(this);

    top->addWidget(label(QStringLiteral("恢复文件根目录："), this));
    auto* rootRow = new QHBoxLayout;
    edtGml = readOnlyEdit("edtGml", this);
    rootRow->addWidget(edtGml);
    bbtnGml = FormParts::button(QStringLiteral("..."), QStringLiteral("bbtnGml"), this);
    bbtnGml->setAutoDefault(false);
    rootRow->addWidget(bbtnGml);
    top->addLayout(rootRow);

    top->addWidget(label(QStringLiteral("历史备份日期(双击打开子目录)："), this));
    lbLsrq = named(new QListWidget(this), "lbLsrq");
    top->addWidget(lbLsrq);

    makeFormatChoice(this, rbSjkgs, rbWbwj, lblGsts, top);

    top->addWidget(label(QStringLiteral("恢复文件存放目录："), this));
    edtHfml = readOnlyEdit("edtHfml", this);
    top->addWidget(edtHfml);

    pbJd = named(new QProgressBar(this), "pbJd");
    pbJd->setRange(0, 100);
    pbJd->setValue(0);
    top->addWidget(pbJd);

    top->addWidget(named(label(QStringLiteral("请您选择好以前备份数据的完整路径名，您只需选择备份数据的根目录，"
                                              "系统将为您检索出历史备份信息。注意恢复数据将覆盖当前数据库，"
                                              "请务必仔细核对恢复路径信息！"),
                               this),
                         "lblTs"));

    bbtnOk = FormParts::button(QStringLiteral("恢复(&H)"), QStringLiteral("bbtnOk"), this);
    bbtnOk->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), this);
    bbtnCancel->setAutoDefault(false);
    FormParts::buttonRow(top, {bbtnOk, bbtnCancel});

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSjhf::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbtnGml, &QPushButton::clicked, this, &TfrmSjhf::bbtnGmlClick);
    connect(lbLsrq, &QListWidget::itemDoubleClicked, this, &TfrmSjhf::lbLsrqDblClick);
    connect(lbLsrq, &QListWidget::currentItemChanged, this, [this] { updateChosen(); });
    connect(rbSjkgs, &QRadioButton::toggled, this, [this] { updateChosen(); });

    // The root is created before it is listed, and a `BackupError` from that step leaves the
    // constructor, so the window is never shown.
    const QString root = LocalConfig::backupRoot();
    BackupEngine::ensureFolder(root);
    setRoot(root);
    resize(520, 560);
}

void TfrmSjhf::setRoot(const QString& root)
{
    // Cleaned so that its form matches the cleaned paths compared in `fillFolderList`; for
    // example, "/b/x/" becomes "/b/x".
    root_ = QDir::cleanPath(root);
    edtGml->setText(QDir::toNativeSeparators(root_));
    openFolder(root_);
}

void TfrmSjhf::openFolder(const QString& path)
{
    // Stored in cleaned form because `fillFolderList` compares it against a cleaned parent path.
    current_ = QDir::cleanPath(path);
    fillFolderList();
}

void TfrmSjhf::fillFolderList()
{
    // Signals are blocked so that clearing and refilling do not call `updateChosen` once per item;
    // it runs once at the end instead.
    lbLsrq->blockSignals(true);
    lbLsrq->clear();
    QDir dir(current_);
    // A ".." entry is added only when a parent exists and differs from the current folder. At "/"
    // the parent is "/" itself, so no entry appears. Navigation is not limited to `root_`.
    if (dir.cdUp() && QDir::cleanPath(dir.absolutePath()) != current_) {
        auto* up = new QListWidgetItem(QStringLiteral(".."), lbLsrq);
        up->setData(Qt::UserRole, QDir::cleanPath(dir.absolutePath()));
    }
    // Only directories are listed, sorted by name; files in the folder never appear.
    const QStringList subs = QDir(current_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& sub : subs) {
        auto* item = new QListWidgetItem(sub, lbLsrq);
        item->setData(Qt::UserRole, QDir(current_).filePath(sub));
    }
    // Leaving nothing selected makes `chosenFolder` fall back to the open folder.
    lbLsrq->setCurrentRow(-1);
    lbLsrq->blockSignals(false);
    updateChosen();
}

QString TfrmSjhf::chosenFolder() const
{
    // A selected sub-folder is the choice; otherwise the folder that is open.
    const QListWidgetItem* item = lbLsrq->currentItem();
    // The ".." entry is excluded, so selecting it chooses the open folder and not its parent. The
    // parent is reached only by double-click.
    if (item && item->text() != QLatin1String(".."))
        return item->data(Qt::UserRole).toString();
    return current_;
}

QString TfrmSjhf::restoreFolder() const
{
    // Computed on every call, so the result follows both the current selection and the format
    // radio button.
    return BackupEngine::findBackupFolder(chosenFolder(),
                                          rbSjkgs->isChecked() ? BackupFormat::Database : BackupFormat::Text);
}

void TfrmSjhf::updateChosen()
{
    const QString folder = chosenFolder();
    edtHfml->setText(QDir::toNativeSeparators(restoreFolder()));
    // OK depends on the chosen folder existing as a directory, not on the resolved restore folder
    // shown above it.
    bbtnOk->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
}

void TfrmSjhf::lbLsrqDblClick(QListWidgetItem* item)
{
    // Entering a folder refills the list with nothing selected, so the choice falls back to the
    // newly opened folder.
    if (item)
        openFolder(item->data(Qt::UserRole).toString());
}

void TfrmSjhf::bbtnGmlClick()
{
    // An empty result leaves the root and the list as they were.
    const QString dir = DialogService::instance().existingDirectory(this, QStringLiteral("恢复文件根目录："), root_);
    if (!dir.isEmpty())
        setRoot(dir);
}

void TfrmSjhf::progress(qint64 done, qint64 total) { updateBar(pbJd, done, total); }

void TfrmSjhf::plainMessage(const QString& text)
{
    // Shown with no icon and only an OK button; it is used for the success messages and for the
    // error kinds treated as expected.
    DialogService::instance().message(this, kAppTitle, text, DialogIcon::None, {DialogButton::Ok});
}

void TfrmSjhf::bbtnOkClick()
{
    // Cancelling returns before anything is read or changed.
    if (!Dialogs::askOkCancel(this, QStringLiteral("数据恢复功能将会覆盖软件现有数据，是否继续!")))
        return;
    // Resolved once before the run, from the folder and format selected at the moment of the
    // click.
    const QString folder = restoreFolder();
    auto onProgress = [this](qint64 done, qint64 total) { progress(done, total); };
    // Only the failure paths enable the button again; after a success the program ends.
    bbtnOk->setEnabled(false);
    try {
        if (rbSjkgs->isChecked()) {
            BackupEngine::restoreDatabase(folder, onProgress);
            plainMessage(QStringLiteral("数据从数据库文件恢复成功,请重新启动软件!"));
        } else {
            BackupEngine::restoreText(folder, onProgress);
            plainMessage(QStringLiteral("数据从文本文件恢复成功,请重新启动软件!"));
        }
    } catch (const BackupError& e) {
        bbtnOk->setEnabled(true);
        // A missing file, a bad source or bad data is reported as a plain message; every other
        // kind is shown as an error.
        switch (e.kind()) {
        case BackupError::Kind::MissingFile:
        case BackupError::Kind::BadSource:
        case BackupError::Kind::BadData:
            plainMessage(e.text());
            break;
        default:
            Dialogs::error(this, e.text());
        }
        return;
    } catch (const DbError& e) {
        bbtnOk->setEnabled(true);
        Dialogs::error(this, QStringLiteral("数据恢复失败!错误原因:\r\n") + e.text());
        return;
    }
    // The dialog closes and the program ends, because the success message asks the user to start
    // the software again.
    accept();
    Lifecycle::endProgram();
}

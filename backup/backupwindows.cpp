/*
 * Two modal dialogs drive BackupEngine. TfrmSjbf writes a database or text backup into today's
 * dated folder under the configured backup root. TfrmSjhf lets the user browse folders from a
 * root, restores from the chosen folder, and then ends the program. Progress from the engine
 * reaches each dialog's bar through updateBar. openBackupWindow and openRestoreWindow create and
 * run the dialogs.
 */
#include "backupwindows.h"

#include "backupengine.h"
#include "core/lifecycle.h"
#include "core/localconfig.h"
#include "datamodule.h"
#include "db/database.h"
#include "dialogs/dialogservice.h"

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

namespace {

template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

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
    // Keeps the int range under about a billion; a total of 3,000,000,000 gives scale 1024 and a
    // range of 0..2,929,687.
    while (total / scale > 1000000000)
        scale *= 1024;
    bar->setRange(0, int(total / scale));
    bar->setValue(int(done / scale));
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

} // namespace

// ============================================================== TfrmSjbf

TfrmSjbf::TfrmSjbf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSjbf"));
    setWindowTitle(kAppTitle + QStringLiteral("---数据备份"));
    setModal(true);
    // The backup root is read once, so the target folder shown and used stays fixed while the
    // dialog is open.
    root_ = LocalConfig::backupRoot();

    auto* top = new QVBoxLayout(this);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(label(QStringLiteral("备份日期："), this));
    dtpBfrq = named(new QDateEdit(QDate::currentDate(), this), "dtpBfrq");
    dtpBfrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Read-only and without buttons, so every backup goes to the folder for the current date.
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

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bbtnOk = named(new QPushButton(QStringLiteral("备份(&B)"), this), "bbtnOk");
    bbtnOk->setDefault(true);
    bbtnCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "bbtnCancel");
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    top->addLayout(buttons);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSjbf::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, sizeHint().height());
}

void TfrmSjbf::progress(qint64 done, qint64 total) { updateBar(pbJd, done, total); }

// Creates the root, then root/yyyyMMdd, before writing. The button stays disabled until the work
// ends, whatever the outcome.
void TfrmSjbf::bbtnOkClick()
{
    auto onProgress = [this](qint64 done, qint64 total) { progress(done, total); };
    bbtnOk->setEnabled(false);
    try {
        BackupEngine::ensureFolder(root_);
        const QString folder = BackupEngine::folderForDate(root_, dtpBfrq->date());
        BackupEngine::ensureFolder(folder);
        if (rbSjkgs->isChecked()) {
            BackupEngine::backupDatabase(folder, onProgress);
            Dialogs::info(this, QStringLiteral("按数据库文件方式备份成功!"));
        } else {
            BackupEngine::backupText(folder, onProgress);
            Dialogs::info(this, QStringLiteral("按文本文件方式备份成功!"));
        }
    } catch (const BackupError& e) {
        // Engine errors already carry their full message; database errors get a prefix. Other
        // exception types are not caught here.
        Dialogs::error(this, e.text());
    } catch (const DbError& e) {
        Dialogs::error(this, QStringLiteral("数据备份失败!错误原因:\r\n") + e.text());
    }
    bbtnOk->setEnabled(true);
}

// ============================================================== TfrmSjhf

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
    bbtnGml = named(new QPushButton(QStringLiteral("..."), this), "bbtnGml");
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

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bbtnOk = named(new QPushButton(QStringLiteral("恢复(&H)"), this), "bbtnOk");
    bbtnOk->setDefault(true);
    bbtnCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "bbtnCancel");
    bbtnCancel->setAutoDefault(false);
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    top->addLayout(buttons);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSjhf::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbtnGml, &QPushButton::clicked, this, &TfrmSjhf::bbtnGmlClick);
    connect(lbLsrq, &QListWidget::itemDoubleClicked, this, &TfrmSjhf::lbLsrqDblClick);
    connect(lbLsrq, &QListWidget::currentItemChanged, this, [this] { updateChosen(); });

    const QString root = LocalConfig::backupRoot();
    // May throw BackupError when the root cannot be created; openRestoreWindow catches it.
    BackupEngine::ensureFolder(root);
    setRoot(root);
    resize(520, 560);
}

void TfrmSjhf::setRoot(const QString& root)
{
    // Stored in cleaned form so fillFolderList can compare it with the cleaned parent path.
    root_ = QDir::cleanPath(root);
    edtGml->setText(QDir::toNativeSeparators(root_));
    openFolder(root_);
}

void TfrmSjhf::openFolder(const QString& path)
{
    current_ = QDir::cleanPath(path);
    fillFolderList();
}

void TfrmSjhf::fillFolderList()
{
    // Without blocking, each clear and insert would fire currentItemChanged; one updateChosen at
    // the end replaces them.
    lbLsrq->blockSignals(true);
    lbLsrq->clear();
    QDir dir(current_);
    // At a filesystem root, cdUp fails or leaves the path unchanged, so no ".." entry is offered
    // there.
    if (dir.cdUp() && QDir::cleanPath(dir.absolutePath()) != current_) {
        auto* up = new QListWidgetItem(QStringLiteral(".."), lbLsrq);
        // Every item keeps its full path in UserRole; double-clicking it opens that path.
        up->setData(Qt::UserRole, QDir::cleanPath(dir.absolutePath()));
    }
    const QStringList subs = QDir(current_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& sub : subs) {
        auto* item = new QListWidgetItem(sub, lbLsrq);
        item->setData(Qt::UserRole, QDir(current_).filePath(sub));
    }
    // Starts with no selection, so the folder that is open is the choice until the user picks a
    // sub-folder.
    lbLsrq->setCurrentRow(-1);
    lbLsrq->blockSignals(false);
    updateChosen();
}

QString TfrmSjhf::chosenFolder() const
{
    // A selected sub-folder is the choice; otherwise the folder that is open.
    const QListWidgetItem* item = lbLsrq->currentItem();
    // A selected ".." is not a choice; for example, with ".." selected in /b/20240101 the result
    // is /b/20240101, not /b.
    if (item && item->text() != QLatin1String(".."))
        return item->data(Qt::UserRole).toString();
    return current_;
}

void TfrmSjhf::updateChosen()
{
    const QString folder = chosenFolder();
    edtHfml->setText(QDir::toNativeSeparators(folder));
    // Restore is possible only when the chosen path exists as a directory, e.g. not after it is
    // removed while the dialog is open.
    bbtnOk->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
}

void TfrmSjhf::lbLsrqDblClick(QListWidgetItem* item)
{
    // Also handles "..", whose stored path is the parent folder.
    if (item)
        openFolder(item->data(Qt::UserRole).toString());
}

void TfrmSjhf::bbtnGmlClick()
{
    const QString dir = DialogService::instance().existingDirectory(this, QStringLiteral("恢复文件根目录："), root_);
    // An empty result means the user cancelled, and the current root is kept.
    if (!dir.isEmpty())
        setRoot(dir);
}

void TfrmSjhf::progress(qint64 done, qint64 total) { updateBar(pbJd, done, total); }

// Shows an icon-less notice for problems with the chosen backup itself; folder, I/O and database
// failures use the error dialog instead.
void TfrmSjhf::plainMessage(const QString& text)
{
    DialogService::instance().message(this, kAppTitle, text, DialogIcon::None, {DialogButton::Ok});
}

// Asks for confirmation first, because restore overwrites current data. On failure, the button is
// enabled again and the dialog stays open for another choice. On success, the program ends, so the
// restart message comes before accept.
void TfrmSjhf::bbtnOkClick()
{
    if (!Dialogs::askOkCancel(this, QStringLiteral("数据恢复功能将会覆盖软件现有数据，是否继续!")))
        return;
    const QString folder = chosenFolder();
    auto onProgress = [this](qint64 done, qint64 total) { progress(done, total); };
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
    accept();
    // Runs only after a successful restore.
    Lifecycle::endProgram();
}

// ============================================================== entry points

void openBackupWindow(QWidget* parent)
{
    // The backup dialog runs on the stack; its constructor throws nothing caught here.
    TfrmSjbf window(parent);
    window.exec();
}

void openRestoreWindow(QWidget* parent)
{
    // Created on the heap inside try, because the constructor throws BackupError when the backup
    // root cannot be created; in that case only the error is shown.
    std::unique_ptr<TfrmSjhf> window;
    try {
        window = std::make_unique<TfrmSjhf>(parent);
    } catch (const BackupError& e) {
        Dialogs::error(parent, e.text());
        return;
    }
    window->exec();
}

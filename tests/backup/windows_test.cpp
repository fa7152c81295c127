/*
 * Drives the backup window TfrmSjbf and the restore window TfrmSjhf by calling their click
 * handlers directly on a seeded SQLite fixture. ScopedScriptedDialogs records every message box
 * shown, with its text, title, icon and buttons, and supplies scripted button and folder answers,
 * so no dialog blocks. fx.ends counts program-end requests: each successful restore raises it by
 * one, and a cancelled or failed one leaves it as it was. The PostgreSQL test and RestoreFromRoot
 * check which format each window offers and which backup folder a restore reads when the operator
 * stays on the root.
 */
#include "tests/backup/backupdata.h"

#include "backup/registerwindows.h"
#include "backup/tfrmsjbf.h"
#include "backup/tfrmsjhf.h"
#include "core/datamodule.h"
#include "core/widgets/scripteddialogs.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Finds a control by object name and records a failure that names it when the control is missing.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class Windows : public testing::Test {
protected:
    BackupFixture fx;
    void SetUp() override
    {
        fx.setUp(Engine::SQLite);
        fx.seed();
    }
    void TearDown() override { fx.tearDown(); }
};

} // namespace

TEST_F(Windows, BackupWindowControlsAndBothFormats)
{
    ScopedScriptedDialogs dialogs;
    TfrmSjbf w;
    // The backup date is today and read-only, the database format is preselected, and the fields
    // show the current database file and the backup root.
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---数据备份"));
    EXPECT_EQ(child<QDateEdit>(&w, "dtpBfrq")->date(), QDate::currentDate());
    EXPECT_TRUE(child<QDateEdit>(&w, "dtpBfrq")->isReadOnly());
    auto* db = child<QRadioButton>(&w, "rbSjkgs");
    auto* text = child<QRadioButton>(&w, "rbWbwj");
    EXPECT_TRUE(db->isChecked());
    EXPECT_TRUE(db->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&w, "edtSjwj")->text(), fx.dbPath());
    EXPECT_EQ(child<QLineEdit>(&w, "edtMbml")->text(), fx.root());
    EXPECT_EQ(child<QPushButton>(&w, "bbtnOk")->text(), QStringLiteral("备份(&B)"));
    EXPECT_TRUE(child<QPushButton>(&w, "bbtnOk")->isDefault());
    EXPECT_EQ(child<QPushButton>(&w, "bbtnCancel")->text(), QStringLiteral("取消(&C)"));
    auto* bar = child<QProgressBar>(&w, "pbJd");

    // The backup lands in the root under today's date as yyyyMMdd.
    const QString folder = fx.root() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    w.bbtnOkClick();
    // Exactly one information box per successful backup; the progress bar ends full.
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("按数据库文件方式备份成功!"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Information);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/zurad.db")));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    text->setChecked(true);
    w.bbtnOkClick();
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("按文本文件方式备份成功!"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/fp_zb.txt")));
    // After the text backup the bar ends at 4 of 4, the number of seeded tables.
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 4);
}

TEST_F(Windows, BackupRootThatCannotBeCreated)
{
    // A regular file at the root path makes the backup root impossible to create.
    QFile blocker(fx.root());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedScriptedDialogs dialogs;
    TfrmSjbf w;
    w.bbtnOkClick();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("不能建立备份目录!"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);

    // Opening the restore window also creates the root first and reports the same error.
    Backup::openRestoreWindow(nullptr); // creating the root fails the same way
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("不能建立备份目录!"));
}

TEST_F(Windows, RestoreWindowFolderList)
{
    QDir().mkpath(fx.root() + QStringLiteral("/20240101"));
    QDir().mkpath(fx.root() + QStringLiteral("/20240315/sub"));
    ScopedScriptedDialogs dialogs;
    TfrmSjhf w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---数据恢复"));
    EXPECT_EQ(child<QLineEdit>(&w, "edtGml")->text(), fx.root());
    EXPECT_EQ(child<QPushButton>(&w, "bbtnOk")->text(), QStringLiteral("恢复(&H)"));
    EXPECT_TRUE(child<QRadioButton>(&w, "rbSjkgs")->isChecked());
    auto* list = child<QListWidget>(&w, "lbLsrq");
    auto* chosen = child<QLineEdit>(&w, "edtHfml");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // The list starts with ".." followed by the subfolders in name order; the chosen folder starts
    // at the root.
    EXPECT_EQ(names, (QStringList{"..", "20240101", "20240315"}));
    EXPECT_EQ(chosen->text(), fx.root());

    // Selecting a row makes it the chosen folder and shows it in edtHfml.
    list->setCurrentRow(2);
    EXPECT_EQ(w.chosenFolder(), fx.root() + QStringLiteral("/20240315"));
    EXPECT_EQ(chosen->text(), w.chosenFolder());
    // Double-clicking enters the folder, whose list then holds ".." and "sub"; double-clicking
    // ".." returns to the root.
    w.lbLsrqDblClick(list->item(2));
    EXPECT_EQ(w.currentFolder(), fx.root() + QStringLiteral("/20240315"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("sub"));
    w.lbLsrqDblClick(list->item(0));
    EXPECT_EQ(w.currentFolder(), fx.root());

    // Another root chosen through the folder dialog.
    QTemporaryDir other;
    // The scripted answer is returned by the folder dialog; the new root becomes the chosen folder
    // too.
    dialogs->fileAnswers << other.path();
    w.bbtnGmlClick();
    EXPECT_EQ(child<QLineEdit>(&w, "edtGml")->text(), other.path());
    EXPECT_EQ(w.chosenFolder(), other.path());
}

TEST_F(Windows, RestoreAsksThenRestoresAndEndsProgram)
{
    const QString folder = fx.root() + QStringLiteral("/20240102");
    BackupEngine::ensureFolder(folder);
    BackupEngine::backupDatabase(folder);
    BackupEngine::backupText(folder);
    const Snapshot before = snapshot();

    // Database format first, then text. After the first round fx.ends is already 1, which is why
    // endsBefore depends on the format.
    struct { bool text; const char* success; } formats[] = {
        {false, "数据从数据库文件恢复成功,请重新启动软件!"},
        {true, "数据从文本文件恢复成功,请重新启动软件!"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.success);
        BackupFixture::scramble();
        const Snapshot changed = snapshot();
        ScopedScriptedDialogs dialogs;
        TfrmSjhf w;
        if (f.text)
            child<QRadioButton>(&w, "rbWbwj")->setChecked(true);
        w.openFolder(folder);

        // Cancel on the question must leave the data as it was and not end the program.
        dialogs->buttonAnswers << DialogButton::Cancel;
        w.bbtnOkClick();
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("数据恢复功能将会覆盖软件现有数据，是否继续!"));
        EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
        EXPECT_EQ(dialogs->shown[0].buttons, (QList<DialogButton>{DialogButton::Ok, DialogButton::Cancel}));
        const int endsBefore = fx.ends;
        EXPECT_EQ(snapshot(), changed);
        EXPECT_EQ(endsBefore, f.text ? 1 : 0);

        dialogs->buttonAnswers << DialogButton::Ok;
        w.bbtnOkClick();
        // A second question plus the success message make three boxes; the restore brings back the
        // backed-up data and ends the program once.
        ASSERT_EQ(dialogs->shown.size(), 3);
        EXPECT_EQ(dialogs->shown[2].text, QString::fromUtf8(f.success));
        EXPECT_EQ(dialogs->shown[2].title, kAppTitle);
        EXPECT_EQ(dialogs->shown[2].icon, DialogIcon::None);
        EXPECT_EQ(fx.ends, endsBefore + 1);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Windows, RestoreRefusalIsShownAndProgramGoesOn)
{
    const QString folder = fx.root() + QStringLiteral("/20240103");
    BackupEngine::ensureFolder(folder);
    ScopedScriptedDialogs dialogs;
    TfrmSjhf w;
    w.openFolder(folder);
    for (bool text : {false, true}) {
        child<QRadioButton>(&w, text ? "rbWbwj" : "rbSjkgs")->setChecked(true);
        // Recorded boxes are cleared per format, so each round sees exactly the question followed
        // by the error.
        dialogs->clear();
        dialogs->buttonAnswers << DialogButton::Ok;
        w.bbtnOkClick();
        ASSERT_EQ(dialogs->shown.size(), 2);
        // The folder is empty, so each format fails with the missing-file message, the program is
        // not ended and the OK button is enabled again.
        EXPECT_TRUE(dialogs->shown[1].text.startsWith(QStringLiteral("文件不存在！"))) << dialogs->shown[1].text.toStdString();
        EXPECT_EQ(dialogs->shown[1].title, kAppTitle);
        EXPECT_EQ(dialogs->shown[1].icon, DialogIcon::None);
        EXPECT_EQ(fx.ends, 0);
        EXPECT_TRUE(child<QPushButton>(&w, "bbtnOk")->isEnabled());
    }
}

// On the server engine the database format is not offered, and the window says why.
TEST(WindowsPg, DatabaseFormatNotOffered)
{
    // Skipped when the PostgreSQL test database is not configured.
    BackupFixture fx;
    if (!fx.setUp(Engine::PostgreSQL))
        GTEST_SKIP() << "INVDESK_TEST_PG not set";
    {
        ScopedScriptedDialogs dialogs;
        TfrmSjbf b;
        TfrmSjhf r;
        for (QDialog* w : {static_cast<QDialog*>(&b), static_cast<QDialog*>(&r)}) {
            EXPECT_FALSE(child<QRadioButton>(w, "rbSjkgs")->isEnabled());
            EXPECT_TRUE(child<QRadioButton>(w, "rbWbwj")->isChecked());
            EXPECT_TRUE(child<QLabel>(w, "lblGsts")->text().contains(QStringLiteral("PostgreSQL")));
        }
        fx.seed();
        b.bbtnOkClick();
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("按文本文件方式备份成功!"));
        // The engine itself also refuses a database-format backup on this engine.
        EXPECT_THROW(BackupEngine::backupDatabase(fx.dir.path()), BackupError);
    }
    fx.tearDown();
}

// Parameterised over formatCases(), so both engines are covered where available.
class RestoreFromRoot : public FormatCaseTest {};

// The operator opens the restore window on the backup root and presses restore without
// opening a dated folder: the newest dated backup of the chosen format is read, and the
// window shows that folder before it asks.
TEST_P(RestoreFromRoot, ReadsTheNewestDatedBackup)
{
    // The newest dated folder holds the seeded data and the older one holds scrambled rows; fp_zb
    // is then emptied so the current data matches neither.
    const bool text = GetParam().format == BackupFormat::Text;
    const Snapshot newest = snapshot();
    backupTo(fx.root() + QStringLiteral("/20240315"));
    BackupFixture::scramble();
    backupTo(fx.root() + QStringLiteral("/20240101"));
    Db::exec(QStringLiteral("delete from fp_zb"));

    ScopedScriptedDialogs dialogs;
    TfrmSjhf w;
    auto* shown = child<QLineEdit>(&w, "edtHfml");
    EXPECT_EQ(w.chosenFolder(), fx.root());
    // On SQLite the window starts with the database format, but only text backups exist here, so
    // the shown folder stays the root until the text format is selected.
    if (text && GetParam().engine == Engine::SQLite) {
        EXPECT_EQ(shown->text(), fx.root()); // no database-format backup there
        child<QRadioButton>(&w, "rbWbwj")->setChecked(true);
    }
    EXPECT_EQ(shown->text(), fx.root() + QStringLiteral("/20240315"));
    // The newest dated folder of the chosen format is what the restore reads, not the root itself.
    EXPECT_EQ(w.restoreFolder(), fx.root() + QStringLiteral("/20240315"));

    dialogs->buttonAnswers << DialogButton::Ok;
    w.bbtnOkClick();
    EXPECT_EQ(dialogs->texts(), (QStringList{QStringLiteral("数据恢复功能将会覆盖软件现有数据，是否继续!"),
                                             text ? QStringLiteral("数据从文本文件恢复成功,请重新启动软件!")
                                                  : QStringLiteral("数据从数据库文件恢复成功,请重新启动软件!")}));
    // The question and the success message are the only boxes, the program ends once, and the data
    // equals the newest backup rather than the older one.
    EXPECT_EQ(fx.ends, 1);
    EXPECT_EQ(snapshot(), newest);
}

INSTANTIATE_TEST_SUITE_P(Engines, RestoreFromRoot, testing::ValuesIn(formatCases()), formatCaseName);

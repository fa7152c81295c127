// What a backup folder holds besides the tables: the print layouts (Template/), and where a
// restore finds its backup when the operator picked the folder above the dated ones.
#include "tests/backup/backupdata.h"

#include "backup/layoutcopy.h"

using namespace BackupEngine;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

class Folders : public FormatCaseTest {
protected:
    QString layout(const QString& relative) const { return fx.dir.filePath(QStringLiteral("Template/") + relative); }
};

} // namespace

// A layout edited after the backup comes back with the restore, together with the tables; a
// layout added after it goes. A backup made without layouts restores the tables and leaves the
// layouts as they are, and a restore that fails changes no layout either.
TEST_P(Folders, LayoutsTravelWithTheBackup)
{
    const QString printLayout = layout(QStringLiteral("00000.xml"));
    const QString entryLayout = layout(QStringLiteral("kpfile/00000.xml"));
    const QByteArray original = readAll(printLayout);
    ASSERT_FALSE(original.isEmpty());
    const Snapshot before = snapshot();
    const QFile::Permissions access = QFileInfo(fx.dir.filePath(QStringLiteral("Template"))).permissions();

    const QString folder = folderForDate(fx.root(), QDate(2024, 3, 15));
    backupTo(folder);
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Template/00000.xml"))), original);
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Template/kpfile/00000.xml"))), readAll(entryLayout));

    writeAll(printLayout, "<edited/>");
    writeAll(layout(QStringLiteral("copyfile/00000.xml")), "<working copy/>");
    BackupFixture::scramble();
    restoreFrom(folder);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(readAll(printLayout), original);
    EXPECT_FALSE(QFile::exists(layout(QStringLiteral("copyfile/00000.xml"))));
    EXPECT_TRUE(QFile::exists(entryLayout));
    EXPECT_EQ(QFileInfo(fx.dir.filePath(QStringLiteral("Template"))).permissions(), access);
    // No staging folders are left beside the layouts.
    EXPECT_EQ(fx.dir.entryList({QStringLiteral("Template*")}, QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Template")});

    // A second backup the same day replaces the first one's layouts.
    writeAll(printLayout, "<second/>");
    backupTo(folder);
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Template/00000.xml"))), QByteArray("<second/>"));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Template*")}, QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Template")});

    // A failing restore: the layouts stay as they are.
    writeAll(printLayout, "<kept/>");
    if (GetParam().format == BackupFormat::Database)
        writeAll(QDir(folder).filePath(kDatabaseFile), QByteArray(8192, 'x'));
    else
        writeAll(QDir(folder).filePath(QStringLiteral("fp_zb.txt")), "broken\n");
    EXPECT_THROW(restoreFrom(folder), BackupError);
    EXPECT_EQ(readAll(printLayout), QByteArray("<kept/>"));

    // A backup from before layouts were kept.
    const QString older = folderForDate(fx.root(), QDate(2023, 1, 2));
    backupTo(older);
    ASSERT_TRUE(QDir(QDir(older).filePath(QStringLiteral("Template"))).removeRecursively());
    BackupFixture::scramble();
    const Snapshot scrambled = snapshot();
    restoreFrom(older);
    EXPECT_NE(snapshot(), scrambled);
    EXPECT_EQ(readAll(printLayout), QByteArray("<kept/>"));
}

// The folder a restore reads: the chosen one when it holds a backup of the format, else the
// newest dated backup of that format inside it, else the chosen one (which names the missing file).
TEST_P(Folders, RestoreFindsTheNewestDatedBackupInTheChosenFolder)
{
    const QString root = fx.root();
    const Snapshot newest = snapshot();
    backupTo(root + QStringLiteral("/20240315"));
    QDir().mkpath(root + QStringLiteral("/20241231"));      // empty: no backup
    QDir().mkpath(root + QStringLiteral("/20250101"));      // the other format only
    writeAll(root + QStringLiteral("/20250101/") +
                 (GetParam().format == BackupFormat::Database ? QStringLiteral("fp_zb.txt") : kDatabaseFile),
             "x");
    backupTo(root + QStringLiteral("/99999999"));           // not a date
    backupTo(root + QStringLiteral("/latest"));             // not a date
    BackupFixture::scramble();
    backupTo(root + QStringLiteral("/20240101"));           // older, other rows
    QTemporaryDir empty;

    struct {
        QString chosen, found;
    } cases[] = {
        {root, root + QStringLiteral("/20240315")},
        {root + QStringLiteral("/20240101"), root + QStringLiteral("/20240101")},
        {root + QStringLiteral("/20241231"), root + QStringLiteral("/20241231")},
        {empty.path(), empty.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        EXPECT_EQ(findBackupFolder(c.chosen, GetParam().format), c.found);
    }

    // Restoring from the root restores the newest one.
    Db::exec(QStringLiteral("delete from fp_zb"));
    restoreFrom(findBackupFolder(root, GetParam().format));
    EXPECT_EQ(snapshot(), newest);
}

INSTANTIATE_TEST_SUITE_P(Backup, Folders, testing::ValuesIn(formatCases()), formatCaseName);

#pragma once
// Backup and restore of the program's database: a database-format copy
// (SQLite only) or one tab-separated text file per table, in a dated folder
// under the backup root. Either format also keeps the print layouts
// (folder/Template, backup/layoutcopy.h) and restores them with the tables.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

// A backup or restore failure with the text to show.
class BackupError : public std::runtime_error {
public:
    enum class Kind { Folder, MissingFile, BadSource, BadData, Io, Database };
    BackupError(Kind kind, const QString& text)
        : std::runtime_error(text.toStdString()), kind_(kind), text_(text) {}
    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
private:
    Kind kind_;
    QString text_;
};

enum class BackupFormat { Database, Text };

// done/total; total may change between calls (a new range).
using BackupProgress = std::function<void(qint64 done, qint64 total)>;

namespace BackupEngine {
// File name of the database copy in a backup folder.
inline const QString kDatabaseFile = QStringLiteral("zurad.db");
inline const QString kFolderError = QStringLiteral("不能建立备份目录!");
inline const QString kMissingFile = QStringLiteral("文件不存在！");

// root + "/" + yyyyMMdd
QString folderForDate(const QString& root, const QDate& date);
// Creates the folder (and its parents) when missing; BackupError "不能建立备份目录!" on failure.
void ensureFolder(const QString& path);

// The database format needs a local SQLite file; reason says why it is not offered.
bool databaseFormatAvailable(QString* reason = nullptr);
// What the backup copies: the SQLite file, or the server database.
QString databaseDescription();

// Database format: a consistent snapshot of the open database into folder/zurad.db
// (replacing an earlier one). Returns the file written.
QString backupDatabase(const QString& folder, const BackupProgress& progress = {});
// Text format: one <table>.txt per user table.
void backupText(const QString& folder, const BackupProgress& progress = {});

// The folder a restore in `format` reads: `chosen` when it holds such a backup, else the
// newest dated folder (yyyyMMdd) directly inside it that holds one, else `chosen` itself
// (the restore then names the missing file there).
QString findBackupFolder(const QString& chosen, BackupFormat format);

// Checks that file is a database of this program (opens, passes the integrity
// check, holds sys_bmzd and fp_zb). BackupError::BadSource / MissingFile.
void checkDatabaseSource(const QString& file);
// Replaces the open SQLite database with folder/zurad.db and reopens it.
// Nothing is touched unless the source passed the check.
void restoreDatabase(const QString& folder, const BackupProgress& progress = {});
// Replaces every user table from folder/<table>.txt in one transaction; any
// missing file or bad line leaves the database as it was.
void restoreText(const QString& folder, const BackupProgress& progress = {});

// Text form of single values in backup files.
namespace TextFormat {
// Escapes backslash, tab, CR and LF.
QString escape(const QString& text);
// Reverses escape(); false on a bad escape sequence.
bool unescape(const QString& text, QString* out);
// The field text of a database value: NULL "\N", numbers with ".", ISO dates.
QString formatValue(const QVariant& value);
} // namespace TextFormat
} // namespace BackupEngine

/*
 * Copies the print layout folder between the data root and a backup folder so that the destination
 * always holds either the old folder or the complete new one. `stagedCopy` first copies the whole
 * tree into a freshly named folder beside the destination, and `replaceFolder` then swaps it in by
 * rename. `backup()` does both steps at once. `Restore` does the copy in its constructor and the
 * swap in `commit()`, and its destructor removes a copy that was never put in place. Every failure
 * is thrown as a `BackupError` of kind Io that carries the path and the reason.
 */
#include "backup/layoutcopy.h"

#include "backup/backupengine.h"
#include "core/dataroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace BackupLayouts {
namespace {

// Every error from this file goes through here, so each one has kind Io and a message naming the
// path.
BackupError ioError(const QString& path, const QString& why)
{
    return BackupError(BackupError::Kind::Io, QStringLiteral("不能复制打印模板 %1: %2").arg(path, why));
}

// `canonicalFilePath` is empty for a path that does not exist, so a missing `a` never counts as
// the same place. For example, a backup folder that has no Template yet is never taken for the
// live one.
bool samePlace(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// A new empty folder beside `path`, named path + suffix with a unique part.
QString freshFolderBeside(const QString& path, const char* suffix)
{
    // The folder is made beside `path` so that it shares a parent with it. The later renames then
    // stay on one file system, where a directory rename can succeed.
    QTemporaryDir dir(path + QStringLiteral(".XXXXXX") + QLatin1String(suffix));
    if (!dir.isValid())
        throw ioError(path, dir.errorString());
    // Without this, the `QTemporaryDir` would delete the new folder as it goes out of scope at the
    // return.
    dir.setAutoRemove(false);
    return dir.path();
}

// Streams the file in 65536-byte blocks (1 << 16). It then flushes and fsyncs, so the data is on
// disk before any folder swap relies on it.
void copyFile(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw ioError(from, in.errorString());
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ioError(to, out.errorString());
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        // An empty block means either the end or a read error, and only the error state tells them
        // apart.
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            throw ioError(from, in.errorString());
        if (out.write(block) != block.size())
            throw ioError(to, out.errorString());
    }
    // `fsync` works on the descriptor directly; a flush alone would leave the data in the system's
    // cache.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw ioError(to, out.errorString());
    out.setPermissions(in.permissions());
}

// Recursive. Hidden and system entries are included so that nothing in the folder is left behind,
// and `.` and `..` are skipped so the walk never climbs back into itself.
void copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw ioError(to, QStringLiteral("不能建立目录"));
    QFile::setPermissions(to, QFileInfo(from).permissions());
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            copyFile(entry.filePath(), target);
    }
}

// Puts the complete folder `fresh` in place of `target`; the old content is removed only
// once the new one is there.
void replaceFolder(const QString& fresh, const QString& target)
{
    // `old` stays empty when there was no earlier `target`. That is how the later steps know there
    // is nothing to restore or delete.
    QString old;
    if (QFileInfo::exists(target)) {
        old = freshFolderBeside(target, ".old");
        QDir().rmdir(old); // the name only: the old folder moves there
        // The current folder is moved aside first, so `target` is free for the new one while
        // nothing is deleted yet.
        if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(old).constData()) != 0)
            throw ioError(target, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // If this rename fails, the old folder is moved back under `target` so the previous content is
    // not lost, and the first error is reported.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (!old.isEmpty())
            ::rename(QFile::encodeName(old).constData(), QFile::encodeName(target).constData());
        throw ioError(target, why);
    }
    // Deletion of the old content happens only after the new folder sits at `target`.
    if (!old.isEmpty())
        QDir(old).removeRecursively();
}

// Copies `from` into a new folder beside `besideOf`; the new folder's path.
QString stagedCopy(const QString& from, const QString& besideOf, const char* suffix)
{
    // Any failure during the copy, of any exception type, removes the partial folder before
    // rethrowing, so no half copy is left beside `besideOf`.
    const QString staged = freshFolderBeside(besideOf, suffix);
    try {
        copyTree(from, staged);
    } catch (...) {
        QDir(staged).removeRecursively();
        throw;
    }
    return staged;
}

} // namespace

// When the data root has no layout folder, or the backup folder is the data root itself, nothing
// is copied. The second check stops a folder from being copied onto itself.
void backup(const QString& folder)
{
    const QString source = DataRoot::path(kFolder);
    const QString target = QDir(folder).filePath(kFolder);
    if (!QFileInfo(source).isDir() || samePlace(source, target))
        return;
    // The copy is staged beside the destination in the backup folder, so the swap is a rename
    // within one directory.
    const QString staged = stagedCopy(source, target, ".tmp");
    try {
        replaceFolder(staged, target);
    } catch (...) {
        // Only a failed swap reaches here, while the staged folder still exists. After a
        // successful swap it has already been renamed to `target`.
        QDir(staged).removeRecursively();
        throw;
    }
}

// If the backup holds no layout folder, `staged_` stays empty, and both `commit()` and the
// destructor then do nothing.
Restore::Restore(const QString& folder)
{
    const QString source = QDir(folder).filePath(kFolder);
    const QString live = DataRoot::path(kFolder);
    if (!QFileInfo(source).isDir() || samePlace(source, live))
        return;
    staged_ = stagedCopy(source, live, ".restore");
}

// Covers a restore that is never committed and one whose `commit()` threw, since `staged_` is only
// cleared after a successful swap.
Restore::~Restore()
{
    if (!staged_.isEmpty())
        QDir(staged_).removeRecursively();
}

void Restore::commit()
{
    if (staged_.isEmpty())
        return;
    replaceFolder(staged_, DataRoot::path(kFolder));
    // Cleared after the swap, so a second `commit()` or the destructor never acts on this path
    // again.
    staged_.clear();
}

} // namespace BackupLayouts

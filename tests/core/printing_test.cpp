// The PDF output of the local configuration as the file a print job writes.
#include "core/widgets/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PrintingPdfFile, FileOrFolderTargets)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("existing")));
    struct Case {
        const char* name;
        QString target;
        bool inFolder;      // a new file inside the target
        QString folder;     // that folder, or the file's own folder
    };
    const Case cases[] = {
        {"a file", dir.filePath(QStringLiteral("out/report.pdf")), false, dir.filePath(QStringLiteral("out"))},
        {"an existing folder", dir.filePath(QStringLiteral("existing")), true, dir.filePath(QStringLiteral("existing"))},
        {"a new folder ending in /", dir.filePath(QStringLiteral("new/")), true, dir.filePath(QStringLiteral("new"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Printing::pdfFile(c.target, QStringLiteral("区间交易统计表 a/b"));
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(c.folder).absoluteFilePath());
        EXPECT_FALSE(QFileInfo(file).isDir());
        if (c.inFolder) {
            EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("区间交易统计表_a_b-")))
                << file.toStdString();
            EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));
            // Each job its own file.
            EXPECT_NE(Printing::pdfFile(c.target, QStringLiteral("区间交易统计表 a/b")), file);
        } else {
            EXPECT_EQ(file, c.target);
        }
    }
    EXPECT_TRUE(Printing::pdfFile(QString(), QStringLiteral("x")).isEmpty());
}

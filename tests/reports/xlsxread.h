#pragma once
// Reading an .xlsx back (it is a zip): one part of the package as text, through Python's zipfile
// (python3 is one of the build dependencies; no zip program is needed).
#include <QProcess>
#include <QString>

namespace XlsxRead {
inline QString part(const QString& xlsx, const QString& name)
{
    static const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    sys.stdout.buffer.write(z.read(sys.argv[2]))\n");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, xlsx, name});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Shared strings and the first sheet together: every text the workbook holds.
inline QString texts(const QString& xlsx)
{
    return part(xlsx, QStringLiteral("xl/sharedStrings.xml")) + part(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
}
} // namespace XlsxRead

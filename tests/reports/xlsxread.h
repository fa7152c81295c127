#pragma once
// Reading an .xlsx back (it is a zip): one part of the package as text, through unzip.
#include <QProcess>
#include <QString>

namespace XlsxRead {
inline QString part(const QString& xlsx, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, name});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Shared strings and the first sheet together: every text the workbook holds.
inline QString texts(const QString& xlsx)
{
    return part(xlsx, QStringLiteral("xl/sharedStrings.xml")) + part(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
}
} // namespace XlsxRead

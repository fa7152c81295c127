/*
 * Builds fonts whose family list falls back to fixed faces, and turns a configured target that
 * names a file or a folder into the path of a PDF file.
 */
#include "core/widgets/printing.h"

#include "core/localconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Printing {

QFont font(const QString& face, double pointSize)
{
    QFont f(face);
    f.setFamilies({face, QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback"),
                   QStringLiteral("Noto Sans CJK SC")});
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    return f;
}

QFont font(const QFont& base)
{
    QFont f = base;
    // The first of the base's families, or its family when the list is empty, heads the new list;
    // size and style stay those of base.
    const QString face = base.families().value(0, base.family());
    f.setFamilies(font(face).families());
    return f;
}

QString pdfFile(const QString& target, const QString& jobName)
{
    if (target.isEmpty())
        return {};
    if (!target.endsWith(QLatin1Char('/')) && !QFileInfo(target).isDir()) {
        QDir().mkpath(QFileInfo(target).path());
        return target;
    }
    QDir().mkpath(target);
    QString base = jobName.isEmpty() ? QStringLiteral("print") : jobName;
    // Slashes, backslashes, : * ? " < > | and whitespace become '_', so the job "a b" gives
    // a_b-yyyyMMdd-HHmmss-0001.pdf on the first call.
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\s]")), QStringLiteral("_"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The counter is shared by every call in the process and is never reset per folder; the loop
    // skips numbers whose file exists.
    static int sequence = 0;
    QString file;
    do
        file = QDir(target).filePath(
            QStringLiteral("%1-%2-%3.pdf").arg(base, stamp).arg(++sequence, 4, 10, QLatin1Char('0')));
    while (QFileInfo::exists(file));
    return file;
}

QString configuredPdfFile(const QString& jobName) { return pdfFile(LocalConfig::pdfOutput(), jobName); }

} // namespace Printing

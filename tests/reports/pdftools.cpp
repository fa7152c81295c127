/*
 * Reads a written PDF back through the poppler command-line tools, each run as a child process
 * with a one-minute limit: page texts, page images and the font list. A tool that times out or
 * fails yields an empty result rather than an error. inkInBand and squeeze work on those results,
 * measuring dark pixels in a horizontal band of an image and removing white space from extracted
 * text.
 */
#include "tests/reports/pdftools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace PdfTools {

QStringList pageTexts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A timeout or a non-zero exit gives an empty list, which callers see as zero pages.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so splitting on it leaves an empty last piece,
    // dropped below.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x0c));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<QImage> pageImages(const QString& pdf, int dpi)
{
    // The temporary directory and the images in it are deleted on return, after the images have
    // been loaded into memory.
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QImage> images;
    // Files are taken in name order, which is the order the pages get.
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        images << QImage(dir.filePath(f));
    return images;
}

double inkInBand(const QImage& page, double top, double bottom)
{
    // Bounds are fractions of the height; on a 400-pixel page, 0.92 to 0.97 covers rows 368 to
    // 387.
    const int y0 = int(page.height() * top), y1 = int(page.height() * bottom);
    qint64 dark = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < page.width(); ++x) {
            ++all;
            // A pixel counts as ink when its gray value is below 128, the midpoint of the 0 to 255
            // range.
            if (qGray(page.pixel(x, y)) < 128)
                ++dark;
        }
    // An empty band, such as top equal to bottom, gives 0 rather than dividing by zero.
    return all ? double(dark) / double(all) : 0;
}

QString squeeze(const QString& text)
{
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

QString fonts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace PdfTools

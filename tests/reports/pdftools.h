#pragma once
// Reading a printed PDF back: the text of each page (pdftotext), its fonts (pdffonts) and each
// page as an image (pdftoppm).
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace PdfTools {
// Text of every page, in order; empty when the tools fail.
QStringList pageTexts(const QString& pdf);
// Every page rendered at `dpi`.
QList<QImage> pageImages(const QString& pdf, int dpi = 40);
// Share of dark pixels in a band given in fractions of the page height.
double inkInBand(const QImage& page, double top, double bottom);
// Text with all white space removed (pdftotext splits CJK runs and columns freely).
QString squeeze(const QString& text);
// The font list of pdffonts.
QString fonts(const QString& pdf);
} // namespace PdfTools

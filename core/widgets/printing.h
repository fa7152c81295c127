#pragma once
// What every printed page shares: the faces its text is drawn with, and the file a print job
// writes when the local configuration names a PDF output.
#include <QFont>
#include <QString>

namespace Printing {
// The font for a face named by a layout or report ("宋体", "Arial"), at `pointSize` when above 0.
// Faces missing here fall back to DejaVu Sans for Latin text and to Droid Sans Fallback for
// Chinese: a simplified Chinese face whose ideographs share no glyph with the Kangxi radicals,
// so text copied out of a PDF is the text that was printed (Noto Sans CJK SC only after it).
QFont font(const QString& face, double pointSize = 0);
QFont font(const QFont& base);

// `target` itself, or for a folder (an existing one, or a path ending in '/') a new file in it
// named after the job, the date and time and a running number; the folder is created. Empty
// for an empty target.
QString pdfFile(const QString& target, const QString& jobName);
// pdfFile() of the local configuration's print/pdf.
QString configuredPdfFile(const QString& jobName);
} // namespace Printing

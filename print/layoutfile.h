#pragma once
// Entry and print layout files (Template/kpfile/<kind>.xml and Template/<kind>.xml).
//
// A layout is an XML document; its items are the root's child elements from the first one named
// "Edit" on (elements before it are not read). Numbers are decimal text: integers are whole numbers,
// Scaling is a real number. A missing required attribute or a number that cannot be read throws
// LayoutError naming the file, the item and the attribute; callers let it reach the general error
// report (runReportingErrors / the application's notify), so a bad file never crashes the program.
//
// Two levels:
//  - LayoutDocument: the DOM of one file, for code that changes attributes in place (print setup,
//    template editor); saving writes a temporary file and renames it over the target.
//  - EntryLayout / PrintLayout: typed, read-only views with every attribute.
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <stdexcept>

class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& text);
    QString text() const { return text_; }

private:
    QString text_;
};

// Element names that make items.
namespace LayoutKind {
inline const QString Static = QStringLiteral("Static");
inline const QString Edit = QStringLiteral("Edit");
inline const QString ComboBox = QStringLiteral("ComboBox");
inline const QString Memo = QStringLiteral("Memo");
inline const QString Datetime = QStringLiteral("Datetime");
// True for the five element names above.
bool isItemKind(const QString& element);
} // namespace LayoutKind

class LayoutDocument {
public:
    LayoutDocument() = default;
    // Loads the file; throws LayoutError when it is missing or not XML.
    explicit LayoutDocument(const QString& path);
    static LayoutDocument fromText(const QString& xml, const QString& nameForErrors);

    QString path() const { return path_; }
    QDomElement root() const { return doc_.documentElement(); }
    // Child elements of the root from the first "Edit" on, of every element name.
    QList<QDomElement> items() const;
    // The first item whose Name and element name are both equal; null element when none.
    QDomElement findItem(const QString& name, const QString& element) const;

    // Attribute readers for errors that name this file and the item.
    QString text(const QDomElement& e, const QString& attribute) const;          // required
    QString optionalText(const QDomElement& e, const QString& attribute) const;  // "" when absent
    int integer(const QDomElement& e, const QString& attribute) const;           // required
    double real(const QDomElement& e, const QString& attribute) const;           // required

    // Writes the document to `path` (default: the file it came from) through a temporary
    // file renamed over the target; throws LayoutError when it cannot be written.
    void save(const QString& path = QString()) const;
    QString toText() const;

private:
    QString describe(const QDomElement& e) const;
    QDomDocument doc_;
    QString path_;
};

// Copies `from` over `to` through a temporary file and a rename; throws LayoutError on failure.
void replaceFileAtomically(const QString& from, const QString& to);

struct EntryItem {
    QString element;        // Static, Edit, ComboBox, Memo, Datetime or another name
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString Name;
    // Inputs only (not read for labels):
    int FontSize = 0;
    QString Mask;           // TEXT, NUMBER, MONEY, DATE
    QString ReadOnly;       // "TRUE" makes the input read-only
    QString Table;          // "" when absent
    QString Field;          // "" when absent
    int LimitText = 0;
    int DotMax = 0;
    QString Relation;       // "" when absent
    QString Depend;         // read when Relation is "SUM"
    bool HasRelation = false;

    // A label: element Static, or any element named "￥".
    bool isLabel() const;
};

struct EntryLayout {
    QString Name;           // picture name
    int Items1 = 0;         // item rows on the form
    double Scaling = 1.0;
    QString JXC;            // inventory flag text ("" when absent)
    QList<EntryItem> items;

    // Picture file below the data root: images/<Name>.jpg ("kp" added for 30341 and 30441).
    QString picturePath() const;
};

struct PrintItem {
    QString element;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString Name;
    QString FontFace;
    int FontSize = 0;
    int FontWeight = 400;   // 700 bold; shown by the editor, not applied when printing
    QString Italic = QStringLiteral("FALSE");
    int DotMax = 0;
    QString Table;
    QString Field;
};

struct PrintLayout {
    QString Name;
    double Scaling = 1.0;
    int LEFT = 0, TOP = 0;
    int PaperX = 0, PaperY = 0; // tenths of a millimetre
    QList<PrintItem> items;     // only the five item kinds
};

// Readers; throw LayoutError.
EntryLayout readEntryLayout(const LayoutDocument& doc);
EntryLayout readEntryLayout(const QString& path);
PrintLayout readPrintLayout(const LayoutDocument& doc);
PrintLayout readPrintLayout(const QString& path);

// Writers: a complete file for the layout, in document order (used for new files and tests).
QString entryLayoutToText(const EntryLayout& layout);
QString printLayoutToText(const PrintLayout& layout);

// Paths below the data root for a kind code (first five characters of the template file).
namespace LayoutPaths {
QString entry(const QString& templateFile);   // Template/kpfile/<file>
QString print(const QString& code);           // Template/<code>.xml
QString workingCopy(const QString& code);     // Template/copyfile/<code>.xml
QString defaults(const QString& code);        // Template/default/<code>.xml
QString picture(const QString& name);         // images/<name>.jpg
} // namespace LayoutPaths

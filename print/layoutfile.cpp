/*
 * Loads layout XML into a DOM held by LayoutDocument, reads attributes from it with errors that
 * name the file and the item, and writes it back as UTF-8 through a temporary file.
 * readEntryLayout and readPrintLayout walk items() of a loaded document and fill EntryLayout or
 * PrintLayout through the LayoutDocument readers. A missing or malformed attribute therefore
 * throws LayoutError before any layout is returned. entryLayoutToText and printLayoutToText go the
 * other way, building a whole file as text from a typed layout, and LayoutPaths maps kind codes to
 * files below DataRoot.
 */
#include "print/layoutfile.h"

#include "core/dataroot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

// what() gets the UTF-8 bytes for std::exception handlers, while text() returns the original
// QString, so Qt code can show the message without converting back.
LayoutError::LayoutError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

namespace LayoutKind {
// The comparison is exact and case-sensitive, so "edit" or "EDIT" is not an item kind.
bool isItemKind(const QString& element)
{
    return element == Static || element == Edit || element == ComboBox || element == Memo ||
           element == Datetime;
}
} // namespace LayoutKind

// path_ is set before any check so that the errors thrown below, and later describe() calls, name
// this file.
LayoutDocument::LayoutDocument(const QString& path) : path_(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("模板文件不存在或无法读取: %1").arg(path));
    QString message;
    int line = 0;
    int column = 0;
    // setContent reports the parse failure's message, line and column through these
    // out-parameters, and they go into the error text so the bad spot can be found.
    if (!doc_.setContent(&f, &message, &line, &column))
        throw LayoutError(QStringLiteral("模板文件格式错误: %1 (第%2行第%3列: %4)")
                              .arg(path)
                              .arg(line)
                              .arg(column)
                              .arg(message));
    // A document that parses but has no root element still throws, so root() never hands a null
    // element to the readers.
    if (doc_.documentElement().isNull())
        throw LayoutError(QStringLiteral("模板文件格式错误: %1 (没有根元素)").arg(path));
}

// Runs the same checks as the file constructor on text already in memory; nameForErrors only
// labels messages, and it also becomes the default target of save().
LayoutDocument LayoutDocument::fromText(const QString& xml, const QString& nameForErrors)
{
    LayoutDocument d;
    d.path_ = nameForErrors;
    QString message;
    int line = 0;
    int column = 0;
    if (!d.doc_.setContent(xml, &message, &line, &column) || d.doc_.documentElement().isNull())
        throw LayoutError(QStringLiteral("模板文件格式错误: %1 (第%2行第%3列: %4)")
                              .arg(nameForErrors)
                              .arg(line)
                              .arg(column)
                              .arg(message));
    return d;
}

// Starts at the first Edit child of the root and takes every element after it whatever its name,
// so a Static placed before the first Edit is not an item; a root with no Edit child yields an
// empty list.
QList<QDomElement> LayoutDocument::items() const
{
    QList<QDomElement> out;
    QDomElement e = root().firstChildElement(LayoutKind::Edit);
    for (; !e.isNull(); e = e.nextSiblingElement())
        out.append(e);
    return out;
}

// A linear scan over items(), rebuilt on each call: the first match wins when two items share tag
// and Name, and an element before the first Edit is never found.
QDomElement LayoutDocument::findItem(const QString& name, const QString& element) const
{
    for (const QDomElement& e : items())
        if (e.tagName() == element && e.attribute(QStringLiteral("Name")) == name)
            return e;
    return {};
}

// Builds the location part of every error message: the root is named as such, and any other
// element by its tag plus its Name attribute when that is non-empty, e.g. <Edit Name="x"> or just
// <Static>.
QString LayoutDocument::describe(const QDomElement& e) const
{
    if (e == root())
        return QStringLiteral("模板文件 %1 的根元素").arg(path_);
    QString name = e.attribute(QStringLiteral("Name"));
    return QStringLiteral("模板文件 %1 的项目 <%2%3>")
        .arg(path_, e.tagName(), name.isEmpty() ? QString() : QStringLiteral(" Name=\"%1\"").arg(name));
}

// Presence is checked separately because attribute() gives an empty string for a missing
// attribute; a present but empty attribute passes and returns empty.
QString LayoutDocument::text(const QDomElement& e, const QString& attribute) const
{
    if (!e.hasAttribute(attribute))
        throw LayoutError(QStringLiteral("%1 缺少属性 %2").arg(describe(e), attribute));
    return e.attribute(attribute);
}

// No error when the attribute is absent, so absent and empty look the same to callers.
QString LayoutDocument::optionalText(const QDomElement& e, const QString& attribute) const
{
    return e.attribute(attribute);
}

// Whitespace is trimmed and only base 10 is accepted: " 12 " gives 12, while "0x10", "1.5" and ""
// throw, and the message quotes the untrimmed text.
int LayoutDocument::integer(const QDomElement& e, const QString& attribute) const
{
    const QString t = text(e, attribute);
    bool ok = false;
    const int v = t.trimmed().toInt(&ok, 10);
    if (!ok)
        throw LayoutError(QStringLiteral("%1 的属性 %2 不是整数: \"%3\"").arg(describe(e), attribute, t));
    return v;
}

// Besides unparsable text, the qIsFinite check rejects infinite and NaN results, so a value read
// here is always finite.
double LayoutDocument::real(const QDomElement& e, const QString& attribute) const
{
    const QString t = text(e, attribute);
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !qIsFinite(v))
        throw LayoutError(QStringLiteral("%1 的属性 %2 不是数字: \"%3\"").arg(describe(e), attribute, t));
    return v;
}

// Serialises with two-space indentation; EncodingFromDocument keeps whatever declaration the
// document holds, and save() then replaces it.
QString LayoutDocument::toText() const
{
    QString out;
    QTextStream ts(&out);
    doc_.save(ts, 2, QDomNode::EncodingFromDocument);
    return out;
}

namespace {
// QSaveFile writes to a temporary file and renames it over path only in commit(). A failed open, a
// short write or a failed rename therefore leaves the old file as it was and throws with the
// file's error string.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw LayoutError(QStringLiteral("无法保存模板文件: %1 (%2)").arg(path, f.errorString()));
}

// The file is written as UTF-8, so its declaration says so, whatever the loaded one said.
QByteArray withDeclaration(const QString& text)
{
    QString t = text;
    // An existing declaration is cut up to and including its "?>", along with the line breaks
    // after it. A declaration naming another encoding followed by "\n<Template" thus leaves
    // "<Template", which gets the single UTF-8 declaration below.
    if (t.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype end = t.indexOf(QStringLiteral("?>"));
        t.remove(0, end + 2);
        while (t.startsWith(QLatin1Char('\n')) || t.startsWith(QLatin1Char('\r')))
            t.remove(0, 1);
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + t).toUtf8();
}
} // namespace

// An empty path means the path given at load time (or nameForErrors for fromText), so the default
// call rewrites the source file in place.
void LayoutDocument::save(const QString& path) const
{
    writeAtomically(path.isEmpty() ? path_ : path, withDeclaration(toText()));
}

// Reads the whole source into memory, then reuses writeAtomically, so the target is replaced only
// after the full copy is written; a missing source throws before the target is touched.
void replaceFileAtomically(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("模板文件不存在或无法读取: %1").arg(from));
    writeAtomically(to, in.readAll());
}

// A Static element is always a label, and so is any other element whose Name is the currency sign;
// the entry reader and writer then skip its input attributes.
bool EntryItem::isLabel() const
{
    return element == LayoutKind::Static || Name == QStringLiteral("￥");
}

// Only the Name values 30341 and 30441 get the suffix: Name 30341 gives images/30341kp.jpg below
// the data root, and any other Name gives images/<Name>.jpg.
QString EntryLayout::picturePath() const
{
    return LayoutPaths::picture(Name == QStringLiteral("30341") || Name == QStringLiteral("30441")
                                    ? Name + QStringLiteral("kp")
                                    : Name);
}

namespace {
// Attribute names shared by the readers and the writers below, so both sides spell them the same.
const QString aX0 = QStringLiteral("x0"), aY0 = QStringLiteral("y0"), aX1 = QStringLiteral("x1"),
              aY1 = QStringLiteral("y1"), aName = QStringLiteral("Name"), aTable = QStringLiteral("Table"),
              aField = QStringLiteral("Field"), aDotMax = QStringLiteral("DotMax"),
              aFontSize = QStringLiteral("FontSize");

// The tag, box and name that entry and print items both carry.
template <typename Item>
void readItemBox(const LayoutDocument& doc, const QDomElement& e, Item& it)
{
    // element and Name are filled first because EntryItem::isLabel, called right after this,
    // depends on both.
    it.element = e.tagName();
    it.x0 = doc.integer(e, aX0);
    it.y0 = doc.integer(e, aY0);
    it.x1 = doc.integer(e, aX1);
    it.y1 = doc.integer(e, aY1);
    it.Name = doc.text(e, aName);
}
} // namespace

// Root Name, Items1 and Scaling are required and JXC is optional. Every item is appended in
// document order, but only non-label items of the five kinds have their input attributes read;
// labels and other element names keep the struct defaults.
EntryLayout readEntryLayout(const LayoutDocument& doc)
{
    EntryLayout l;
    const QDomElement root = doc.root();
    l.Name = doc.text(root, aName);
    l.Items1 = doc.integer(root, QStringLiteral("Items1"));
    l.Scaling = doc.real(root, QStringLiteral("Scaling"));
    l.JXC = doc.optionalText(root, QStringLiteral("JXC"));
    for (const QDomElement& e : doc.items()) {
        EntryItem it;
        readItemBox(doc, e, it);
        if (!it.isLabel() && LayoutKind::isItemKind(it.element)) {
            it.FontSize = doc.integer(e, aFontSize);
            it.Mask = doc.text(e, QStringLiteral("Mask"));
            it.ReadOnly = doc.text(e, QStringLiteral("ReadOnly"));
            it.Table = doc.optionalText(e, aTable);
            it.Field = doc.optionalText(e, aField);
            it.LimitText = doc.integer(e, QStringLiteral("LimitText"));
            it.DotMax = doc.integer(e, aDotMax);
            // Relation is optional, and Depend becomes required only when Relation is exactly SUM;
            // for any other Relation value Depend stays empty.
            it.HasRelation = e.hasAttribute(QStringLiteral("Relation"));
            if (it.HasRelation) {
                it.Relation = e.attribute(QStringLiteral("Relation"));
                if (it.Relation == QStringLiteral("SUM"))
                    it.Depend = doc.text(e, QStringLiteral("Depend"));
            }
        }
        l.items.append(it);
    }
    return l;
}

EntryLayout readEntryLayout(const QString& path) { return readEntryLayout(LayoutDocument(path)); }

// Unlike the entry reader, this skips elements of other names entirely, so items holds only the
// five kinds. Each of those, Static included, must carry FontFace, FontSize and DotMax.
PrintLayout readPrintLayout(const LayoutDocument& doc)
{
    PrintLayout l;
    const QDomElement root = doc.root();
    l.Name = doc.text(root, aName);
    l.Scaling = doc.real(root, QStringLiteral("Scaling"));
    l.LEFT = doc.integer(root, QStringLiteral("LEFT"));
    l.TOP = doc.integer(root, QStringLiteral("TOP"));
    l.PaperX = doc.integer(root, QStringLiteral("PaperX"));
    l.PaperY = doc.integer(root, QStringLiteral("PaperY"));
    for (const QDomElement& e : doc.items()) {
        if (!LayoutKind::isItemKind(e.tagName()))
            continue;
        PrintItem it;
        readItemBox(doc, e, it);
        it.FontFace = doc.text(e, QStringLiteral("FontFace"));
        it.FontSize = doc.integer(e, aFontSize);
        // FontWeight and Italic are optional: when absent, the struct defaults 400 and FALSE stay,
        // and printLayoutToText writes them out explicitly.
        if (e.hasAttribute(QStringLiteral("FontWeight")))
            it.FontWeight = doc.integer(e, QStringLiteral("FontWeight"));
        if (e.hasAttribute(QStringLiteral("Italic")))
            it.Italic = e.attribute(QStringLiteral("Italic"));
        it.DotMax = doc.integer(e, aDotMax);
        it.Table = doc.optionalText(e, aTable);
        it.Field = doc.optionalText(e, aField);
        l.items.append(it);
    }
    return l;
}

PrintLayout readPrintLayout(const QString& path) { return readPrintLayout(LayoutDocument(path)); }

namespace {
// toHtmlEscaped turns &, <, > and the double quote into entities, so a value containing a quote
// cannot end the double-quoted attribute built by attr early.
QString esc(const QString& s) { return s.toHtmlEscaped(); }
QString attr(const QString& name, const QString& value)
{
    return QStringLiteral(" %1=\"%2\"").arg(name, esc(value));
}
QString attr(const QString& name, int value) { return attr(name, QString::number(value)); }
QString box(int x0, int y0, int x1, int y1)
{
    return attr(aX0, x0) + attr(aY0, y0) + attr(aX1, x1) + attr(aY1, y1);
}
QString realText(double v)
{
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
} // namespace

// JXC, Table, Field and Depend are written only when non-empty, and readEntryLayout reads them
// back as empty when absent. Labels get only box and Name, matching what the reader takes from
// them.
QString entryLayoutToText(const EntryLayout& l)
{
    QString out = kDecl + QStringLiteral("<Template") + attr(aName, l.Name) +
                  attr(QStringLiteral("Items1"), l.Items1) + attr(QStringLiteral("Scaling"), realText(l.Scaling));
    if (!l.JXC.isEmpty())
        out += attr(QStringLiteral("JXC"), l.JXC);
    out += QStringLiteral(">\n");
    for (const EntryItem& it : l.items) {
        out += QStringLiteral("  <") + it.element + box(it.x0, it.y0, it.x1, it.y1) + attr(aName, it.Name);
        if (!it.isLabel()) {
            out += attr(aFontSize, it.FontSize) + attr(QStringLiteral("Mask"), it.Mask) +
                   attr(QStringLiteral("ReadOnly"), it.ReadOnly);
            if (!it.Table.isEmpty())
                out += attr(aTable, it.Table);
            if (!it.Field.isEmpty())
                out += attr(aField, it.Field);
            out += attr(QStringLiteral("LimitText"), it.LimitText) + attr(aDotMax, it.DotMax);
            // Relation is written whenever HasRelation is set, even when empty, so the reader sees
            // the attribute and sets HasRelation again.
            if (it.HasRelation) {
                out += attr(QStringLiteral("Relation"), it.Relation);
                if (!it.Depend.isEmpty())
                    out += attr(QStringLiteral("Depend"), it.Depend);
            }
        }
        out += QStringLiteral("/>\n");
    }
    return out + QStringLiteral("</Template>\n");
}

// Every item gets all attributes the print reader requires, plus FontWeight and Italic, so
// readPrintLayout can read the text back; only Table and Field are dropped when empty.
QString printLayoutToText(const PrintLayout& l)
{
    QString out = kDecl + QStringLiteral("<Template") + attr(aName, l.Name) +
                  attr(QStringLiteral("Scaling"), realText(l.Scaling)) + attr(QStringLiteral("LEFT"), l.LEFT) +
                  attr(QStringLiteral("TOP"), l.TOP) + attr(QStringLiteral("PaperX"), l.PaperX) +
                  attr(QStringLiteral("PaperY"), l.PaperY) + QStringLiteral(">\n");
    for (const PrintItem& it : l.items) {
        out += QStringLiteral("  <") + it.element + box(it.x0, it.y0, it.x1, it.y1) + attr(aName, it.Name) +
               attr(QStringLiteral("FontFace"), it.FontFace) + attr(aFontSize, it.FontSize) +
               attr(QStringLiteral("FontWeight"), it.FontWeight) + attr(QStringLiteral("Italic"), it.Italic) +
               attr(aDotMax, it.DotMax);
        if (!it.Table.isEmpty())
            out += attr(aTable, it.Table);
        if (!it.Field.isEmpty())
            out += attr(aField, it.Field);
        out += QStringLiteral("/>\n");
    }
    return out + QStringLiteral("</Template>\n");
}

namespace LayoutPaths {
// entry takes the full template file name, while the other paths append .xml to a bare code; all
// resolve through DataRoot::path.
QString entry(const QString& templateFile) { return DataRoot::path(QStringLiteral("Template/kpfile/") + templateFile); }
QString print(const QString& code) { return DataRoot::path(QStringLiteral("Template/") + code + QStringLiteral(".xml")); }
QString workingCopy(const QString& code)
{
    return DataRoot::path(QStringLiteral("Template/copyfile/") + code + QStringLiteral(".xml"));
}
QString defaults(const QString& code)
{
    return DataRoot::path(QStringLiteral("Template/default/") + code + QStringLiteral(".xml"));
}
QString picture(const QString& name) { return DataRoot::path(QStringLiteral("images/") + name + QStringLiteral(".jpg")); }
} // namespace LayoutPaths

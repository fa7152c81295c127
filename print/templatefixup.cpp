/*
 * Rewrites one attribute of named items in the standard entry layouts under Template/kpfile.
 * templateupdate drives changeTemplate over two files and four quantity fields, and each
 * changeTemplate call reads its file whole into a DOM, edits it in memory and writes it back. A
 * missing, malformed or unwritable file throws std::runtime_error, which ends the loop, so later
 * calls in templateupdate do not run.
 */
#include "print/templatefixup.h"

#include "core/dataroot.h"

#include <QDomDocument>
#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace TemplateFixup {

void templateupdate()
{
    // Eight calls, each a full read and rewrite of its file: with four fields per file, 00001.xml
    // is rewritten four times before 00000.xml is opened.
    for (const QString& file : {QStringLiteral("00001"), QStringLiteral("00000")})
        for (const QString& field : {QStringLiteral("数量1"), QStringLiteral("数量2"), QStringLiteral("数量3"), QStringLiteral("数量4")})
            changeTemplate(file, field, QStringLiteral("7"), QStringLiteral("DotMax"));
}

void changeTemplate(const QString& file, const QString& fieldName, const QString& value, const QString& attribute)
{
    const QString path = DataRoot::path(QStringLiteral("Template/kpfile/") + file + QStringLiteral(".xml"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("模板文件不存在: %1").arg(path).toStdString());
    QDomDocument doc;
    const auto parsed = doc.setContent(&f);
    // The reader is closed before the same path is reopened below for writing.
    f.close();
    if (!parsed)
        throw std::runtime_error(QStringLiteral("模板文件格式错误: %1").arg(path).toStdString());
    // Only direct children of the document element are searched, and an element must already carry
    // the attribute, so a field without it is never given one; the break leaves later elements
    // with the same name unchanged.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!e.hasAttribute(QStringLiteral("Name")) || e.attribute(QStringLiteral("Name")) != fieldName ||
            !e.hasAttribute(attribute))
            continue;
        e.setAttribute(attribute, value);
        break;
    }
    QFile out(path);
    // The file is rewritten whether or not an element matched.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("无法保存模板文件: %1").arg(path).toStdString());
    QTextStream ts(&out);
    ts.setEncoding(QStringConverter::Utf8);
    // Saved with an indent of 2, and the XML declaration takes its encoding from the stream, UTF-8
    // here.
    doc.save(ts, 2, QDomNode::EncodingFromTextStream);
}

} // namespace TemplateFixup

#pragma once
// Template fix-up of the two standard entry layouts, run first when the login
// window prepares (before the upgrade).
#include <QString>

namespace TemplateFixup {
// DotMax "7" on the fields 数量1..数量4 of Template/kpfile/00001.xml and 00000.xml.
// Throws std::runtime_error when a file is missing, unreadable or cannot be saved.
void templateupdate();
// Sets `attribute` to `value` on the first child element of the document element named
// `fieldName` that has the attribute, then saves the file (also when nothing changed).
void changeTemplate(const QString& file, const QString& fieldName, const QString& value, const QString& attribute);
} // namespace TemplateFixup

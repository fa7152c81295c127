#pragma once
// invdesk.conf in the data root: only what cannot live in the database.
#include "core/db/database.h"
#include <QString>

namespace LocalConfig {
// Database settings; relative SQLite paths are taken from the data root.
DbSettings database();
// Endpoint of serial port COMn: "emulator" (built-in emulator) or a device path.
QString portEndpoint(int port);
// Print-to-PDF output file ("" when not configured).
QString pdfOutput();
// Backup root folder.
QString backupRoot();
QString value(const QString& key, const QString& fallback = QString());
void setValue(const QString& key, const QString& value);
} // namespace LocalConfig

#pragma once
// The data root: Data/, Template/, images/, help/, invdesk.conf, log4cplus.properties.
#include <QString>
#include <QStringList>

namespace DataRoot {
// Folder of the delivered defaults (schema, seed, templates, pictures, help):
// <exe>/../share/invdesk when installed, else the source tree's data/ folder (not in a
// packaged build: INVDESK_SOURCE_DATA_FALLBACK off).
QString defaultsDir();

// Resolves the data root in this order: --home DIR (from args), INVDESK_HOME,
// the folder above the executable when it holds Data/, $XDG_DATA_HOME/invdesk.
QString resolve(const QStringList& args);

// Creates the folders and copies every delivered file that is missing.
// Returns false with a reason when the root cannot be prepared.
bool prepare(const QString& root, QString* error = nullptr);

// The active root (set once at start-up; tests set their own).
void setCurrent(const QString& root);
QString current();
QString path(const QString& relative); // current() + "/" + relative
} // namespace DataRoot

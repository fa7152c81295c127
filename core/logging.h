#pragma once
// Program log (log4cplus), configured from log4cplus.properties in the data root.
// Safe to use from worker threads.
#include <QString>

namespace Log {
// Writes a default configuration when the file is missing, then configures.
void configure(const QString& dataRoot);
void shutdown();
void debug(const QString& text);
void info(const QString& text);
void error(const QString& text);
} // namespace Log

/*
 * Wraps log4cplus. configure writes a default properties file if none exists and loads it; the log
 * functions start log4cplus lazily if configure was never called; shutdown stops it for good. A
 * mutex guards the initializer and the shut-down flag, and every log call checks the flag so
 * nothing is logged after shutdown.
 */
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <memory>
#include <mutex>

namespace {
std::unique_ptr<log4cplus::Initializer> g_init;
std::mutex g_mutex;
bool g_shutDown = false; // log4cplus cannot start again once shut down

const char* kDefaultProperties =
    "log4cplus.rootLogger=DEBUG, file\n"
    "log4cplus.appender.file=log4cplus::RollingFileAppender\n"
    "log4cplus.appender.file.File=logs/invdesk.log\n"
    "log4cplus.appender.file.MaxFileSize=5MB\n"
    "log4cplus.appender.file.MaxBackupIndex=5\n"
    "log4cplus.appender.file.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.file.layout.ConversionPattern=%D{%Y-%m-%d %H:%M:%S.%q} [%t] %-5p %m%n\n";

log4cplus::Logger logger()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Logging before configure still creates the initializer; after shutdown, none is created.
        if (!g_init && !g_shutDown)
            g_init = std::make_unique<log4cplus::Initializer>();
    }
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("invdesk"));
}
} // namespace

namespace Log {

void configure(const QString& dataRoot)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_shutDown)
        return;
    if (!g_init)
        g_init = std::make_unique<log4cplus::Initializer>();
    const QString file = dataRoot + QStringLiteral("/log4cplus.properties");
    // An existing properties file is never overwritten, so local edits survive.
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(kDefaultProperties);
    }
    QDir().mkpath(dataRoot + QStringLiteral("/logs"));
    // Relative file names in the properties are taken from the data root.
    const QString previous = QDir::currentPath();
    // Switching the process working directory puts the relative logs/ path from the properties
    // under the data root; the previous directory is restored right after.
    QDir::setCurrent(dataRoot);
    log4cplus::PropertyConfigurator::doConfigure(file.toStdString());
    QDir::setCurrent(previous);
    // TRACE on this logger overrides whatever level the properties set for it.
    log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("invdesk")).setLogLevel(log4cplus::TRACE_LOG_LEVEL);
}

void shutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_init) {
        log4cplus::Logger::shutdown();
        g_init.reset();
        // The flag is set only when an initializer existed, so calling shutdown before any logging
        // leaves later setup possible.
        g_shutDown = true;
    }
}

namespace {
bool closed()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_shutDown;
}
} // namespace

void debug(const QString& text)
{
    if (!closed())
        LOG4CPLUS_DEBUG(logger(), text.toStdString());
}
void info(const QString& text)
{
    if (!closed())
        LOG4CPLUS_INFO(logger(), text.toStdString());
}
void error(const QString& text)
{
    if (!closed())
        LOG4CPLUS_ERROR(logger(), text.toStdString());
}

} // namespace Log

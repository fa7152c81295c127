#include "core/lifecycle.h"

#include <QCoreApplication>

namespace {
std::function<void(int)> g_handler;
bool g_requested = false;
} // namespace

namespace Lifecycle {

void endProgram(int exitCode)
{
    g_requested = true;
    if (g_handler) {
        g_handler(exitCode);
        return;
    }
    // Every event loop, nested ones included, returns; the program's main()
    // then closes the connection and the log (DataModuleDestroy).
    QCoreApplication::exit(exitCode);
}

void setEndHandler(std::function<void(int)> handler) { g_handler = std::move(handler); }
bool endRequested() { return g_requested; }
void resetEndRequested() { g_requested = false; }

} // namespace Lifecycle

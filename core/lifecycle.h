#pragma once
// Ending the program from anywhere (login failures, initialisation, restore).
// Tests install their own handler to observe the end instead of exiting.
#include <functional>

namespace Lifecycle {
// Leaves every event loop; main() then closes the connection and the log.
void endProgram(int exitCode = 0);
// Replaces the action of endProgram (nullptr restores the default).
void setEndHandler(std::function<void(int)> handler);
bool endRequested();
void resetEndRequested();
} // namespace Lifecycle

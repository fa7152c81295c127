#pragma once
// Opens the print subsystem's windows from the main window.
namespace Print {
void registerWindows();
} // namespace Print

#pragma once
// Openers of the query and report windows for the main window's actions.
namespace Reports {
void registerWindows();
}

#pragma once
// Opens the five network windows from the main window and installs the network workers.
class QWidget;

namespace Net {
void registerWindows();
} // namespace Net

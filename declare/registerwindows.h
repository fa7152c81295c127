#pragma once
// The main window's actions of card declaration, device settings and device information.
namespace Declare {
void registerWindows();
}

#pragma once
// How the windows of this folder run a device command: through the runner window by
// default; tests and tools install the synchronous runner instead.
#include <functional>

class CBaseData;
class QWidget;

namespace Declare {

using Runner = std::function<void(CBaseData& command, QWidget* parent)>;

// An empty function restores the runner window.
void setCommandRunner(Runner runner);
// Runs the command and returns its ResultCode.
int run(CBaseData& command, QWidget* parent);

} // namespace Declare

/*
 * Keeps one process-wide runner; run() calls it when set and ::runCommand otherwise, then returns
 * the command's ResultCode from either path.
 */
#include "declare/declarerunner.h"

#include "device/commands.h"
#include "device/tfrmpackage.h"

namespace Declare {

namespace {
Runner& installed()
{
    static Runner r;
    return r;
}
} // namespace

void setCommandRunner(Runner runner) { installed() = std::move(runner); }

int run(CBaseData& command, QWidget* parent)
{
    if (installed())
        installed()(command, parent);
    else
        ::runCommand(&command, parent);
    return command.ResultCode;
}

} // namespace Declare

// invdesk: start-up and the road from login through the template choice to the
// main window.
#include "app/startup/program.h"
#include "core/widgets/invdeskapplication.h"
#include "core/helpers/helpers.h"

#include <cstdio>
#include <cstring>

namespace {
const char* kUsage =
    "usage: invdesk [--home DIR]\n"
    "  --home DIR   use DIR as the data root (also --home=DIR); without it: INVDESK_HOME,\n"
    "               the folder above the program when it holds Data/, else\n"
    "               $XDG_DATA_HOME/invdesk (~/.local/share/invdesk)\n"
    "  --help       print this summary and exit\n"
    "  --version    print the version and exit\n"
    "Qt's standard options (-platform, -style, ...) are accepted as well.\n";

// --help and --version are answered before any window system is needed.
bool answeredInfoOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("invdesk %s\n", qPrintable(FileVersionText()));
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (answeredInfoOption(argc, argv))
        return 0;
    InvdeskApplication app(argc, argv);
    return runProgram(app);
}

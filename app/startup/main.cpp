// invdesk: start-up and the road from login through the template choice to the
// main window.
#include "app/startup/program.h"
#include "core/widgets/invdeskapplication.h"

int main(int argc, char** argv)
{
    InvdeskApplication app(argc, argv);
    return runProgram(app);
}

// invdesk: start-up and the road from login through the template choice to the
// main window.
#include "core/lifecycle.h"
#include "datamodule.h"
#include "login/operatorprompt.h"
#include "startup/errorreport.h"
#include "startup/startup.h"
#include "templatechoice.h"
#include "startup/programwiring.h"
#include "startup/demo.h"

int main(int argc, char** argv)
{
    InvdeskApplication app(argc, argv);
    StartupResult started = startProgram(app.arguments());
    if (started.refused)
        return 0;

    wireProgram();
    started.login->onLoggedIn = [&] {
        if (!chooseTemplateAtStartup(nullptr))
            Lifecycle::endProgram(0);
    };
    const int demoAt = app.arguments().indexOf(QStringLiteral("--demo-screenshots"));
    if (demoAt > 0 && demoAt + 1 < app.arguments().size())
        runDemonstration(started.login.get(), app.arguments().at(demoAt + 1));
    // An end requested during start-up (before the loop runs) is honoured too.
    const int code = Lifecycle::endRequested() ? 0 : app.exec();
    started.login.reset();
    if (DataModule1)
        DataModule1->DataModuleDestroy();
    return code;
}

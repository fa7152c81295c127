/*
 * Runs start-up and stops with 0 if it was refused, otherwise wires the program and opens the
 * template choice after login, ending the program if that choice fails. After the event loop, the
 * login window is released before the data module is torn down.
 */
#include "app/startup/program.h"

#include "app/login/tlogfrm.h"
#include "app/startup/programwiring.h"
#include "app/startup/startup.h"
#include "core/datamodule.h"
#include "core/widgets/invdeskapplication.h"
#include "core/lifecycle.h"
#include "print/tfrmdkmb.h"

int runProgram(InvdeskApplication& app, const std::function<void(StartupResult&)>& beforeLoop)
{
    StartupResult started = startProgram(app.arguments());
    if (started.refused)
        return 0;

    wireProgram();
    started.login->onLoggedIn = [] {
        if (!chooseTemplateAtStartup(nullptr))
            Lifecycle::endProgram(0);
    };
    if (beforeLoop)
        beforeLoop(started);
    // An end requested during start-up (before the loop runs) is honoured too.
    const int code = Lifecycle::endRequested() ? 0 : app.exec();
    started.login.reset();
    if (DataModule1)
        DataModule1->DataModuleDestroy();
    return code;
}

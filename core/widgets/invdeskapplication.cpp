/*
 * Installs the widget dialog service as the application is built and runs every event through
 * runReportingErrors; an event whose handler threw returns false.
 */
#include "core/widgets/invdeskapplication.h"

#include "core/errorreport.h"
#include "core/widgets/widgetdialogs.h"

InvdeskApplication::InvdeskApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    DialogService::install(std::make_unique<WidgetDialogService>());
}

bool InvdeskApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    runReportingErrors(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

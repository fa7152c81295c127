#include "print/registerwindows.h"

#include "core/errorreport.h"
#include "core/windowregistry.h"
#include "print/tfrmdkmb.h"
#include "print/tfrmprintsetup.h"

namespace Print {

void registerWindows()
{
    // A database or layout error while a window prepares is reported here: the opener runs
    // inside the main window's action signal, which an exception must not cross.
    registerWindow(QStringLiteral("atopen"), [](QWidget* parent) {
        TfrmDkmb window(parent);
        if (runReportingErrors(parent, [&] { window.FormCreate(); }))
            window.exec();
    });
    // Print setup; the invoice window opens it through the same name, its PrintSetupFromInvoice
    // then selects the kind in hand.
    registerWindow(QStringLiteral("atDysz"), [](QWidget* parent) {
        TfrmPrintSetup window(parent);
        if (runReportingErrors(parent, [&] { window.FormCreate(); }))
            window.exec();
    });
}

} // namespace Print

#include "print/registerwindows.h"

#include "core/windowregistry.h"
#include "print/tfrmdkmb.h"
#include "print/tfrmprintsetup.h"

namespace Print {

void registerWindows()
{
    registerWindow(QStringLiteral("atopen"), [](QWidget* parent) {
        TfrmDkmb window(parent);
        window.FormCreate();
        window.exec();
    });
    // Print setup; the invoice window opens it through the same name, its PrintSetupFromInvoice
    // then selects the kind in hand.
    registerWindow(QStringLiteral("atDysz"), [](QWidget* parent) {
        TfrmPrintSetup window(parent);
        window.FormCreate();
        window.exec();
    });
}

} // namespace Print

#include "print/registerwindows.h"

#include "core/windowregistry.h"
#include "core/datamodule.h"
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
    registerWindow(QStringLiteral("atDysz"), [](QWidget* parent) {
        if (DataModule1)
            DataModule1->PrintSetupFromInvoice = false; // opened from the main window
        TfrmPrintSetup window(parent);
        window.FormCreate();
        window.exec();
    });
}

} // namespace Print

/*
 * Creates the data module, fixes up the templates, then runs the upgrade, showing each returned
 * text as an error dialog.
 */
#include "tests/support/testroot.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "print/templatefixup.h"

namespace TestSupport {

TDataModule1& TestRoot::startProgramState()
{
    TDataModule1& dm = createDataModule();
    TemplateFixup::templateupdate();
    for (const QString& text : dm.dbupdate())
        Dialogs::error(nullptr, text);
    return dm;
}

} // namespace TestSupport

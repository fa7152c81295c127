#include "print/registerwindows.h"

#include "core/windowregistry.h"
#include "print/tfrmdkmb.h"

namespace Print {

void registerWindows()
{
    registerWindow(QStringLiteral("atopen"), [](QWidget* parent) {
        TfrmDkmb window(parent);
        window.FormCreate();
        window.exec();
    });
}

} // namespace Print

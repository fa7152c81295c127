/*
 * Registers one opener per report action name. Each opener builds its window on the stack with the
 * given parent and runs it modally with exec(), so the window is destroyed when it closes.
 */
#include "reports/registerwindows.h"

#include "core/datamodule.h"
#include "core/windowregistry.h"
#include "reports/tfrmdjfphz.h"
#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmjnfpcx.h"
#include "reports/tfrmrjy.h"
#include "reports/tfrmxsqd.h"

namespace Reports {

void registerWindows()
{
    registerWindow(QStringLiteral("atFpmxcx"), [](QWidget* parent) { TfrmFpmxcx(parent).exec(); });
    registerWindow(QStringLiteral("atRjy"), [](QWidget* parent) { TfrmRjy(parent).exec(); });
    registerWindow(QStringLiteral("atDjfphz"), [](QWidget* parent) {
        // The shared RollLookupNo is reset to 0 before this window only.
        DataModule1->RollLookupNo = 0;
        TfrmDjfphz(parent).exec();
    });
    registerWindow(QStringLiteral("atJnsjcx"), [](QWidget* parent) { TfrmJNFPCX(parent).exec(); });
    registerWindow(QStringLiteral("atXsqdcx"), [](QWidget* parent) { TfrmXsqd(parent).exec(); });
}

} // namespace Reports

/*
 * Registers the invoice window under the key atZckp and opens a stored invoice in reprint mode.
 * openStoredInvoice writes the mode, code and number into DataModule1 before opening the window,
 * which reads them from there.
 */
#include "invoice/registerwindows.h"

#include "core/datamodule.h"
#include "core/dataroot.h"
#include "core/dialogs/dialogservice.h"
#include "core/windowregistry.h"
#include "invoice/invoicemodel.h"
#include "invoice/tfrmzckp.h"

#include <QFileInfo>
#include <QString>

namespace Invoice {

void registerWindows()
{
    registerWindow(QStringLiteral("atZckp"), [](QWidget* parent) {
        TfrmZCKP frm(parent);
        frm.exec();
    });
}

void openStoredInvoice(QWidget* parent, const QString& code, qint64 number, const QString& fpbz, const QString& fpmc)
{
    // Checks run in order (void flag, template file under Template/kpfile, template name against
    // fpmc); the first one that fails shows its message and stops.
    if (fpbz == kFlagVoid) {
        Dialogs::info(parent, QStringLiteral("作废票不能打印!"));
        return;
    }
    if (!QFileInfo::exists(DataRoot::path(QStringLiteral("Template/kpfile/") + DataModule1->TemplateFile))) {
        Dialogs::info(parent, QStringLiteral("模板文件不存在!"));
        return;
    }
    if (fpmc != DataModule1->TemplateName) {
        Dialogs::info(parent, QStringLiteral("当前发票模板与开票模板不一致，请重换正确的模板再尝试重打!"));
        return;
    }
    DataModule1->FormMode = ModeReprint;
    DataModule1->InvoiceCode = code;
    DataModule1->InvoiceNo = invoiceNoText(number);
    openRegisteredWindow(QStringLiteral("atZckp"), parent);
}

} // namespace Invoice

/*
 * Runs the refund-issue dialog. OK validates the original code and the number typed twice, stores
 * them in the data module, and checks that the template file exists. It then asks the device
 * whether it holds that invoice and looks for a normal fp_zb row (fpbz "1"). FormMode becomes 4
 * when both exist, and 5 when the device reports no such invoice or holds it without a stored row.
 * In the last case the amount is first read from the device record through RefundAmountReceiver.
 * The old-version checkbox forces mode 5, after which the registered window "atZckp" opens and the
 * fields are cleared.
 */
#include "invoice/tfrmtpkp.h"

#include "core/datamodule.h"
#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/windowregistry.h"
#include "device/commands.h"
#include "device/commandtable.h"
#include "invoice/issuesupport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The amount of the refunded invoice's record.
class RefundAmountReceiver : public DeviceMessageReceiver {
public:
    RefundAmountReceiver(TDataModule1& dm, bool* received) : dm_(dm), received_(received) {}
    // The message id and tag are ignored; each record that parses sets DeviceAmount and the flag,
    // so if several arrive the last one wins, and unparseable records are skipped.
    void deviceMessage(unsigned int, quintptr, const QByteArray& record) override
    {
        if (const auto r = DeviceInvoiceRecord::parse(record)) {
            dm_.DeviceAmount = r->amount();
            *received_ = true;
        }
    }

private:
    TDataModule1& dm_;
    // Points at a local bool in bbtnOkClick; the receiver lives only in that scope and is
    // unregistered before the scope ends.
    bool* received_;
};

// The device's answers that it holds no such invoice.
constexpr int kDeviceNoSuchInvoice = 44;  // "此发票无相关数据!"
constexpr int kDeviceNoInvoiceData = 54;  // "无发票数据!"


} // namespace

TfrmTpkp::TfrmTpkp(QWidget* parent, DeviceRunner run) : QDialog(parent), run_(std::move(run))
{
    if (!run_)
        run_ = issueRunner(this);
    setObjectName(QStringLiteral("TfrmTpkp"));
    resize(400, 245);

    auto* group = new QGroupBox(QStringLiteral("退票开具"), this);
    auto* form = new QFormLayout(group);
    edtFpdm = new QLineEdit(group);
    edtFpdm->setObjectName(QStringLiteral("edtFpdm"));
    edtFphm = new QLineEdit(group);
    edtFphm->setObjectName(QStringLiteral("edtFphm"));
    edtConfirm = new QLineEdit(group);
    edtConfirm->setObjectName(QStringLiteral("edtConfirm"));
    makeNumberField(edtFpdm, 12);
    // The code is digits only but is not rewritten as a number when left.
    disconnect(edtFpdm, &QLineEdit::editingFinished, nullptr, nullptr);
    makeNumberField(edtFphm, 8);
    makeNumberField(edtConfirm, 8);
    CheckBox1 = new QCheckBox(QStringLiteral("旧版发票冲红"), group);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(QStringLiteral("原发票代码："), edtFpdm);
    form->addRow(QStringLiteral("原发票号码："), edtFphm);
    form->addRow(QStringLiteral("确认发票号码："), edtConfirm);
    form->addRow(QString(), CheckBox1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmTpkp::bbtnOkClick);
    FormCreate();
}

TDataModule1& TfrmTpkp::dm() { return *DataModule1; }

void TfrmTpkp::FormCreate()
{
    setWindowTitle(QStringLiteral("退票开具"));
    edtFpdm->setFocus();
}

void TfrmTpkp::bbtnOkClick()
{
    // Both number fields are formatted before they are read, so the comparison below is between
    // formatted texts.
    formatNumberField(edtFphm);
    formatNumberField(edtConfirm);
    const QString code = edtFpdm->text().trimmed();
    const QString number = edtFphm->text().trimmed();
    if (code.isEmpty()) {
        Dialogs::info(this, QStringLiteral("请输入原发票代码!"));
        edtFpdm->setFocus();
        return;
    }
    if (number.isEmpty()) {
        Dialogs::info(this, QStringLiteral("请输入原发票号码!"));
        edtFphm->setFocus();
        return;
    }
    if (edtConfirm->text().trimmed().isEmpty()) {
        Dialogs::info(this, QStringLiteral("请再次输入原发票号码!"));
        edtConfirm->setFocus();
        return;
    }
    if (edtConfirm->text().trimmed() != number) {
        Dialogs::info(this, QStringLiteral("两次输入的原发票号码不一致!"));
        edtConfirm->setFocus();
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("票号:") + number + QStringLiteral(",是否继续?")))
        return;
    dm().RefundedInvoiceNo = number;
    // A code of 11 characters or fewer is rejected; 12 or more passes.
    if (code.size() <= 11) {
        Dialogs::info(this, QStringLiteral("请填写至少12位的发票代码!"));
        edtFpdm->setFocus();
        return;
    }
    // Left-padded with zeros to 20 characters: a 12-digit code gets 8 leading zeros, and this
    // padded form is what the fp_zb lookup below compares against.
    dm().RefundedInvoiceCode = code.rightJustified(20, QLatin1Char('0'));
    // KindCode is taken as the first five characters of the template file name.
    dm().KindCode = dm().TemplateFile.left(5);
    if (!QFileInfo::exists(DataRoot::path(QStringLiteral("Template/kpfile/") + dm().TemplateFile))) {
        Dialogs::info(this, QStringLiteral("模板文件不存在!"));
        return;
    }

    // Reset before deciding, so every early return below leaves it false.
    dm().RefundedOnDeviceOnly = false;
    const quint32 no = number.toUInt();
    // FirstNo equal to LastNo asks about exactly one invoice.
    CInvoiceByNumData exists;
    exists.FirstNo = no;
    exists.LastNo = no;
    // The default of 4 stands only when the device holds the invoice and fp_zb has a normal row
    // for it.
    int mode = 4;
    bool deviceOnly = false;
    if (run_(exists) != 0) {
        // Only the device's own answer that it has no such invoice means a keyed-in refund; a
        // failed read decides nothing.
        if (exists.DeviceErrorCode != kDeviceNoSuchInvoice && exists.DeviceErrorCode != kDeviceNoInvoiceData) {
            Dialogs::error(this, QStringLiteral("无法确认原发票是否在税控器中:") + deviceErrorText(exists.DeviceErrorCode));
            return;
        }
        mode = 5;
    } else {
        // Only the validity of the result is tested: an invalid value means no matching row.
        const QVariant stored = Db::scalar(
            QStringLiteral("select * from fp_zb where fphm=:fphm and fpbz=:fpbz and fpdm=:fpdm"),
            {{QStringLiteral("fphm"), qint64(no)}, {QStringLiteral("fpbz"), QStringLiteral("1")},
             {QStringLiteral("fpdm"), dm().RefundedInvoiceCode}});
        if (!stored.isValid()) {
            // The refund is keyed in and must equal the amount of the device's own record.
            dm().DeviceAmount = Money();
            bool received = false;
            RefundAmountReceiver receiver(dm(), &received);
            receiver.registerFor(DeviceRecords::InvoiceMessage);
            CInvoiceUpByNumData read;
            read.FirstNo = no;
            read.LastNo = no;
            const int rc = run_(read);
            // Unregistered before rc is checked, so no receiver stays registered on any return
            // path.
            DeviceMessageReceiver::unregisterAll();
            if (rc != 0)
                return; // the device's message was shown
            if (!received) {
                Dialogs::error(this, QStringLiteral("未能从税控器读取原发票的金额,请重试!"));
                return;
            }
            mode = 5;
            deviceOnly = true;
        }
    }
    dm().FormMode = mode;
    dm().RefundedOnDeviceOnly = deviceOnly;
    if (CheckBox1->isChecked()) {
        // Answering no returns, but FormMode and the refund values set above remain in the data
        // module.
        if (!Dialogs::askYesNo(this, QStringLiteral("是否确认旧版发票冲红?")))
            return;
        dm().FormMode = 5;
    }
    // The fields are cleared after the window is opened, so the next refund starts from empty
    // input.
    openRegisteredWindow(QStringLiteral("atZckp"), this);
    edtFpdm->clear();
    edtFphm->clear();
    edtConfirm->clear();
    CheckBox1->setChecked(false);
}

/*
 * Shows and saves the system settings. The constructor builds three groups: serial port and baud
 * rate, six invoicing option check boxes, and the network declaration parameters. It then calls
 * FormCreate, which loads SystemSettings from DataModule1->TemplateFile and fills each widget from
 * its xm/bm entry. bbtnOkClick writes every widget back into settings_ and saves it. Only after a
 * successful save does it copy the settings into DataModule1 and close. A failed save is logged
 * and reported, and the dialog stays open. Cancel only rejects, so nothing is written.
 */
#include "masterdata/tfrmxtsz.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/logging.h"
#include "masterdata/editwindow.h"
#include "net/http.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Masterdata;

namespace {
QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// Puts an edit and a trailing unit label into one margin-free row, so a form row reads like 帧长度 [
// ] 字节. The returned widget is parent to both.
QWidget* withUnit(QWidget* parent, QLineEdit* edit, const QString& unit)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(new QLabel(unit, box));
    return box;
}

// Appends a value the combo lacks before selecting it, so a stored port such as COM20 still shows.
// An empty value that is not in the list gives index -1, which means no selection.
void showInCombo(QComboBox* combo, const QString& value)
{
    int i = combo->findText(value);
    if (i < 0 && !value.isEmpty()) {
        combo->addItem(value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

// Produces the "1"/"0" text that FormCreate compares each stored option against.
QString flag(const QCheckBox* c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

TfrmXtsz::TfrmXtsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmXtsz"));
    setWindowTitle(kAppTitle + QStringLiteral("---系统设置"));

    auto* serial = new QGroupBox(QStringLiteral("串口设置"), this);
    auto* serialForm = new QFormLayout(serial);
    cbCom = new QComboBox(serial);
    cbCom->setObjectName(QStringLiteral("cbCom"));
    // Presets COM1 through COM16; showInCombo appends any other stored name.
    for (int i = 1; i <= 16; ++i)
        cbCom->addItem(QStringLiteral("COM%1").arg(i));
    cbBaudrate = new QComboBox(serial);
    cbBaudrate->setObjectName(QStringLiteral("cbBaudrate"));
    cbBaudrate->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("57600")});
    serialForm->addRow(QStringLiteral("串口："), cbCom);
    serialForm->addRow(QStringLiteral("波特率："), cbBaudrate);

    auto* options = new QGroupBox(this);
    auto* optionRows = new QVBoxLayout(options);
    cbKhxx = makeCheck(options, QStringLiteral("cbKhxx"), QStringLiteral("开票时是否自动保存客户信息"));
    cbSpxx = makeCheck(options, QStringLiteral("cbSpxx"), QStringLiteral("开票时是否自动保存商品信息"));
    cbRefresh = makeCheck(options, QStringLiteral("cbRefresh"), QStringLiteral("是否自动刷新主界面"));
    cbReal = makeCheck(options, QStringLiteral("cbReal"), QStringLiteral("是否实时开票"));
    cbCopy = makeCheck(options, QStringLiteral("cbCopy"), QStringLiteral("开票时是否复制前张发票明细内容"));
    cbDelay = makeCheck(options, QStringLiteral("cbDelay"), QStringLiteral("延时"));
    for (QCheckBox* c : {cbKhxx, cbSpxx, cbRefresh, cbReal, cbCopy, cbDelay})
        optionRows->addWidget(c);

    auto* net = new QGroupBox(QStringLiteral("网上报税设置"), this);
    auto* netForm = new QFormLayout(net);
    edtUrl = makeEdit(net, QStringLiteral("edtUrl"), 255);
    edtSize = makeEdit(net, QStringLiteral("edtSize"), 10);
    acceptDigitKeysOnly(edtSize);
    edtTimeout = makeEdit(net, QStringLiteral("edtTimeout"), 10);
    acceptDigitKeysOnly(edtTimeout);
    edtSerial = makeEdit(net, QStringLiteral("edtSerial"), 10);
    netForm->addRow(QStringLiteral("报税地址："), edtUrl);
    netForm->addRow(QStringLiteral("帧长度："), withUnit(net, edtSize, QStringLiteral("字节")));
    // Built separately so the default-timeout label can be appended to this row's layout.
    QWidget* timeoutRow = withUnit(net, edtTimeout, QStringLiteral("毫秒"));
    // What the exchange does with 0 or an empty box: never an unlimited wait.
    auto* timeoutDefault = new QLabel(QStringLiteral("（0 或不填：%1 毫秒）").arg(Net::kDefaultReadTimeoutMs), timeoutRow);
    timeoutDefault->setObjectName(QStringLiteral("lblTimeoutDefault"));
    timeoutRow->layout()->addWidget(timeoutDefault);
    netForm->addRow(QStringLiteral("超时："), timeoutRow);
    netForm->addRow(QStringLiteral("串口超时："), withUnit(net, edtSerial, QStringLiteral("秒")));

    bbtnOk = FormParts::button(QStringLiteral("确定(&O)"), QStringLiteral("bbtnOk"), this);
    bbtnOk->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serial);
    layout->addWidget(options);
    layout->addWidget(net);
    FormParts::buttonRow(layout, {bbtnOk, bbtnCancel});
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmXtsz::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called last, since FormCreate writes into every widget built above.
    FormCreate();
}

void TfrmXtsz::FormCreate()
{
    try {
        // On a load error the message is shown, and the widgets are still filled from whatever
        // settings_ holds.
        settings_.load(DataModule1->TemplateFile);
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    // bm defaults to empty, for entries keyed by xm alone, such as com or size.
    const auto s = [this](const char* xm, const char* bm = "") {
        return settings_.value(QLatin1String(xm), QLatin1String(bm));
    };
    // A missing row shows what the program uses now.
    const QString com = s("com").trimmed();
    // With no com entry and ComPort 3 the combo shows COM3. With no entry and ComPort 0 or below,
    // nothing is selected.
    showInCombo(cbCom, com.isEmpty() && DataModule1->ComPort > 0 ? QStringLiteral("COM%1").arg(DataModule1->ComPort.load())
                                                                 : com);
    const QString baud = s("baudrate").trimmed();
    showInCombo(cbBaudrate, baud.isEmpty() ? QStringLiteral("9600") : baud);
    // Only the exact text 1 checks a box; an empty or any other value leaves it clear.
    cbKhxx->setChecked(s("kp", "01") == QLatin1String("1"));
    cbSpxx->setChecked(s("kp", "02") == QLatin1String("1"));
    cbRefresh->setChecked(s("kp", "03") == QLatin1String("1"));
    cbReal->setChecked(s("real", "01") == QLatin1String("1"));
    cbCopy->setChecked(s("xt", "07") == QLatin1String("1"));
    cbDelay->setChecked(s("delay") == QLatin1String("1"));
    edtUrl->setText(s("url", "01"));
    fitToText(edtUrl);
    edtSize->setText(s("size"));
    edtTimeout->setText(s("timeout"));
    edtSerial->setText(s("serial"));
}

void TfrmXtsz::bbtnOkClick()
{
    // A non-editable combo with nothing selected returns empty text, so an unselected port saves
    // an empty com entry.
    settings_.setValue(QStringLiteral("com"), QString(), cbCom->currentText());
    settings_.setValue(QStringLiteral("baudrate"), QString(), cbBaudrate->currentText());
    settings_.setValue(QStringLiteral("kp"), QStringLiteral("01"), flag(cbKhxx));
    settings_.setValue(QStringLiteral("kp"), QStringLiteral("02"), flag(cbSpxx));
    settings_.setValue(QStringLiteral("kp"), QStringLiteral("03"), flag(cbRefresh));
    settings_.setValue(QStringLiteral("real"), QStringLiteral("01"), flag(cbReal));
    settings_.setValue(QStringLiteral("xt"), QStringLiteral("07"), flag(cbCopy));
    settings_.setValue(QStringLiteral("delay"), QString(), flag(cbDelay));
    settings_.setValue(QStringLiteral("url"), QStringLiteral("01"), edtUrl->text());
    settings_.setValue(QStringLiteral("size"), QString(), edtSize->text());
    settings_.setValue(QStringLiteral("timeout"), QString(), edtTimeout->text());
    settings_.setValue(QStringLiteral("serial"), QString(), edtSerial->text());
    try {
        settings_.save();
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("系统设置信息保存失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("系统设置信息保存成功!"));
    // Runs only after the save succeeds, so DataModule1 matches what was stored.
    settings_.copyTo(*DataModule1);
    accept();
}

/*
 * Dialog that sets the declaration time limit, from 1 to 10 days, first on the device and then in
 * the settings. The edit starts from DataModule1->DeclareDeadlineDays and accepts at most two
 * digits. 确定 checks the range, sends the value as a two-digit byte, and only after the device
 * accepts it stores the text and updates the shared value.
 */
#include "declare/tfrmbssxsz.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "core/db/settingkeys.h"
#include "device/commands.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using FormParts::named;

TfrmBssxsz::TfrmBssxsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBssxsz"));
    setWindowTitle(QStringLiteral("设置报税时限"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报税时限："), this));
    edtSj = named(new QLineEdit(this), "edtSj");
    // The validator also allows an empty text, so the range check in bbtnOkClick still has to
    // reject it.
    edtSj->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtSj));
    edtSj->setMaxLength(2);
    edtSj->setText(QString::number(DataModule1->DeclareDeadlineDays));
    edtSj->installEventFilter(this);
    row->addWidget(edtSj);
    row->addWidget(new QLabel(QStringLiteral("(范围1-10)"), this));
    top->addLayout(row);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    // OK is not a default button, so Enter never submits the dialog; the event filter turns Enter
    // in the edit into a focus move instead.
    bbtnOk->setDefault(false);
    bbtnOk->setAutoDefault(false);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmBssxsz::bbtnOkClick);
}

bool TfrmBssxsz::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the edit moves on to the next control.
    if (watched == edtSj && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Consuming the key keeps the dialog from handling Enter itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBssxsz::bbtnOkClick()
{
    const QString text = edtSj->text().trimmed();
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || days < 1 || days > 10) {
        Dialogs::info(this, QStringLiteral("时限超出设置范围!"));
        edtSj->setFocus();
        return;
    }
    CSetTimeoutData cmd;
    // Within 1 to 10 the value is sent as a two-digit byte: 10 gives 0x10.
    cmd.Limit = RecordText::twoDigitByte(days);
    if (Declare::run(cmd, this) != 0)
        return; // refused: neither the setting nor the shared value change
    // The trimmed text is stored as typed, so "05" is saved as 05 while the shared value becomes
    // 5.
    Settings::write(SettingKey::DeclareDeadline, text);
    DataModule1->DeclareDeadlineDays = days;
    accept();
}

/*
 * Helpers shared by the network windows. They provide digit-only line edits that can be
 * reformatted when focus leaves them, and a preset declaration date read from the device. They
 * also provide RecordBuffers, a device message receiver that sorts incoming stream records into
 * three buffers, and the DelayFlag test. clear() resets all five RecordBuffers fields, so counts
 * and buffers start together for each new stream.
 */
#include "net/netforms.h"

#include "core/datamodule.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "net/session.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace Net {

namespace {

// Event filter parented to the edit, so it is deleted with it. It returns false so the focus-out
// still reaches the edit itself.
class LeaveFormatter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->setText(NormaliseInvoiceNumberText(edit->text()));
        return false;
    }
};

} // namespace

QLineEdit* makeDigitEdit(QWidget* parent, const QString& objectName, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(maxLength);
    // The validator is parented to the edit. The pattern accepts empty text, so the field can be
    // left blank.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

void formatNumberOnLeave(QLineEdit* edit)
{
    edit->installEventFilter(new LeaveFormatter(edit));
}

QDate presetDeclarationDate(QWidget* parent)
{
    CMachineDateUpData date;
    // A return of 0 from the device command is taken as success. Any other result falls through to
    // today's date.
    if (runNetCommand(&date, parent) == 0) {
        // The first 7 bytes of DateTime are read as BCD.
        const QDateTime t = BcdToDateTime(QByteArrayView(reinterpret_cast<const char*>(date.DateTime.data()), 7));
        // A device date of 2000-01-01 is handled like a failed read and falls back to today.
        if (t.isValid() && t.date() != QDate(2000, 1, 1))
            return t.date().addDays(-1);
    }
    return QDate::currentDate().addDays(-1);
}

RecordBuffers::RecordBuffers(QObject* parent) : DeviceMessageReceiver(parent) {}

void RecordBuffers::clear()
{
    invoiceUse.clear();
    invoiceUseCount = 0;
    dayTrade.clear();
    dayTradeCount = 0;
    details.clear();
}

// Records are appended in arrival order. Detail records are not counted, and any other message id
// is ignored.
void RecordBuffers::deviceMessage(unsigned int msg, quintptr, const QByteArray& record)
{
    switch (msg) {
    case DeviceRecords::InvoiceMessage:
        invoiceUse += record;
        ++invoiceUseCount;
        break;
    case DeviceRecords::DetailDayMessage:
        dayTrade += record;
        ++dayTradeCount;
        break;
    case DeviceRecords::DeclareRollMessage:
        details += record;
        break;
    default:
        break;
    }
}

bool delayFlagSet()
{
    // False when there is no data module. Surrounding whitespace is trimmed, so " 1 " also counts.
    return DataModule1 && DataModule1->DelayFlag.trimmed() == QLatin1String("1");
}

} // namespace Net

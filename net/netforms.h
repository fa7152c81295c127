#pragma once
// Pieces the five network windows share: digit-only edits, the preset declaration date, the
// record buffers filled by the device's stream messages.
#include "device/devicenotifier.h"
#include "device/records.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class QLineEdit;
class QWidget;

namespace Net {

// An edit that takes only digits (at most maxLength of them).
QLineEdit* makeDigitEdit(QWidget* parent, const QString& objectName, int maxLength);
// Leaving the edit reformats a non-empty number as eight digits with leading zeros.
void formatNumberOnLeave(QLineEdit* edit);

// The device date minus one day (today minus one day when the device cannot be read).
QDate presetDeclarationDate(QWidget* parent);

// Collects the records of the stream messages: invoice use (counted), day trade (counted) and
// invoice details (the count comes from the device's own return value).
class RecordBuffers : public DeviceMessageReceiver {
    Q_OBJECT
public:
    explicit RecordBuffers(QObject* parent = nullptr);
    void clear();
    void deviceMessage(unsigned int msg, quintptr wparam, const QByteArray& record) override;

    QByteArray invoiceUse;
    int invoiceUseCount = 0;
    QByteArray dayTrade;
    int dayTradeCount = 0;
    QByteArray details;
};

// The settings value DelayFlag is "1".
bool delayFlagSet();

} // namespace Net

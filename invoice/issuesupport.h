#pragma once
// Pieces shared by the issue road, the blank void, the distribution and the recovery: message
// numbers, record collectors, the detail upload and a guarded row insert.
#include "device/devicenotifier.h"
#include "invoice/issueroad.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

class QWidget;
class TDataModule1;

inline constexpr unsigned int kInvoiceDataMessage = 1124;
inline constexpr unsigned int kInvoiceDetailMessage = 1125;
inline constexpr unsigned int kRollMessage = 1126;

// Appends the bytes of every record it receives (the detail stream).
class DetailReceiver : public DeviceMessageReceiver {
public:
    void deviceMessage(unsigned int, quintptr, const QByteArray& record) override { buffer_.append(record); }
    const QByteArray& buffer() const { return buffer_; }

private:
    QByteArray buffer_;
};

// Keeps every record it receives.
class RecordCollector : public DeviceMessageReceiver {
public:
    void deviceMessage(unsigned int, quintptr, const QByteArray& record) override
    {
        if (!record.isEmpty())
            records_.append(record);
    }
    const QList<QByteArray>& records() const { return records_; }
    void clear() { records_.clear(); }

private:
    QList<QByteArray> records_;
};

// Sends one invoice's detail to the tax server and closes the session (SendInvoice, Disconnect).
void SendInvoice(TDataModule1& dm, const DeviceRunner& run, QWidget* parent, const QByteArray& detail);

namespace IssueSql {
// Inserts one row. The table must be one of the database's tables and only its own columns are
// written (names compared without case); a value for any other column is dropped and logged.
// Throws DbError.
void insertRow(const QString& table, const QVariantMap& values);
} // namespace IssueSql

// Runs a device command without the runner window and without its message boxes (the boxes
// are returned in *boxes when given). Records reach receivers on this thread.
int runQuiet(CBaseData& command, QStringList* boxes = nullptr);

// Numbering of the invoicing windows, each one device command through `run`: 0 or -1.
namespace IssueNumbering {
// Current invoice code into InvoiceCode; without one, asks `question` and dispenses the next
// roll from the user card (logged in fp_fpfs).
int LoadDefaultInvoiceCode(TDataModule1& dm, const DeviceRunner& run, QWidget* parent, const QString& question);
// Current invoice number into InvoiceNo ("%-.8d").
int LoadDefaultFphm(TDataModule1& dm, const DeviceRunner& run);
// Device date and time into *out.
int LoadDefaultJqsj(const DeviceRunner& run, QDateTime* out);
// One distribution log row (no transaction, as the original).
void logRoll(TDataModule1& dm, const QString& code, quint32 first, quint32 last);
} // namespace IssueNumbering

// Digits-only number fields that are rewritten "%-.8d" when left.
class QLineEdit;
void makeNumberField(QLineEdit* edit, int maxLength);
void formatNumberField(QLineEdit* edit);

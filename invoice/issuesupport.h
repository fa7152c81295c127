#pragma once
// Pieces shared by the issue road, the blank void, the distribution and the recovery: a record
// collector, a guarded row insert, a quiet runner and number fields.
#include "device/devicenotifier.h"
#include "device/records.h"
#include "invoice/issueroad.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

class QWidget;
class TDataModule1;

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

namespace IssueSql {
// Inserts one row. The table must be one of the database's tables and only its own columns are
// written (names compared without case); a value for any other column is dropped and logged.
// Throws DbError.
void insertRow(const QString& table, const QVariantMap& values);
// Lowers the stock of the goods named `name` by `quantity` (a refund passes it negative); goods
// that do not exist are left alone. Throws DbError.
void moveStock(const QString& name, const Money& quantity);
} // namespace IssueSql

// Runs a device command without the runner window and without its message boxes (the boxes
// are returned in *boxes when given). Records reach receivers on this thread.
int runQuiet(CBaseData& command, QStringList* boxes = nullptr);

// Digits-only number fields that are rewritten "%-.8d" when left.
class QLineEdit;
void makeNumberField(QLineEdit* edit, int maxLength);
void formatNumberField(QLineEdit* edit);

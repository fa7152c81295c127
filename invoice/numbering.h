#pragma once
// Current invoice code, number and device date, always from the device. Each operation runs one
// device command (more for automatic dispensing) and returns 0 on success, -1 on failure.
#include <QDateTime>
#include <QString>
#include <functional>

class CBaseData;
class QWidget;
class TDataModule1;

namespace Invoice {

// Runs one command and returns its ResultCode. The program uses the modal runner window;
// tests and tools pass the synchronous runner.
using DeviceRunner = std::function<int(CBaseData&)>;
DeviceRunner windowRunner(QWidget* parent);

class InvoiceNumbering {
public:
    enum class Asker { InvoiceWindow, BlankVoidWindow };

    InvoiceNumbering(TDataModule1& dm, DeviceRunner runner, QWidget* parent = nullptr);

    // Sets InvoiceCode. Without a current code asks whether to dispense the next roll from the
    // user card; on Yes dispenses it, logs the roll in fp_fpfs and reads the code again.
    // A database error of the log insert is thrown (DbError) to the general error report.
    int LoadDefaultInvoiceCode(Asker asker = Asker::InvoiceWindow);
    // Sets InvoiceNo ("%-.8d").
    int LoadDefaultFphm();
    // Keeps the device date and time (deviceDateTime()).
    int LoadDefaultJqsj();

    QDateTime deviceDateTime() const { return deviceDateTime_; }

    static QString dispenseQuestion(Asker asker);

private:
    bool readCode();

    TDataModule1& dm_;
    DeviceRunner run_;
    QWidget* parent_;
    QDateTime deviceDateTime_;
};

// Logs one roll moved into the device (fp_fpfs), as distribution and automatic dispensing do.
void logDistributedRoll(const QString& taxpayerId, const QString& code20, quint32 first, quint32 last,
                        const QString& operatorName);

} // namespace Invoice

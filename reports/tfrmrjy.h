#pragma once
// Daily trade query: the device's day-trade records of a date range, their totals, and the
// interval summary into fp_qjjycx.
#include "core/db/money.h"
#include "reports/devicerecords.h"

#include <QDialog>

class DeviceMessageReceiver;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmRjy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRjy(QWidget* parent = nullptr);

    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QPushButton* bbtnFind = nullptr;
    QPushButton* bbtnPrint = nullptr;
    QPushButton* bbtnExit = nullptr;
    QLabel* Label3 = nullptr;
    QTableView* lvRjy = nullptr;

    struct Totals {
        int normal = 0, refund = 0, voided = 0, all = 0;
        Money normalAmount, refundAmount;
        Money turnover() const { return normalAmount - refundAmount; }
    };
    const Totals& totals() const { return totals_; }
    QStandardItemModel* list() const { return list_; }

public slots:
    void bbtnFindClick();
    void bbtnPrintClick();
    void dtpQsrqChange();
    // Message 1125: one day-trade record.
    void OnDayTradeDataUp(quintptr seq, const QByteArray& record);
    // After the records of a query: the summary button, the count, the columns, and an error
    // naming the records whose date is not a date.
    void queryDone();

private:
    QStandardItemModel* list_ = nullptr;
    DeviceMessageReceiver* receiver_ = nullptr;
    Totals totals_;
    QStringList badRecords_;
};

#pragma once
// Printed-invoice query: the invoices the device recorded, by number range, date range or
// day; spreadsheet export and the roll summary of a selected invoice.
#include "reports/devicerecords.h"

#include <QDialog>

class DeviceMessageReceiver;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;

class TfrmJNFPCX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJNFPCX(QWidget* parent = nullptr);

    QRadioButton* rbHm = nullptr;
    QRadioButton* rbSjd = nullptr;
    QRadioButton* rbRq = nullptr;
    QLineEdit* edtQshm = nullptr;
    QLineEdit* edtZzhm = nullptr;
    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QDateEdit* dtpKprq = nullptr;
    QTableView* lvFp = nullptr;
    QPushButton* bbtnFind = nullptr;
    QPushButton* bbtnHz = nullptr;
    QPushButton* bbtnPrint = nullptr;
    QPushButton* bbtnCancel = nullptr;
    QStatusBar* stbInfo = nullptr;

    QStandardItemModel* list() const { return list_; }

public slots:
    void bbtnFindClick();
    void bbtnHzClick();
    void bbtnPrintClick();
    void modeClick();
    // Message 1124: one invoice record.
    void OnInvoiceDataUp(quintptr seq, const QByteArray& record);

private:
    QStandardItemModel* list_ = nullptr;
    DeviceMessageReceiver* receiver_ = nullptr;
    QString range_; // of the last search, for the export's name
};

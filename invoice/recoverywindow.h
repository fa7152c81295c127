#pragma once
// "发票数据核对": lists the device's invoices that fp_zb lacks (storable, marked recovered) and the
// fp_zb rows the device does not know (reported only).
#include "invoice/recovery.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TDataModule1;

class RecoveryWindow : public QDialog {
    Q_OBJECT
public:
    explicit RecoveryWindow(QWidget* parent = nullptr);

    // Shows a finished scan instead of scanning again.
    void setReport(const RecoveryReport& report);
    const RecoveryReport& report() const { return report_; }

    QTableWidget* lvMissing = nullptr;
    QTableWidget* lvUnknown = nullptr;
    QLabel* lblSummary = nullptr;
    QPushButton* bbtnSave = nullptr;
    QPushButton* bbtnRefresh = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnRefreshClick();
    void bbtnSaveClick();

private:
    void show_();
    TDataModule1& dm();
    RecoveryReport report_;
};

inline const QString kRecoveryTitle = QStringLiteral("发票数据核对");

// The action "发票数据核对".
void openRecoveryWindow(QWidget* parent);
// The check at start-up after going online: silent when the register and the device agree.
void checkRegisterOnStart(QWidget* parent);

#pragma once
// Sales list query: invoice lines by goods name (pinyin look-up), payer and issue date, their
// total and the printed list.
#include "reports/saleslist.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QStatusBar;
class QTableView;
class QToolButton;
class QLabel;

class TfrmXsqd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXsqd(QWidget* parent = nullptr);

    QComboBox* cbXmmc = nullptr;
    QLineEdit* edtFkhm = nullptr;
    QCheckBox* cbxKprq = nullptr;
    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QToolButton* tlbbCx = nullptr;
    QToolButton* tlbbReset = nullptr;
    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbExit = nullptr;
    QTableView* dbgResult = nullptr;
    QStatusBar* stbInfo = nullptr;
    QLabel* stbResult = nullptr; // panel 0
    QLabel* stbHint = nullptr;   // panel 1

    SalesList::Model* model() const { return model_; }
    // The count and total of the last query, complete (they are otherwise read after its first
    // screen).
    const SalesList::Totals& totals();

public slots:
    void tlbbCxClick();
    void tlbbResetClick();
    void tlbbPrintClick();
    void cbxKprqClick();
    // Key down in cbXmmc: the pinyin look-up. Returns true when the key was handled.
    bool cbXmmcKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SalesList::Model* model_ = nullptr;
    ReportQuery::SlicedScan* totalScan_ = nullptr;
    SalesList::Totals totals_;
};

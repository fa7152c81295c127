#pragma once
// Roll summary: the device's summary of the roll holding an invoice number, stored as the
// one-row summary; opens the usage report or the roll's invoice list.
#include "reports/devicerecords.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmDjfphz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDjfphz(QWidget* parent = nullptr);

    QLineEdit* edtInvNum = nullptr;
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtStartNum = nullptr;
    QLineEdit* edtEndNum = nullptr;
    QLineEdit* edtInvSum = nullptr;
    QLineEdit* edtCancelSum = nullptr;
    QLineEdit* edtDisuseSum = nullptr;
    QLineEdit* edtInvMoney = nullptr;
    QLineEdit* edtCancelMoney = nullptr;
    QLineEdit* edtStartDate = nullptr;
    QLineEdit* edtEndDate = nullptr;
    QPushButton* bbtnFind = nullptr;
    QPushButton* bbtnPrint = nullptr;
    QPushButton* btnPrn = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // The look-up of RollLookupNo made on opening (the program calls it once shown).
    void FormShow();
    bool openedWithLookup() const { return lookup_; }

public slots:
    void bbtnFindClick();
    void bbtnPrintClick();
    void btnPrnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearResult();
    bool lookup_ = false;
    bool shown_ = false;
};

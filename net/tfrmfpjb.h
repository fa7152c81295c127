/*
 * Declares a dialog of one group box holding six line edits and a date edit, with OK and Cancel
 * buttons. All widget pointers start null, and bbtnOkClick and Disconnect are plain public
 * methods.
 */
#pragma once
// "网上报税--发票真伪鉴别": asks the tax server whether an invoice is genuine.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmFpjb : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFpjb(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* edtNsrbm = nullptr;
    QLineEdit* edtJqbh = nullptr;
    QLineEdit* edtFpdm = nullptr;
    QLineEdit* edtFphm = nullptr;
    QDateEdit* dtpRq = nullptr;
    QLineEdit* edtKpje = nullptr;
    QLineEdit* edtSkm = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    void bbtnOkClick();
    int Disconnect();
};

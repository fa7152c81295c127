/*
 * Declares the declaration query dialog. Every widget pointer is public and stays null until the
 * constructor has built the form. bbtnOkClick fills the fields from the device and can be run
 * again for another date.
 */
#pragma once
// The declaration record of a date.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class TfrmSbsjxx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSbsjxx(QWidget* parent = nullptr);

    QDateEdit* dtpSbrq = nullptr;
    QLineEdit* edtSkkbh = nullptr;
    QLineEdit* edtSjqsrq = nullptr;
    QLineEdit* edtSjjzrq = nullptr;
    QLineEdit* edtZcfpfs = nullptr;
    QLineEdit* edtTpfs = nullptr;
    QLineEdit* edtFpfs = nullptr;
    QLineEdit* edtZcfpje = nullptr;
    QLineEdit* edtTpje = nullptr;
    QTreeWidget* lvSzkpje = nullptr;
    QLineEdit* edtZtz = nullptr;
    QLineEdit* edtMac = nullptr;
    QLineEdit* edtJy = nullptr;
    QPlainTextEdit* memDzqm = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();
};

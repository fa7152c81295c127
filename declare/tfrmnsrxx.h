/*
 * Declares the taxpayer information dialog; each public edit shows one field of the card's
 * taxpayer record, and the constructor fills them all.
 */
#pragma once
// The taxpayer record of the card (UserInfo).
#include <QDialog>

class QLineEdit;

class TfrmNsrxx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNsrxx(QWidget* parent = nullptr);

    QLineEdit* edtSkkbh = nullptr;
    // Set to password echo mode, so its text shows as masked characters.
    QLineEdit* edtSkkkl = nullptr;
    QLineEdit* edtYyqyrq = nullptr;
    QLineEdit* edtYyyxrq = nullptr;
    QLineEdit* edtNsrmc = nullptr;
    QLineEdit* edtNsrbm = nullptr;
    QLineEdit* edtNsrsbh = nullptr;
    QLineEdit* edtZgfjdm = nullptr;
    QLineEdit* edtSbfs = nullptr;
    QLineEdit* edtKpjzrq = nullptr;
    QLineEdit* edtFpxe = nullptr;
    QLineEdit* edtFpyxe = nullptr;
    QLineEdit* edtTpyxe = nullptr;
    QLineEdit* edtRjbb = nullptr;
    QLineEdit* edtKp = nullptr;
};

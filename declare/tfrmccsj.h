/*
 * Dialog class that shows the device's factory record in four read-only fields, with a close
 * button.
 */
#pragma once
// The device's factory record (FactoryInfo).
#include <QDialog>

class QLineEdit;

class TfrmCcsj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCcsj(QWidget* parent = nullptr);

    QLineEdit* edtJqbh = nullptr;
    QLineEdit* edtCcrq = nullptr;
    QLineEdit* edtYjbbh = nullptr;
    QLineEdit* edtRjbbh = nullptr;
};

#pragma once
#include "masterdata/editwindow.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

// Purchase order entry: a new order raises the goods' stock by its quantity.
class TfrmJhdAdd : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmJhdAdd(QWidget* parent = nullptr);
    QComboBox* cbGys = nullptr;
    QComboBox* cbPlu = nullptr;
    QLineEdit* edtJhprice = nullptr;
    QLineEdit* edtJhsl = nullptr;
    QLineEdit* edtJsr = nullptr;
    QDateEdit* dtpJhrq = nullptr;
    QLineEdit* edtBz = nullptr;
public slots:
    void bbtnOkClick() override;
};

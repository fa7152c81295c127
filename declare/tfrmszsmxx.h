#pragma once
// The tax items of the device (TaxItemCount, TaxItems).
#include <QDialog>

class QTreeWidget;

class TfrmSzsmxx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSzsmxx(QWidget* parent = nullptr);

    QTreeWidget* lvMain = nullptr;
};

#pragma once
// Distribution "发票分发": one roll from the user card to the tax-control card (next roll or by
// number range) or to the device's invoice memory; every roll is logged in fp_fpfs.
#include "invoice/issueroad.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QToolButton;
class TDataModule1;

class TfrmFpff : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFpff(QWidget* parent = nullptr, DeviceRunner run = {});

    QToolButton* tlbbFf = nullptr;
    QToolButton* tlbbRefresh = nullptr;
    QToolButton* tlbbExit = nullptr;
    QRadioButton* rbSkk = nullptr;
    QRadioButton* rbMemory = nullptr;
    QRadioButton* rbSkkfph = nullptr;
    QLineEdit* edtQsh = nullptr;
    QLineEdit* edtZzh = nullptr;
    QLineEdit* edtFpdm = nullptr;
    QLineEdit* edtQshShow = nullptr;
    QLineEdit* edtZzhShow = nullptr;
    QTableView* dbgMain = nullptr;

public slots:
    void tlbbFfClick();
    void tlbbRefreshClick();
    void rbSkkClick();
    void rbMemoryClick();
    void rbSkkfphClick();

private:
    void FormCreate();
    TDataModule1& dm();

    DeviceRunner run_;
    QStandardItemModel* qryfpff_ = nullptr;
};

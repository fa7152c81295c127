#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// Purchase order query "进货单查询": orders in a date range, for all or one supplier and goods.
class TfrmJhdcx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJhdcx(QWidget* parent = nullptr);
    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QComboBox* cbGys = nullptr;
    QComboBox* cbPlu = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;
    QTableView* dbgJhd = nullptr;
    int rowCount() const;
public slots:
    void bbtnOkClick();
private:
    QSqlQueryModel* model_ = nullptr;
};

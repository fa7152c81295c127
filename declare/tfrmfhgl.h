#pragma once
// Names the households of the current taxpayer.
#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmFhgl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFhgl(QWidget* parent = nullptr);

    QTableView* dbgFh = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void FormShow();
    // Saves every edited name in one transaction.
    void bbtnOkClick();

private:
    QStandardItemModel* model_ = nullptr;
};

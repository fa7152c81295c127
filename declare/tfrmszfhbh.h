#pragma once
// Chooses the current household number among the households in sys_fh.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class TfrmSzfhbh : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSzfhbh(QWidget* parent = nullptr);

    QTreeWidget* lvMain = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void FormShow();
    void bbtnOkClick();
};

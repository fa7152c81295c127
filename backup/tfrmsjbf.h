/*
 * Declares the modal backup dialog. All widgets are built in the constructor, `bbtnOkClick` runs
 * the backup, and `backupRoot` returns the root that was read when the dialog was created.
 */
#pragma once
#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The backup window "数据备份": database copy or text files per table.
class TfrmSjbf : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSjbf(QWidget* parent = nullptr);

    QString backupRoot() const { return root_; }

public slots:
    void bbtnOkClick();

private:
    void progress(qint64 done, qint64 total);

    QString root_;
    QDateEdit* dtpBfrq;
    QRadioButton* rbSjkgs;
    QRadioButton* rbWbwj;
    QLabel* lblGsts;
    QLineEdit* edtSjwj;
    QLineEdit* edtMbml;
    QProgressBar* pbJd;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;
};

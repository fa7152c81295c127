#pragma once
// The taxpayer's own registration details in dj_nsrxx.
#include <QDialog>
#include <QMap>

class QLineEdit;
class QPushButton;

class TfrmNsrxxSz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNsrxxSz(QWidget* parent = nullptr);

    // The edit bound to a dj_nsrxx column (nsrmc, nsrsbh, ... skr).
    QLineEdit* edit(const QString& column) const { return edits_.value(column); }

    QPushButton* bbtnSkkxx = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // Copies the taxpayer row of `taxpayerId` into the session values.
    static void reloadSession(const QString& taxpayerId);

public slots:
    void FormShow();
    void bbtnOkClick();
    void bbtnSkkxxClick();

private:
    QMap<QString, QLineEdit*> edits_;
    bool found_ = false;
};

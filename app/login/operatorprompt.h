#pragma once
// Shared body of the login window and the operator switch: operator list,
// password, and the counter of failed attempts.
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
struct Operator;

class OperatorPrompt : public QDialog {
    Q_OBJECT
public:
    int failures() const { return failures_; }
    QComboBox* cbUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* bbtnLog = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnLogClick();

protected:
    OperatorPrompt(const QString& okCaption, QWidget* parent);
    // Fills the operator list; false when the database failed.
    bool FormCreate();
    virtual void loggedIn(const Operator& op) = 0;
    virtual void tooManyFailures() = 0;

private:
    int failures_ = 0;
};

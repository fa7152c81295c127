#pragma once
#include "app/login/operatorprompt.h"
#include <functional>

// The first window of the program (caption "登录").
class TLogFrm : public OperatorPrompt {
    Q_OBJECT
public:
    explicit TLogFrm(QWidget* parent = nullptr);
    // Template fix-up, upgrade, operator list; errors go to the general error report.
    void prepare();
    // Runs after a successful login (opens the template choice).
    std::function<void()> onLoggedIn;

public slots:
    void bbtnCancelClick();

protected:
    void loggedIn(const Operator& op) override;
    void tooManyFailures() override;
};

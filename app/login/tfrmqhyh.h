/*
 * Declares the operator switch, which overrides OperatorPrompt's success and failure hooks.
 */
#pragma once
#include "app/login/operatorprompt.h"
#include <functional>

// Operator switch "切换用户".
class TfrmQhyh : public OperatorPrompt {
    Q_OBJECT
public:
    explicit TfrmQhyh(QWidget* parent = nullptr);

protected:
    void loggedIn(const Operator& op) override;
    void tooManyFailures() override;
};

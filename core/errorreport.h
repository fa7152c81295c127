#pragma once
// The program's general error report: an exception that escapes a handler is
// logged and shown in an error box; the program goes on.
#include <QApplication>
#include <exception>
#include <functional>

void reportError(QWidget* parent, const std::exception& e);
// Runs fn; an exception is reported and swallowed. Returns false when one was.
bool runReportingErrors(QWidget* parent, const std::function<void()>& fn);

class InvdeskApplication : public QApplication {
    Q_OBJECT
public:
    InvdeskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

#pragma once
// The program's general error report: an exception that escapes a handler is
// logged and shown in an error box (through the dialog service); the program goes on.
// The application object that catches exceptions of event handlers is
// InvdeskApplication (core/widgets/invdeskapplication.h).
#include <exception>
#include <functional>

class QWidget;

void reportError(QWidget* parent, const std::exception& e);
// Runs fn; an exception is reported and swallowed. Returns false when one was.
bool runReportingErrors(QWidget* parent, const std::function<void()>& fn);

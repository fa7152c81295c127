#pragma once
// The program's general error report: an exception that escapes a handler is
// logged and shown in an error box (through the dialog service); the program goes on.
// The application object that catches exceptions of event handlers is
// InvdeskApplication (core/widgets/invdeskapplication.h).
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

void reportError(QWidget* parent, const std::exception& e);
// Runs fn; an exception is reported and swallowed. Returns false when one was.
bool runReportingErrors(QWidget* parent, const std::function<void()>& fn);

// A slot for connect() whose exceptions are reported at the slot: Qt does not let an exception
// cross a signal emission, so notify() cannot be relied on for them.
//     connect(btn, &QPushButton::clicked, this, reportingSlot(this, &TfrmX::btnClick));
template <class Receiver, class... Args>
auto reportingSlot(Receiver* receiver, void (Receiver::*slot)(Args...))
{
    return [receiver, slot](Args... args) {
        QWidget* parent = nullptr;
        if constexpr (std::is_base_of_v<QWidget, Receiver>)
            parent = receiver;
        runReportingErrors(parent, [&] { (receiver->*slot)(std::forward<Args>(args)...); });
    };
}

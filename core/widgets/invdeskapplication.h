#pragma once
// The program's application object: installs the widget face of the dialog service and
// reports an exception that escapes an event handler (runReportingErrors), then goes on.
#include <QApplication>

class InvdeskApplication : public QApplication {
    Q_OBJECT
public:
    InvdeskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

#pragma once
// Windows of other subsystems that the main window opens. The program registers
// an opener per action name at start-up; the main window enables such an action
// only while an opener is registered.
#include <QString>
#include <functional>

class QWidget;

using WindowOpener = std::function<void(QWidget* parent)>;

// Registers (or replaces) the opener of an action; an empty function removes it.
void registerWindow(const QString& actionName, WindowOpener opener);
void unregisterWindow(const QString& actionName);
bool isWindowRegistered(const QString& actionName);
// Runs the opener; false when none is registered.
bool openRegisteredWindow(const QString& actionName, QWidget* parent);
// Removes every opener (tests).
void clearWindowRegistry();

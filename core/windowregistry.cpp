/*
 * Keeps one opener per action name in a single function-local hash, created on first use and
 * shared by registration, lookup and opening.
 */
#include "core/windowregistry.h"

#include <QHash>

namespace {
QHash<QString, WindowOpener>& openers()
{
    static QHash<QString, WindowOpener> map;
    return map;
}
} // namespace

void registerWindow(const QString& actionName, WindowOpener opener)
{
    // Inserting under a name already present replaces the earlier opener.
    if (opener)
        openers().insert(actionName, std::move(opener));
    else
        openers().remove(actionName);
}

void unregisterWindow(const QString& actionName) { openers().remove(actionName); }

bool isWindowRegistered(const QString& actionName) { return openers().contains(actionName); }

bool openRegisteredWindow(const QString& actionName, QWidget* parent)
{
    // Copy: the opener may re-register windows while it runs.
    const WindowOpener opener = openers().value(actionName);
    if (!opener)
        return false;
    opener(parent);
    return true;
}

void clearWindowRegistry() { openers().clear(); }

#pragma once
// The main window's actions: caption, menu and enabling rule of each, as one
// table over the conditions
//   S technical staff, O device online, I device initialised,
//   H households on the device, J template with inventory, N network declaration.
#include <QString>
#include <QStringList>
#include <vector>

class TDataModule1;

namespace MainActions {

enum Cond : unsigned { S = 1u, O = 2u, I = 4u, H = 8u, J = 16u, N = 32u };

// Enabled when every condition of `all` holds and none of `none`.
struct Rule {
    unsigned all = 0;
    unsigned none = 0;
    bool allows(unsigned conditions) const { return (conditions & all) == all && (conditions & none) == 0; }
};

enum class Kind {
    Own,        // the main window does the work itself
    Registered, // opens (or, after a command, shows) another subsystem's window
};

struct ActionDef {
    QString name;    // objectName of the QAction
    QString caption;
    QString menu;    // top-level menu
    QString subMenu; // empty, or the sub-menu inside `menu`
    Rule rule;
    Kind kind = Kind::Registered;
    bool hiddenInMenu = false;
};

// Every action, in menu order.
const std::vector<ActionDef>& table();
const ActionDef* find(const QString& name);

// The conditions that hold now.
unsigned conditions(const TDataModule1& dm);

// The rule alone, without the registry (an action of kind Registered also needs an opener).
bool ruleAllows(const QString& name, unsigned conditions);

// What the user can do about a disabled action, for its tool tip and status tip; empty when the
// rule gives no reason worth telling (device state and rights show elsewhere).
QString disabledReason(const ActionDef& def, unsigned conditions);

// Top-level menus in their order.
const QStringList& menus();

} // namespace MainActions

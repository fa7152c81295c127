#pragma once
// Operators (t_user): the SQL behind the login, switch, password and operator windows.
#include <QString>
#include <QStringList>
#include <optional>

struct Operator {
    QString id;
    QString name;
    QString role;
};

namespace OperatorStore {
inline const QString kSupervisorRole = QStringLiteral("主管或业务经理");
inline const QString kCashierRole = QStringLiteral("收款员");

// "u_id u_name" entries of the login list, in table order.
QStringList loginEntries();
// Splits a list entry at blanks: number and the first word of the name.
std::pair<QString, QString> splitEntry(const QString& entry);
// The operator whose number and (trimmed) password match; nullopt otherwise.
std::optional<Operator> authenticate(const QString& id, const QString& password);
std::optional<Operator> find(const QString& id);
// Replaces the password in a transaction (throws DbError).
void setPassword(const QString& id, const QString& newPassword);
// Numbers compare as integers: "7" and "07" are one operator.
bool numberTaken(int number);
void add(const QString& id, const QString& name, const QString& password, const QString& role);
void rename(const QString& id, const QString& name);
void remove(const QString& id);
} // namespace OperatorStore

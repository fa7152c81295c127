/*
 * Runs the t_user queries behind the operator windows. fetch reads one row together with its
 * stored password hash, and find and authenticate build on it. Passwords are hashed and verified
 * through PasswordHash, always from trimmed text, so what is typed and what is checked agree. Each
 * write runs in its own Db::transaction.
 */
#include "app/login/operatorstore.h"

#include "core/db/database.h"
#include "core/db/passwordhash.h"

#include <QRegularExpression>

namespace {
Operator fromQuery(const QSqlQuery& q)
{
    // Maps u_id, u_name and qx; the password column is kept out of Operator.
    return Operator{q.value(QStringLiteral("u_id")).toString(), q.value(QStringLiteral("u_name")).toString(),
                    q.value(QStringLiteral("qx")).toString()};
}
} // namespace

namespace OperatorStore {

QStringList loginEntries()
{
    QStringList out;
    QSqlQuery q = Db::exec(QStringLiteral("select * from t_user"));
    while (q.next())
        out << q.value(QStringLiteral("u_id")).toString() + QLatin1Char(' ') + q.value(QStringLiteral("u_name")).toString();
    return out;
}

std::pair<QString, QString> splitEntry(const QString& entry)
{
    // Empty parts are skipped, and value() yields an empty string for missing ones. For example,
    // '07 张三' gives ('07', '张三'), '07' gives ('07', ''), and an empty entry gives two empty
    // strings.
    const QStringList parts = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {parts.value(0), parts.value(1)};
}

namespace {
// The operator's row and stored password hash.
std::optional<std::pair<Operator, QString>> fetch(const QString& id)
{
    QSqlQuery q = Db::exec(QStringLiteral("select * from t_user where u_id=:id"), {{QStringLiteral("id"), id}});
    // An unknown id gives nullopt; when there are duplicate ids, the first row returned is used.
    if (!q.next())
        return std::nullopt;
    return std::make_pair(fromQuery(q), q.value(QStringLiteral("u_password")).toString());
}
} // namespace

std::optional<Operator> find(const QString& id)
{
    const auto row = fetch(id);
    return row ? std::optional<Operator>(row->first) : std::nullopt;
}

std::optional<Operator> authenticate(const QString& id, const QString& password)
{
    const auto row = fetch(id);
    // An unknown number and a wrong password both give nullopt, so callers cannot tell them apart.
    if (!row || !PasswordHash::verify(row->second, password.trimmed()))
        return std::nullopt;
    return row->first;
}

void setPassword(const QString& id, const QString& newPassword)
{
    const QString hashed = PasswordHash::hash(newPassword.trimmed());
    Db::transaction([&] {
        Db::exec(QStringLiteral("update t_user set u_password=:password where u_id=:id"),
                 {{QStringLiteral("password"), hashed}, {QStringLiteral("id"), id}});
    });
}

bool numberTaken(int number)
{
    QSqlQuery q = Db::exec(QStringLiteral("select * from t_user where %1=:id ").arg(Dialect::toInt(QStringLiteral("u_id"))),
                           {{QStringLiteral("id"), number}});
    return q.next();
}

void add(const QString& id, const QString& name, const QString& password, const QString& role)
{
    const QString hashed = PasswordHash::hash(password.trimmed());
    Db::transaction([&] {
        Db::exec(QStringLiteral("insert into t_user(u_id,u_name,u_password,qx) values(:id,:name,:password,:qx)"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
                  {QStringLiteral("password"), hashed}, {QStringLiteral("qx"), role}});
    });
}

void rename(const QString& id, const QString& name)
{
    Db::transaction([&] {
        Db::exec(QStringLiteral("update t_user set u_name=:name where u_id=:id"),
                 {{QStringLiteral("name"), name}, {QStringLiteral("id"), id}});
    });
}

void remove(const QString& id)
{
    Db::transaction([&] {
        // Only the id is trimmed here; rename passes its id as given.
        Db::exec(QStringLiteral("delete from t_user where u_id=:name"), {{QStringLiteral("name"), id.trimmed()}});
    });
}

} // namespace OperatorStore

/*
 * Hashes and checks operator passwords in libsodium's crypto_pwhash string format, and converts
 * plaintext passwords found in t_user. Each libsodium use is preceded by ensureSodium.
 * upgradeStoredPasswords widens the column where the engine allows it, then rewrites the plaintext
 * rows in one transaction.
 */
#include "core/db/passwordhash.h"

#include "core/db/database.h"

#include <QSqlField>
#include <QSqlRecord>
#include <sodium.h>
#include <stdexcept>

namespace {
void ensureSodium()
{
    // Initialised once; a failed result is kept, so every later call throws again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium initialisation failed");
}
} // namespace

namespace PasswordHash {

QString hash(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The text carries the algorithm, its limits, the salt and the hash, so verify needs nothing
    // else.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool verify(const QString& stored, const QString& password)
{
    // Plaintext never matches here, so such rows must be upgraded first.
    if (!isHash(stored))
        return false;
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray p = password.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), p.constData(), static_cast<unsigned long long>(p.size())) == 0;
}

void upgradeStoredPasswords()
{
    // A hash needs 97 characters; older databases declare 10.
    const int length = Db::connection().record(QStringLiteral("t_user")).field(QStringLiteral("u_password")).length();
    // A length of zero or less means the driver reports none; SQLite cannot alter the type.
    if (Dialect::canAlterColumnType() && length > 0 && length < 128)
        Db::exec(Dialect::alterColumnType(QStringLiteral("t_user"), QStringLiteral("u_password"),
                                          QStringLiteral("varchar(128)")));
    QSqlQuery q = Db::exec(QStringLiteral("select u_id, u_password from t_user"));
    QList<QPair<QString, QString>> plain;
    // Plaintext rows are collected before any update, and hashed rows are skipped, so repeated
    // runs change nothing.
    while (q.next()) {
        const QString stored = q.value(1).toString();
        if (!isHash(stored))
            plain.append({q.value(0).toString(), stored});
    }
    if (plain.isEmpty())
        return;
    Db::transaction([&] {
        for (const auto& [id, password] : plain)
            Db::exec(QStringLiteral("update t_user set u_password=:password where u_id=:id"),
                     {{QStringLiteral("password"), hash(password.trimmed())}, {QStringLiteral("id"), id}});
    });
}

} // namespace PasswordHash

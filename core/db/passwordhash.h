#pragma once
// Operator passwords are stored as salted argon2id hashes (libsodium).
#include <QString>

namespace PasswordHash {
QString hash(const QString& password);
bool isHash(const QString& stored);
// True when password matches the stored value (a hash).
bool verify(const QString& stored, const QString& password);
// Widens t_user.u_password where the engine needs it and replaces every
// plain-text password by its hash. Idempotent.
void upgradeStoredPasswords();
} // namespace PasswordHash

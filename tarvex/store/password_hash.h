#pragma once

#include <QByteArray>
#include <QString>

// The database keeps a salted PBKDF2 hash of its password, never the password itself.
namespace PasswordHash {

constexpr int DefaultIterations = 20000;

QByteArray NewSalt();
// Hex of PBKDF2-HMAC-SHA256 over the UTF-8 password, 32 bytes; remembered per process for each salt.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations);

} // namespace PasswordHash

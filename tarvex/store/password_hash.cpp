/*
 * Makes random salts and turns a password into its hash text, keeping derived hashes in memory so
 * that the slow derivation is not repeated for the same input.
 */
#include "store/password_hash.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace PasswordHash {

QByteArray NewSalt()
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words; a length not divisible by 4 would leave
    // uninitialised bytes at the end.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return salt;
}

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    // Every database operation connects anew, so the derivation is done once per salt and password.
    static QHash<QByteArray, QByteArray> derived;
    // The password comes last: hex and digits hold no colon, so one in the password cannot make
    // two keys alike.
    const QByteArray key = salt.toHex() + ':' + QByteArray::number(iterations) + ':' + password.toUtf8();
    auto it = derived.constFind(key);
    if (it != derived.constEnd())
        return *it;
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                                iterations, 32)
                                .toHex();
    derived.insert(key, hash);
    return hash;
}

} // namespace PasswordHash

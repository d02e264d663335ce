#pragma once

#include "kalvo.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace kalvo {

// A QSQLITE connection of its own to one database file, removed again when it goes out of scope.
class ScopedConnection
{
public:
    // Read-only connections never create a missing file.
    enum class Mode { ReadOnly, ReadWrite };

    ScopedConnection(const QString &path, Mode mode);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
};

CDatabaseError engineError(const QSqlError &error);

// Runs one statement forward-only; throws CDatabaseError.
QSqlQuery runStatement(const QSqlDatabase &database, const QString &statement);

// Opens the database, checks the password and the file's integrity; throws CDatabaseError.
void verifyDatabase(const QSqlDatabase &database, const QString &password);

// Writes a compacted copy of the verified database into a file that must not exist yet; throws
// CDatabaseError and leaves no partial destination behind.
void compactInto(const QSqlDatabase &database, const QString &destinationPath);

} // namespace kalvo

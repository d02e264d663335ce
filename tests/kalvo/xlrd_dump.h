#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

// Every sheet of the .xls file as Debian's xlrd reads it (see xlrd_dump.py); xlrd's complaints about
// the file, or why it could not run, in warnings.
inline QJsonArray xlrdDump(const QString &path, QByteArray &warnings)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KALVO_XLRD_DUMP), path});
    if (!python.waitForFinished(60000)) {
        warnings = "xlrd did not finish";
        return {};
    }
    warnings = python.readAllStandardError();
    if (python.exitCode() != 0 && warnings.isEmpty())
        warnings = "xlrd failed";
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole files read and written by a test, outside the program's own file handling.
namespace FileBytes {

// Empty when the file cannot be read.
inline QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace FileBytes

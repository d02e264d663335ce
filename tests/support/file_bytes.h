#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

// Every file under a folder and its bytes, by path relative to the folder.
inline QMap<QString, QByteArray> FilesUnder(const QString& folder)
{
    const QDir top(QFileInfo(folder).absoluteFilePath());
    QMap<QString, QByteArray> files;
    QDirIterator it(top.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(top.relativeFilePath(path), Read(path));
    }
    return files;
}

} // namespace FileBytes

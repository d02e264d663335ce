#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// Puts at a path of the test's own folder what is no regular file: kind "link" (a symbolic link to
// linkTarget, a file of the same folder), "fifo" or "folder". Whatever was at the path goes first.
inline bool PutInsteadOfAFile(const QString& path, const QString& kind, const QString& linkTarget = {})
{
    QFile::remove(path);
    if (kind == QLatin1String("link"))
        return QFile::link(linkTarget, path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    return QDir().mkdir(path);
}

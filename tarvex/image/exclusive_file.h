#pragma once

#include <QFile>
#include <QString>

#include <memory>

class QLockFile;

// An existing file opened for reading and held exclusively until it is closed: a second holder, in this
// program or another, fails at once instead of waiting. The holder may replace the file as a whole (write
// a new file and rename it over the path) while it holds it.
class CExclusiveFile
{
public:
    enum class Result { Opened, Unreadable, Locked };

    CExclusiveFile();
    ~CExclusiveFile();
    CExclusiveFile(const CExclusiveFile&) = delete;
    CExclusiveFile& operator=(const CExclusiveFile&) = delete;

    Result Open(const QString& path);
    // Up to maxSize bytes from the start of the file.
    QByteArray Read(qint64 maxSize);
    // Replaces the held file by the content as a whole, still holding it: a crash or a full disk leaves
    // either the old file or the new one, never a mixture or a shortened file.
    bool Replace(const QByteArray& content);
    void Close();

    // Writes a file as a whole in the same all-or-nothing way, without holding it.
    static bool WriteWhole(const QString& path, const QByteArray& content);

private:
    bool Lock();

    QFile m_file;
    std::unique_ptr<QLockFile> m_lockBeside;
};

#pragma once

#include "base/held_file.h"

#include "regular_file.h"

#include <QByteArray>
#include <QString>

// An existing regular file opened for reading, or for reading and writing, and held exclusively until it
// is closed: a second holder, in this program or another, fails at once instead of waiting. A FIFO, a
// device or a folder at the path is refused without waiting for it, and so is a symbolic link when the
// file is to be written. The holder may replace the file as a whole while it holds it.
class CExclusiveFile
{
public:
    enum class Access { Read, ReadWrite };
    // NotAFile: the path names a link (for writing), a folder, a FIFO or a device; PathError says which.
    // Unusable: a file that does not grant the access asked for.
    enum class Result { Opened, Missing, NotAFile, Unusable, Locked };

    CExclusiveFile();
    ~CExclusiveFile();
    CExclusiveFile(const CExclusiveFile&) = delete;
    CExclusiveFile& operator=(const CExclusiveFile&) = delete;

    Result Open(const QString& path, Access access);
    // What stood at the path when the last open found no file there.
    kalvo::FileError PathError() const { return m_pathError; }
    // Up to maxSize bytes from the start of the file.
    QByteArray Read(qint64 maxSize);
    // Replaces the held file by the content as a whole, still holding it: a new file written beside it,
    // given the file's owner and mode, is renamed over it, so a crash or a full disk leaves either the old
    // file or the new one. Where the folder takes no new file, or the new one could not be given the
    // owner, a file held for writing is written in place instead. Nothing is written once something
    // other than a regular file stands at the path.
    bool Replace(const QByteArray& content);
    void Close();

    // Writes a file as a whole in the same all-or-nothing way, without holding it; only where nothing or
    // a regular file stands at the path.
    static kalvo::FileError WriteWhole(const QString& path, const QByteArray& content);

private:
    bool ReplaceAtomically(const QByteArray& content);
    bool WriteInPlace(const QByteArray& content);

    CHeldFile m_held;
    kalvo::FileError m_pathError = kalvo::FileError::None;
};

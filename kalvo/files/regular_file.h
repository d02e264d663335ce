#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace kalvo {

// Why a file could not be read or replaced. A path that names a symbolic link, a folder, a FIFO or a
// device is refused at once: nothing waits on a FIFO, acts on a device or writes through a link.
enum class FileError {
    None,
    Missing,
    Link,        // replacing: the path is a symbolic link (its target is never written)
    Folder,
    NotRegular,  // a FIFO, a device or a socket (reading: also a link to one)
    TooLarge,    // reading: larger than the file's kind can be
    ReadFailed,
    WriteFailed, // the folder takes no new file, the disk is full, or the rename failed
};

// The English words of an error, with the path, for Kalvo's own messages and its tools.
QString fileErrorText(FileError error, const QString &path);

// What stands at the path itself, a link not followed.
enum class PathKind { Missing, Regular, Link, Folder, Other };
PathKind pathKind(const QString &path);

// Reads the whole file when the path names a regular file (a link is followed only to one) of at most
// maxSize bytes. It is opened without waiting, and checked again once open.
FileError readRegularFile(const QString &path, qint64 maxSize, QByteArray &content);

// Whether a file may be written at the path: nothing there, or a regular file that is not a link.
FileError checkReplaceable(const QString &path);

// A new file written beside the path and renamed over it only when complete, so the path holds the old
// file or the new one, never a part: after a crash, a full disk or a failed write the old one stays. The
// new file gets the mode of the one it replaces. Destroyed without commit, the new file is removed.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Checks the path and creates the new file beside it, open for writing.
    FileError open();
    // The new file, for writers that write through a QIODevice.
    QFile &file();
    // Its path, for writers that write to a path of their own (they must have closed it before commit).
    QString temporaryPath() const;
    // Flushes and syncs the new file, checks the path again and renames the new file over it.
    FileError commit();
    // The same for a file that must not replace anything: renamed into place only while nothing stands
    // at the path (FileError::WriteFailed otherwise, and the new file is removed).
    FileError commitNew();
    // Removes the new file; the path keeps what it held.
    void discard();

    const QString &path() const { return m_path; }

private:
    bool syncNewFile();

    QString m_path;
    QString m_temporaryPath;
    QFile m_file;
    bool m_open = false;
};

// Replaces the file at the path by the content as a whole (ReplacingFile).
FileError replaceRegularFile(const QString &path, const QByteArray &content);

// Renames the regular file at from over the path (which must be replaceable, as for ReplacingFile) and
// syncs the folder, for writers that prepare several new files before any of them takes its place.
FileError moveOver(const QString &from, const QString &path);

// Removes files a ReplacingFile of this path left behind when its program was killed.
void removeStaleReplacements(const QString &path);

} // namespace kalvo

#pragma once

#include <QFile>
#include <QString>

#include <memory>

// What holding a file exclusively needs of the platform: opening only a regular file, without waiting on
// a FIFO or acting on a device; an advisory lock taken without waiting; and the file's identity, owner
// and mode across a replacement. held_file_posix.cpp locks the open file itself (flock);
// held_file_windows.cpp uses a lock file beside it.
class CHeldFile
{
public:
    enum class OpenResult { Opened, Missing, Unusable };

    CHeldFile();
    ~CHeldFile();
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

    // Unusable: the path names something that is not a regular file, or one that does not grant the mode.
    // Opened for writing, a symbolic link at the path is unusable too: its target is not this file's to
    // change.
    OpenResult Open(const QString& path, QIODevice::OpenMode mode);
    // Takes the lock without waiting; false while another holder, in this program or another, has it.
    bool TryLock();
    // Whether the path still names the open file, and not a file put there since it was opened.
    bool IsAtPath() const;
    // Gives a new file written beside the open one its owner and mode.
    bool GiveOwnerAndMode(QFileDevice& replacement) const;
    // Closes the open file where an open file cannot be renamed over; the lock stays until Close.
    void LetGoBeforeRename();
    bool SyncToDisk();
    void Close();

    QFile& File() { return m_file; }
    const QString& Path() const { return m_path; }

private:
    struct Lock;

    QString m_path;
    QFile m_file;
    std::unique_ptr<Lock> m_lock;
};

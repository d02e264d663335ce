#include "base/held_file.h"

#include <QFileInfo>
#include <QLockFile>

// Without flock the lock is a lock file beside the file; it is stale only when its process has gone, since
// a transfer may hold the image for minutes.
struct CHeldFile::Lock
{
    explicit Lock(const QString& path) : file(path + QStringLiteral(".lock")) { file.setStaleLockTime(0); }

    QLockFile file;
};

CHeldFile::CHeldFile() = default;

CHeldFile::~CHeldFile() = default;

CHeldFile::OpenResult CHeldFile::Open(const QString& path, QIODevice::OpenMode mode)
{
    Close();
    m_path = path;
    const QFileInfo info(path);
    if (!info.exists())
        return OpenResult::Missing;
    if (!info.isFile() || (mode & QIODevice::WriteOnly && info.isSymLink()))
        return OpenResult::Unusable;
    m_file.setFileName(path);
    return m_file.open(mode | QIODevice::ExistingOnly) ? OpenResult::Opened : OpenResult::Unusable;
}

bool CHeldFile::TryLock()
{
    m_lock = std::make_unique<Lock>(m_path);
    return m_lock->file.tryLock(0);
}

bool CHeldFile::IsAtPath() const
{
    // An open file cannot be renamed over or removed here.
    return m_file.isOpen();
}

bool CHeldFile::GiveOwnerAndMode(QFileDevice&) const
{
    // The new file is made with the permissions of the one it replaces.
    return true;
}

void CHeldFile::LetGoBeforeRename()
{
    // An open file cannot be renamed over here; the lock file beside it keeps other holders out meanwhile.
    m_file.close();
}

bool CHeldFile::SyncToDisk()
{
    return m_file.flush();
}

void CHeldFile::Close()
{
    m_file.close();
    m_lock.reset();
}

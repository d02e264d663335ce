#include "base/held_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The lock belongs to the open file and goes with it, also when the program ends abnormally.
struct CHeldFile::Lock
{};

CHeldFile::CHeldFile() = default;

CHeldFile::~CHeldFile() = default;

CHeldFile::OpenResult CHeldFile::Open(const QString& path, QIODevice::OpenMode mode)
{
    Close();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Unusable;
    // Only a regular file is opened: opening a FIFO waits for a writer, and a device may act on being
    // opened. Opening without waiting covers one put at the path after this look.
    if (!S_ISREG(status.st_mode))
        return OpenResult::Unusable;
    const bool writing = mode & QIODevice::WriteOnly;
    const int openFlags = (writing ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int handle = ::open(name.constData(), openFlags);
    if (handle < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Unusable;
    const int flags = ::fcntl(handle, F_GETFL);
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !m_file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return OpenResult::Unusable;
    }
    return OpenResult::Opened;
}

bool CHeldFile::TryLock()
{
    if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0)
        return false;
    m_lock = std::make_unique<Lock>();
    return true;
}

bool CHeldFile::IsAtPath() const
{
    struct stat held {};
    struct stat current {};
    return ::fstat(m_file.handle(), &held) == 0 && ::stat(QFile::encodeName(m_path).constData(), &current) == 0
           && held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

bool CHeldFile::GiveOwnerAndMode(QFileDevice& replacement) const
{
    struct stat held {};
    struct stat made {};
    if (::fstat(m_file.handle(), &held) != 0 || ::fstat(replacement.handle(), &made) != 0)
        return false;
    // The owner first: a change of owner clears the set-id bits of the mode.
    const bool sameOwner = held.st_uid == made.st_uid && held.st_gid == made.st_gid;
    return (sameOwner || ::fchown(replacement.handle(), held.st_uid, held.st_gid) == 0)
           && ::fchmod(replacement.handle(), held.st_mode & 07777) == 0;
}

void CHeldFile::LetGoBeforeRename()
{
    // A file renamed over here stays open and locked under its old name until it is closed.
}

bool CHeldFile::SyncToDisk()
{
    return ::fsync(m_file.handle()) == 0;
}

void CHeldFile::Close()
{
    m_file.close();
    m_lock.reset();
}

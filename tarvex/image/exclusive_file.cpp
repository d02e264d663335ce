#include "image/exclusive_file.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// How often an open is retried when the file was replaced between opening and locking it.
constexpr int ReplacedRetries = 3;

QIODevice::OpenMode ModeOf(CExclusiveFile::Access access)
{
    return access == CExclusiveFile::Access::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
}

bool SyncToDisk(const QFile& file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

CExclusiveFile::CExclusiveFile() = default;

CExclusiveFile::~CExclusiveFile()
{
    Close();
}

CExclusiveFile::Result CExclusiveFile::Open(const QString& path, Access access)
{
    Close();
    m_path = path;
    for (int attempt = 0; attempt < ReplacedRetries; ++attempt) {
        const Result result = OpenOnce(access);
        if (result != Result::Opened)
            return result;
        if (!Lock()) {
            Close();
            return Result::Locked;
        }
        // The previous holder may have renamed a new file over the path after this open: then the lock
        // is on the old file, and the new one must be opened and locked instead.
        if (IsAtPath())
            return Result::Opened;
        Close();
    }
    return Result::Locked;
}

#ifdef Q_OS_UNIX
CExclusiveFile::Result CExclusiveFile::OpenOnce(Access access)
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? Result::Missing : Result::Unusable;
    // Only a regular file is opened: opening a FIFO waits for a writer, and a device may act on being
    // opened. Opening without waiting covers one put at the path after this look.
    if (!S_ISREG(status.st_mode))
        return Result::Unusable;
    const int openFlags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int handle = ::open(name.constData(), openFlags);
    if (handle < 0)
        return errno == ENOENT ? Result::Missing : Result::Unusable;
    const int flags = ::fcntl(handle, F_GETFL);
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !m_file.open(handle, ModeOf(access), QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return Result::Unusable;
    }
    return Result::Opened;
}

bool CExclusiveFile::IsAtPath() const
{
    struct stat held {};
    struct stat current {};
    return ::fstat(m_file.handle(), &held) == 0 && ::stat(QFile::encodeName(m_path).constData(), &current) == 0
           && held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}
#else
CExclusiveFile::Result CExclusiveFile::OpenOnce(Access access)
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return Result::Missing;
    if (!info.isFile())
        return Result::Unusable;
    m_file.setFileName(m_path);
    return m_file.open(ModeOf(access) | QIODevice::ExistingOnly) ? Result::Opened : Result::Unusable;
}

bool CExclusiveFile::IsAtPath() const
{
    // An open file cannot be renamed over or removed here.
    return m_file.isOpen();
}
#endif

QByteArray CExclusiveFile::Read(qint64 maxSize)
{
    m_file.seek(0);
    return m_file.read(maxSize);
}

bool CExclusiveFile::Replace(const QByteArray& content)
{
    return ReplaceAtomically(content) || WriteInPlace(content);
}

bool CExclusiveFile::ReplaceAtomically(const QByteArray& content)
{
    QSaveFile replacement(m_path);
    if (!replacement.open(QIODevice::WriteOnly) || !KeepOwnerAndMode(replacement)
        || replacement.write(content) != content.size())
        return false;
#ifndef Q_OS_UNIX
    // An open file cannot be renamed over here; the lock file beside it keeps other holders out meanwhile.
    m_file.close();
#endif
    return replacement.commit();
}

#ifdef Q_OS_UNIX
bool CExclusiveFile::KeepOwnerAndMode(QSaveFile& replacement) const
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
#else
bool CExclusiveFile::KeepOwnerAndMode(QSaveFile&) const
{
    // QSaveFile gives the new file the permissions of the one it replaces.
    return true;
}
#endif

bool CExclusiveFile::WriteInPlace(const QByteArray& content)
{
    // Not all-or-nothing, but the only way left to store the content. A file put at the path since it was
    // opened is not the one held, and writing the held one would store nothing anyone reads.
    if (!m_file.isWritable() || !IsAtPath())
        return false;
    return m_file.seek(0) && m_file.write(content) == content.size() && m_file.flush()
           && m_file.resize(content.size()) && SyncToDisk(m_file);
}

bool CExclusiveFile::WriteWhole(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

void CExclusiveFile::Close()
{
    m_file.close();
    m_lockBeside.reset();
}

#ifdef Q_OS_UNIX
bool CExclusiveFile::Lock()
{
    // The lock belongs to the open file and goes with it, also when the program ends abnormally.
    return ::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0;
}
#else
bool CExclusiveFile::Lock()
{
    // Without flock the lock is a lock file beside the image; it is stale only when its process has gone,
    // since a transfer may hold the image for minutes.
    m_lockBeside = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    m_lockBeside->setStaleLockTime(0);
    return m_lockBeside->tryLock(0);
}
#endif

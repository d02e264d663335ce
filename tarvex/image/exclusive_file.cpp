#include "image/exclusive_file.h"

#include <QLockFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <sys/stat.h>
#endif

namespace {

// How often an open is retried when the file was replaced between opening and locking it.
constexpr int ReplacedRetries = 3;

} // namespace

CExclusiveFile::CExclusiveFile() = default;

CExclusiveFile::~CExclusiveFile()
{
    Close();
}

CExclusiveFile::Result CExclusiveFile::Open(const QString& path)
{
    Close();
    for (int attempt = 0; attempt < ReplacedRetries; ++attempt) {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return Result::Unreadable;
        if (!Lock()) {
            Close();
            return Result::Locked;
        }
#ifdef Q_OS_UNIX
        // The previous holder may have renamed a new file over the path after this open: then the lock
        // is on the old file, and the new one must be opened and locked instead.
        struct stat opened {};
        struct stat current {};
        if (::fstat(m_file.handle(), &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &current) == 0
            && opened.st_dev == current.st_dev && opened.st_ino == current.st_ino)
            return Result::Opened;
        Close();
#else
        return Result::Opened;
#endif
    }
    return Result::Locked;
}

QByteArray CExclusiveFile::Read(qint64 maxSize)
{
    m_file.seek(0);
    return m_file.read(maxSize);
}

bool CExclusiveFile::Replace(const QByteArray& content)
{
#ifndef Q_OS_UNIX
    // An open file cannot be renamed over here; the lock file beside it keeps other holders out meanwhile.
    m_file.close();
#endif
    return WriteWhole(m_file.fileName(), content);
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
    m_lockBeside = std::make_unique<QLockFile>(m_file.fileName() + QStringLiteral(".lock"));
    m_lockBeside->setStaleLockTime(0);
    return m_lockBeside->tryLock(0);
}
#endif

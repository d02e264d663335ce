#include "image/exclusive_file.h"

#include <QFileInfo>

namespace {

// How often an open is retried when the file was replaced between opening and locking it.
constexpr int ReplacedRetries = 3;

QIODevice::OpenMode ModeOf(CExclusiveFile::Access access)
{
    return access == CExclusiveFile::Access::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
}

CExclusiveFile::Result ResultOf(CHeldFile::OpenResult result)
{
    switch (result) {
    case CHeldFile::OpenResult::Opened:
        return CExclusiveFile::Result::Opened;
    case CHeldFile::OpenResult::Missing:
        return CExclusiveFile::Result::Missing;
    case CHeldFile::OpenResult::Unusable:
        break;
    }
    return CExclusiveFile::Result::Unusable;
}

// What stands at the path that is no file to open. Reading follows a link, but only to a regular file.
kalvo::FileError PathProblem(const QString& path, CExclusiveFile::Access access)
{
    if (access == CExclusiveFile::Access::Read && kalvo::pathKind(path) == kalvo::PathKind::Link) {
        const QString target = QFileInfo(path).canonicalFilePath();
        return target.isEmpty() ? kalvo::FileError::None : kalvo::checkReplaceable(target);
    }
    return kalvo::checkReplaceable(path);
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
    m_pathError = PathProblem(path, access);
    if (m_pathError != kalvo::FileError::None)
        return Result::NotAFile;
    for (int attempt = 0; attempt < ReplacedRetries; ++attempt) {
        const Result result = ResultOf(m_held.Open(path, ModeOf(access)));
        if (result != Result::Opened)
            return result;
        if (!m_held.TryLock()) {
            Close();
            return Result::Locked;
        }
        // The previous holder may have renamed a new file over the path after this open: then the lock
        // is on the old file, and the new one must be opened and locked instead.
        if (m_held.IsAtPath())
            return Result::Opened;
        Close();
    }
    return Result::Locked;
}

QByteArray CExclusiveFile::Read(qint64 maxSize)
{
    m_held.File().seek(0);
    return m_held.File().read(maxSize);
}

bool CExclusiveFile::Replace(const QByteArray& content)
{
    if (kalvo::checkReplaceable(m_held.Path()) != kalvo::FileError::None)
        return false;
    return ReplaceAtomically(content) || WriteInPlace(content);
}

bool CExclusiveFile::ReplaceAtomically(const QByteArray& content)
{
    kalvo::removeStaleReplacements(m_held.Path());
    kalvo::ReplacingFile replacement(m_held.Path());
    if (replacement.open() != kalvo::FileError::None || !m_held.GiveOwnerAndMode(replacement.file())
        || replacement.file().write(content) != content.size())
        return false;
    m_held.LetGoBeforeRename();
    return replacement.commit() == kalvo::FileError::None;
}

bool CExclusiveFile::WriteInPlace(const QByteArray& content)
{
    // Not all-or-nothing, but the only way left to store the content. A file put at the path since it was
    // opened is not the one held, and writing the held one would store nothing anyone reads.
    QFile& file = m_held.File();
    if (!file.isWritable() || !m_held.IsAtPath())
        return false;
    return file.seek(0) && file.write(content) == content.size() && file.flush() && file.resize(content.size())
           && m_held.SyncToDisk();
}

kalvo::FileError CExclusiveFile::WriteWhole(const QString& path, const QByteArray& content)
{
    kalvo::removeStaleReplacements(path);
    return kalvo::replaceRegularFile(path, content);
}

void CExclusiveFile::Close()
{
    m_held.Close();
}

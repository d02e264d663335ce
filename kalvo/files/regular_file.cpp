/*
 * Reads regular files whole within a size limit, and replaces files by writing a new one in the
 * same folder and renaming it over the path. A ReplacingFile goes through open, the writing, then
 * commit or commitNew; m_open is true while a new file exists that has still to be renamed or
 * removed, and discard and the destructor go by it. Outside Windows the content is synced before
 * the rename and the folder after it, so a crash does not leave the name on content that never
 * reached the disk.
 */
#include "regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace kalvo {

namespace {

#ifdef Q_OS_WIN
constexpr int NoFollow = 0;
constexpr int NoWait = 0;
int syncHandle(int) { return 0; }
#else
// With O_NOFOLLOW an open fails when the last part of the path is a symbolic link.
constexpr int NoFollow = O_NOFOLLOW;
// Opening a FIFO for reading would otherwise block until a writer comes, and opening a terminal
// could make it the controlling terminal of the process.
constexpr int NoWait = O_NONBLOCK | O_NOCTTY;
int syncHandle(int handle) { return ::fsync(handle); }
#endif

#ifndef O_CLOEXEC
// A flag the platform lacks becomes 0, so the open calls can combine the same flags everywhere.
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
// Where the flag exists, it keeps line ends from being translated, so sizes and bytes match the
// file.
#define O_BINARY 0
#endif

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

FileError errorOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return FileError::None;
    return S_ISDIR(mode) ? FileError::Folder : FileError::NotRegular;
}

// The replacements of a path: ".NAME.new-PID-NUMBER" beside it.
QString replacementPrefix(const QString &path)
{
    const QFileInfo info(path);
    return QLatin1Char('.') + info.fileName() + QLatin1String(".new-");
}

// The folder is that of the path itself, which keeps the later rename within one folder. The
// process number tells removeStaleReplacements who wrote the file; the random number keeps several
// replacements by one process apart.
QString replacementPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(replacementPrefix(path) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                               + QString::number(QRandomGenerator::global()->generate()));
}

// Whether the program that made a replacement may still be writing it.
bool processIsAlive(qint64 pid)
{
    // A name without a number parses as 0, and kill takes 0 and negative numbers as process
    // groups, so neither may reach it.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    // Windows keeps a file open for writing from being removed, so a live writer's file stays anyway.
    return false;
#else
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but
    // belongs to another user, so it counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// A rename is an entry in the folder, which needs a sync of its own to last through a crash. There
// is no result to check: the rename has already taken place by then.
void syncFolderOf(const QString &path)
{
#ifndef Q_OS_WIN
    const int handle = ::open(nativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

QString fileErrorText(FileError error, const QString &path)
{
    switch (error) {
    case FileError::None:
        return {};
    case FileError::Missing:
        return QStringLiteral("%1: no such file").arg(path);
    case FileError::Link:
        return QStringLiteral("%1: is a symbolic link, not written through").arg(path);
    case FileError::Folder:
        return QStringLiteral("%1: is a folder").arg(path);
    case FileError::NotRegular:
        return QStringLiteral("%1: is not a regular file").arg(path);
    case FileError::TooLarge:
        return QStringLiteral("%1: is too large").arg(path);
    case FileError::ReadFailed:
        return QStringLiteral("%1: could not be read").arg(path);
    case FileError::WriteFailed:
        break;
    }
    return QStringLiteral("%1: could not be written").arg(path);
}

PathKind pathKind(const QString &path)
{
    std::error_code failure;
    // symlink_status looks at the link itself, where status would report its target and hide the
    // link from checkReplaceable.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(nativeName(path).toStdString()), failure);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
        return PathKind::Missing;
    case std::filesystem::file_type::regular:
        return PathKind::Regular;
    case std::filesystem::file_type::symlink:
        return PathKind::Link;
    case std::filesystem::file_type::directory:
        return PathKind::Folder;
    default:
        break;
    }
    // A look that fails for another reason, such as a folder that may not be searched, ends as
    // Other, so checkReplaceable refuses the path instead of taking it as free.
    return failure && failure == std::errc::no_such_file_or_directory ? PathKind::Missing : PathKind::Other;
}

// Only FileError::None makes content valid: a refusal before the read leaves it empty, but a
// failed read or a file that grew past the limit can leave bytes in it.
FileError readRegularFile(const QString &path, qint64 maxSize, QByteArray &content)
{
    content.clear();
    const QByteArray name = nativeName(path);
    struct stat status {};
    // This look comes before the open so that a FIFO or device already at the path is not opened
    // at all.
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? FileError::Missing : FileError::ReadFailed;
    if (const FileError kind = errorOfMode(status.st_mode); kind != FileError::None)
        return kind;
    const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_BINARY | NoWait);
    if (handle < 0)
        return errno == ENOENT ? FileError::Missing : FileError::ReadFailed;
    QFile file;
    // Something else may have been put at the path between the look and the open.
    if (::fstat(handle, &status) != 0 || errorOfMode(status.st_mode) != FileError::None
        || !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // The handle still has to be closed here, since QFile takes it over only when its open
        // succeeds. If fstat failed, status still describes the regular file seen first, which
        // gives ReadFailed.
        const FileError kind = errorOfMode(status.st_mode);
        ::close(handle);
        return kind == FileError::None ? FileError::ReadFailed : kind;
    }
    if (status.st_size > maxSize)
        return FileError::TooLarge;
    // A file that grows while it is read is read no further than its limit allows.
    content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return FileError::ReadFailed;
    // The one byte asked for beyond the limit tells the cases apart: with a limit of 100, 100
    // bytes are a whole file and 101 are too many.
    return content.size() > maxSize ? FileError::TooLarge : FileError::None;
}

FileError checkReplaceable(const QString &path)
{
    switch (pathKind(path)) {
    case PathKind::Missing:
    case PathKind::Regular:
        return FileError::None;
    case PathKind::Link:
        return FileError::Link;
    case PathKind::Folder:
        return FileError::Folder;
    case PathKind::Other:
        break;
    }
    return FileError::NotRegular;
}

ReplacingFile::ReplacingFile(const QString &path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

FileError ReplacingFile::open()
{
    // A second open drops the new file of the first, which would otherwise stay behind under a
    // path no longer remembered.
    discard();
    if (const FileError refused = checkReplaceable(m_path); refused != FileError::None)
        return refused;
    const QString temporary = replacementPath(m_path);
    // O_CREAT with O_EXCL fails if the name is taken, so the file written to is one made here.
    const int handle = ::open(nativeName(temporary).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_BINARY | NoFollow, 0666);
    if (handle < 0)
        return FileError::WriteFailed;
#ifndef Q_OS_WIN
    // The new file takes the place of the old one, so it takes its mode too.
    struct stat old {};
    // Nothing at the path makes stat fail, and the new file keeps the mode it was created with.
    // The mask drops the file type: 0100640 becomes 0640.
    if (::stat(nativeName(m_path).constData(), &old) == 0)
        ::fchmod(handle, old.st_mode & 07777);
#endif
    m_temporaryPath = temporary;
    if (!m_file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        // discard would do nothing here, as m_open is still false, so the file is removed
        // directly.
        QFile::remove(temporary);
        return FileError::WriteFailed;
    }
    m_open = true;
    return FileError::None;
}

QFile &ReplacingFile::file()
{
    return m_file;
}

QString ReplacingFile::temporaryPath() const
{
    return m_temporaryPath;
}

// Flushes and syncs what was written, through this file or by path; on failure the new file is gone.
bool ReplacingFile::syncNewFile()
{
    if (!m_open)
        return false;
    // The flush comes first, because fsync knows nothing of bytes still in QFile's buffer, and
    // both come before close, which gives up the handle.
    const bool written = m_file.flush() && syncHandle(m_file.handle()) == 0 && m_file.error() == QFileDevice::NoError;
    m_file.close();
    if (!written) {
        discard();
        return false;
    }
    // A writer that wrote to the path by itself has synced nothing of ours: sync what it left.
    const int handle = ::open(nativeName(temporaryPath()).constData(), O_RDONLY | O_CLOEXEC | O_BINARY | NoFollow);
    const bool synced = handle >= 0 && syncHandle(handle) == 0;
    if (handle >= 0)
        ::close(handle);
    if (!synced)
        discard();
    // On success m_open stays true, so the commit that follows can still discard the new file if
    // its check or rename fails.
    return synced;
}

FileError ReplacingFile::commit()
{
    if (!syncNewFile())
        return FileError::WriteFailed;
    // The path may have changed since open, while the content was being written.
    if (const FileError refused = checkReplaceable(m_path); refused != FileError::None) {
        discard();
        return refused;
    }
    std::error_code failure;
    // Unlike QFile::rename, this replaces an existing file, with no moment in which the path is
    // empty on POSIX systems.
    std::filesystem::rename(std::filesystem::path(nativeName(temporaryPath()).toStdString()),
                            std::filesystem::path(nativeName(m_path).toStdString()), failure);
    if (failure) {
        discard();
        return FileError::WriteFailed;
    }
    // The new file now has its final name; clearing the flag keeps the destructor from treating it
    // as one to remove.
    m_open = false;
    syncFolderOf(m_path);
    return FileError::None;
}

FileError ReplacingFile::commitNew()
{
    if (!syncNewFile())
        return FileError::WriteFailed;
    // QFile::rename never renames over an existing file.
    if (pathKind(m_path) != PathKind::Missing || !QFile::rename(temporaryPath(), m_path)) {
        discard();
        return FileError::WriteFailed;
    }
    m_open = false;
    syncFolderOf(m_path);
    return FileError::None;
}

void ReplacingFile::discard()
{
    if (!m_open)
        return;
    m_file.close();
    QFile::remove(m_temporaryPath);
    m_open = false;
}

FileError replaceRegularFile(const QString &path, const QByteArray &content)
{
    ReplacingFile file(path);
    if (const FileError refused = file.open(); refused != FileError::None)
        return refused;
    // Bytes may still be buffered when write returns, so a full disk can also show first in
    // commit. Empty content passes, 0 being equal to 0, and gives an empty file.
    if (file.file().write(content) != content.size()) {
        file.discard();
        return FileError::WriteFailed;
    }
    return file.commit();
}

// Only the folder is synced here, not the content of the file at from, which its writer must have
// closed and synced before.
FileError moveOver(const QString &from, const QString &path)
{
    if (pathKind(from) != PathKind::Regular)
        return FileError::NotRegular;
    if (const FileError refused = checkReplaceable(path); refused != FileError::None)
        return refused;
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(nativeName(from).toStdString()),
                            std::filesystem::path(nativeName(path).toStdString()), failure);
    if (failure)
        return FileError::WriteFailed;
    syncFolderOf(path);
    return FileError::None;
}

void removeStaleReplacements(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = replacementPrefix(path);
    // The names start with a dot, so they are listed only with QDir::Hidden.
    const QStringList names = info.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // For "a.ini" the prefix is ".a.ini.new-"; of ".a.ini.new-4711-99" the rest is "4711-99",
        // which gives process 4711.
        const qint64 writer = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        if (!processIsAlive(writer))
            QFile::remove(info.dir().filePath(name));
    }
}

} // namespace kalvo

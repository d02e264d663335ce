/*
 * Opens a log file for appending under an exclusive hold and, on request, empties it.
 * openExclusive takes the hold, through the share mode on Windows and through flock elsewhere.
 * openLogFile truncates after that, so a file another writer holds is refused before its content
 * is touched.
 */
#include "log_file.h"

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <sys/file.h>
#endif

namespace kalvo {

namespace {

#if defined(Q_OS_WIN)
bool openExclusive(QFile &file, const QString &path)
{
    // Share mode 0 makes other opens of the file fail while this handle lives; OPEN_ALWAYS creates
    // a missing file and keeps the content of an existing one.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                                      0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return false;
    }
    if (file.open(descriptor, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return true;
    // The descriptor owns the handle by now, so closing it releases both; CloseHandle is right
    // only while the conversion has not succeeded.
    _close(descriptor);
    return false;
}
#else
// Other writers are kept out by an advisory lock; only a lock held elsewhere counts as a failure.
bool openExclusive(QFile &file, const QString &path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (flock(file.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        file.close();
        return false;
    }
    return true;
}
#endif

} // namespace

bool openLogFile(QFile &file, const QString &path, LogFileStart start)
{
    if (!openExclusive(file, path))
        return false;
    if (start == LogFileStart::Empty)
        file.resize(0);
    return true;
}

} // namespace kalvo

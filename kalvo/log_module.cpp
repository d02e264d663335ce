/*
 * Keeps one process-wide log that writes time-stamped lines into a ring of numbered files.
 * InitLogModule reads the settings, opens the file that CurFile names and switches the module on.
 * PushLogMsg appends a line and moves to the next number once the file is full. CloseLogModule
 * stores the number reached, so the next run continues there. They share one LogState, whose on
 * flag is set after the file is open and guards the use of the file pointer.
 */
#include "kalvo.h"

#include "ini_document.h"
#include "log_file.h"
#include "log_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

constexpr QByteArrayView LogSection = "KyLogConf";
// FileName and DirName are cut to this many characters without a message.
constexpr qsizetype SettingTextLength = 31;

// The log settings of this run and the file lines go to.
struct LogState
{
    bool on = false;
    QString settingsPath;
    int level = 0;
    int fileSize = 0;
    int fileNum = 0;
    int curFile = 1;
    QString fileName;
    QString dirName;
    std::unique_ptr<QFile> file;
};

LogState &state()
{
    static LogState log;
    return log;
}

void readSettings(LogState &log)
{
    const kalvo::IniDocument settings = kalvo::IniDocument::load(log.settingsPath);
    log.level = settings.intValue(LogSection, "Level", 0);
    log.fileSize = settings.intValue(LogSection, "FileSize", 0);
    log.fileNum = settings.intValue(LogSection, "FileNum", 0);
    log.curFile = settings.intValue(LogSection, "CurFile", 1);
    const QString fallback = QStringLiteral("abc");
    log.fileName = settings.textValue(LogSection, "FileName", fallback).left(SettingTextLength);
    log.dirName = settings.textValue(LogSection, "DirName", fallback).left(SettingTextLength);
}

QString logFilePath(const LogState &log, int number)
{
    const QString name = log.fileName + QString::number(number) + QStringLiteral(".log");
    return QDir::toNativeSeparators(QDir(kalvo::localFilePath(log.dirName)).filePath(name));
}

bool openCurrentFile(LogState &log, kalvo::LogFileStart start)
{
    log.file = std::make_unique<QFile>();
    if (kalvo::openLogFile(*log.file, logFilePath(log, log.curFile), start))
        return true;
    log.file.reset();
    return false;
}

// With FileNum 3 the numbers run 1, 2, 3, 1; with FileNum 0 or 1 the next number is 1 whatever the
// current one is.
int nextFileNumber(const LogState &log)
{
    return log.curFile < log.fileNum ? log.curFile + 1 : 1;
}

bool isFull(const LogState &log)
{
    // FileSize is compared as unsigned: -1 counts as 4294967295 bytes, while 0 makes every file
    // full, so each line moves the ring on.
    return quint64(log.file->size()) >= quint64(quint32(log.fileSize));
}

// A ring of one file would be emptied right after the line that filled it, losing that line; such a
// file is emptied just before the next line instead.
bool ringIsThisFileOnly(const LogState &log)
{
    return nextFileNumber(log) == log.curFile;
}

void startNextFile(LogState &log)
{
    // The old file is released before the number moves on. When the next file cannot be opened the
    // module closes, and the number that failed is the one stored as CurFile.
    log.file.reset();
    log.curFile = nextFileNumber(log);
    if (!openCurrentFile(log, kalvo::LogFileStart::Empty))
        CloseLogModule();
}

} // namespace

int InitLogModule(const QString &settingsPath)
{
    // A run still on must store its ring position in its own settings file before settingsPath is
    // overwritten.
    CloseLogModule();
    LogState &log = state();
    log.settingsPath = settingsPath;
    if (kalvo::IniDocument::load(settingsPath).intValue(LogSection, "UseKyLog", 0) == 0)
        return 0;
    readSettings(log);
    const QString directory = kalvo::localFilePath(log.dirName);
    // mkdir creates just the last directory level; with a missing parent the open below fails and
    // the result is 0.
    if (!QFileInfo::exists(directory))
        QDir().mkdir(directory);
    if (!openCurrentFile(log, kalvo::LogFileStart::Continue))
        return 0;
    // PushLogMsg drops lines while the flag is off, so it has to be set before the opening lines.
    log.on = true;
    for (int i = 0; i < 4; ++i)
        PushLogMsg(QStringLiteral(" "), 1);
    PushLogMsg(QStringLiteral("   --------InitLogModule-------"), 1);
    // The opening lines may themselves fill the file, and a failed move to the next one switches
    // the module off again.
    return log.on ? 1 : 0;
}

void PushLogMsg(QString message, int level)
{
    LogState &log = state();
    if (!log.on || level > log.level)
        return;
    if (ringIsThisFileOnly(log) && log.file->size() > 0 && isFull(log))
        log.file->resize(0);
    log.file->write(kalvo::logLine(QDateTime::currentDateTime(), message));
    log.file->flush();
    if (isFull(log) && !ringIsThisFileOnly(log))
        startNextFile(log);
}

void CloseLogModule()
{
    LogState &log = state();
    if (!log.on)
        return;
    log.file.reset();
    // CurFile is set in a fresh load of the settings file, as the values read at the start are not
    // kept as a document.
    kalvo::IniDocument settings = kalvo::IniDocument::load(log.settingsPath);
    settings.setValue(LogSection, "CurFile", QByteArray::number(log.curFile));
    settings.save(log.settingsPath);
    log.on = false;
}

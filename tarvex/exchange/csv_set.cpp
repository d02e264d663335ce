/*
 * Reads and replaces a group of CSV files as a unit by means of hidden pending files and a
 * journal. Write puts each sheet into a pending file, then writes the journal, and from that
 * moment the replacement can only go forward. FinishInterruptedWrite does the moving, both for a
 * write in progress and for one that was broken off. Read and Write therefore call it before they
 * touch the sheet files.
 */
#include "exchange/csv_set.h"

#include "base/file_errors.h"
#include "exchange/csv_text.h"
#include "exchange/exchange_file.h"

#include "regular_file.h"
#include "xls_writer.h"

#include <QDir>
#include <QFileInfo>

namespace CsvSet {

namespace {

// Sheet file names and nothing else, a few dozen of them at most.
constexpr qint64 MaxJournalSize = 64 * 1024;

// Keeps the folder and changes only the name: "data/set_a.csv" with ".pending" becomes
// "data/.set_a.csv.pending".
QString HiddenBeside(const QString& path, const QString& ending)
{
    const QFileInfo info(path);
    return info.dir().filePath(u'.' + info.fileName() + ending);
}

QString PendingPath(const QString& file)
{
    return HiddenBeside(file, QStringLiteral(".pending"));
}

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A name in the journal is only ever one of the set's own files, so a journal that was tampered with
// cannot move anything else.
bool BelongsToSet(const QString& setPath, const QString& name)
{
    const QString setName = QFileInfo(setPath).fileName();
    // Takes the set's ending to be four characters long. For "site.csv" the stem is "site", and a
    // name needs at least ten characters: "site_", one or more for the sheet, and ".csv".
    const QString stem = setName.chopped(4);
    return !name.contains(u'/') && !name.contains(u'\\') && name.size() > setName.size() + 1
           && name.startsWith(stem + u'_') && name.endsWith(setName.right(4));
}

// An empty result always comes with a text in error, so the caller needs to test only the list.
// One foreign name rejects the whole journal before any file is moved.
QStringList JournalNames(const QString& setPath, QString& error)
{
    const QString journal = JournalPath(setPath);
    QByteArray content;
    if (const kalvo::FileError failed = kalvo::readRegularFile(journal, MaxJournalSize, content);
        failed != kalvo::FileError::None) {
        error = FileErrorText(failed, journal);
        return {};
    }
    const QStringList names = QString::fromUtf8(content).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (!BelongsToSet(setPath, name)) {
            error = QStringLiteral("%1 记录的文件 %2 不属于这组文件").arg(Shown(journal), name);
            return {};
        }
    }
    if (names.isEmpty())
        error = QStringLiteral("%1 是空的").arg(Shown(journal));
    return names;
}

// Puts every new file the journal names in its place; a new file no longer there has taken it already.
CResult FinishInterruptedWrite(const QString& setPath)
{
    const QString journal = JournalPath(setPath);
    // Without a journal there is nothing to finish, and the default result counts as success.
    if (kalvo::pathKind(journal) == kalvo::PathKind::Missing)
        return {};
    const QString failure = QStringLiteral("%1 的上次导出没有完成，也无法把它完成：%2").arg(Shown(setPath));
    QString error;
    const QStringList names = JournalNames(setPath, error);
    if (names.isEmpty())
        return CResult::Failure(failure.arg(error));
    const QDir folder = QFileInfo(setPath).dir();
    for (const QString& name : names) {
        const QString file = folder.filePath(name);
        const QString pending = PendingPath(file);
        if (kalvo::pathKind(pending) == kalvo::PathKind::Missing)
            continue;
        // A failure here leaves the journal in place, so the next call skips the files already
        // moved and tries the rest again.
        if (const kalvo::FileError failed = kalvo::moveOver(pending, file); failed != kalvo::FileError::None)
            return CResult::Failure(failure.arg(FileErrorText(failed, file)));
    }
    // The journal goes last: until every move is done, it is the only record of which files belong
    // to the write.
    if (!QFile::remove(journal))
        return CResult::Failure(failure.arg(FileErrorText(kalvo::FileError::WriteFailed, journal)));
    return {};
}

void RemovePending(const QStringList& files)
{
    for (const QString& file : files) {
        kalvo::removeStaleReplacements(PendingPath(file));
        // Only a regular file is deleted; anything else under that name is left alone.
        if (kalvo::pathKind(PendingPath(file)) == kalvo::PathKind::Regular)
            QFile::remove(PendingPath(file));
    }
}

// Fills files even when it fails, so that the caller can remove what was written. Every target is
// checked before the first pending file is written, so a refused one costs no work.
CResult WritePending(const QString& setPath, const kalvo::Workbook& book, QStringList& files)
{
    for (const kalvo::Worksheet& sheet : book.sheets) {
        const QString file = ExchangeFile::SheetFile(setPath, sheet.name);
        files << file;
        if (const kalvo::FileError refused = kalvo::checkReplaceable(file); refused != kalvo::FileError::None)
            return CResult::Failure(FileErrorText(refused, file));
    }
    // Clears pending files left by a write that ended before its journal existed.
    RemovePending(files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString pending = PendingPath(files.at(i));
        // files received one path per sheet in the book's order, so index i means the same sheet
        // in both lists.
        const kalvo::FileError failed = kalvo::replaceRegularFile(pending, CsvText::Encode(book.sheets.at(i)));
        if (failed != kalvo::FileError::None)
            return CResult::Failure(FileErrorText(failed, files.at(i)));
    }
    return {};
}

QByteArray JournalContent(const QStringList& files)
{
    QByteArray content;
    // Names are stored without their folder, one per line; FinishInterruptedWrite looks for them
    // beside the set.
    for (const QString& file : files)
        content += QFileInfo(file).fileName().toUtf8() + '\n';
    return content;
}

CResult ReadSheet(const QString& file, const QString& name, kalvo::Workbook& book)
{
    QByteArray bytes;
    if (const kalvo::FileError failed = kalvo::readRegularFile(file, ExchangeFile::MaxFileSize, bytes);
        failed != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(failed, file));
    kalvo::Worksheet sheet;
    QString error;
    if (!CsvText::Decode(bytes, sheet, error))
        return CResult::Failure(QStringLiteral("无法读取 %1：%2").arg(Shown(file), error));
    sheet.name = name;
    book.sheets << sheet;
    return {};
}

} // namespace

QString JournalPath(const QString& setPath)
{
    return HiddenBeside(setPath, QStringLiteral(".journal"));
}

CResult Read(const QString& setPath, const QStringList& sheetNames, kalvo::Workbook& book)
{
    book = {};
    // Must come before the first sheet is read, or files already replaced could be mixed with old
    // ones.
    if (CResult finished = FinishInterruptedWrite(setPath); !finished)
        return finished;
    QStringList missing;
    for (const QString& name : sheetNames) {
        const QString file = ExchangeFile::SheetFile(setPath, name);
        if (kalvo::pathKind(file) == kalvo::PathKind::Missing) {
            // A missing sheet is only noted; it becomes an error when no sheet at all was found.
            missing << Shown(file);
            continue;
        }
        if (CResult read = ReadSheet(file, name, book); !read) {
            // The sheets read so far are dropped, so a failed read leaves no partial book.
            book = {};
            return read;
        }
    }
    if (book.sheets.isEmpty())
        return CResult::Failure(QStringLiteral("找不到文件：") + missing.join(QStringLiteral("、")));
    return {};
}

CResult Write(const QString& setPath, const kalvo::Workbook& book)
{
    QString error;
    if (!kalvo::fitsWorkbookFormat(book, error))
        return CResult::Failure(QStringLiteral("无法写入 %1：%2").arg(Shown(setPath), error.trimmed()));
    // An older journal has to be completed first. WritePending clears old pending files, and a
    // missing pending file counts as already moved, so new files named by that journal would be
    // lost unnoticed.
    if (CResult finished = FinishInterruptedWrite(setPath); !finished)
        return finished;
    QStringList files;
    if (CResult written = WritePending(setPath, book, files); !written) {
        RemovePending(files);
        return written;
    }
    const QString journal = JournalPath(setPath);
    // The turning point: up to here a failure is undone by removing the pending files and the old
    // set is untouched. Afterwards the pending files must stay, because the journal refers to
    // them.
    if (const kalvo::FileError failed = kalvo::replaceRegularFile(journal, JournalContent(files));
        failed != kalvo::FileError::None) {
        RemovePending(files);
        return CResult::Failure(FileErrorText(failed, journal));
    }
    return FinishInterruptedWrite(setPath);
}

} // namespace CsvSet

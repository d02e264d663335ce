/*
 * Reads and writes a book of named sheets in whichever of three formats the path's ending gives.
 * Read and Write first ask FormatOf; CSV sets go to CsvSet, while both workbook formats go through
 * the helpers here, which check what stands at the path before a reader or writer opens it. Write
 * replaces a workbook by way of a temporary file, after refusing a target that holds sheets the
 * new book would drop. SetPath and SheetFile convert between a CSV set's name and the names of its
 * files.
 */
#include "exchange/exchange_file.h"

#include "base/file_errors.h"
#include "exchange/csv_set.h"
#include "exchange/xlsx_reader.h"
#include "exchange/xlsx_writer.h"

#include "regular_file.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include <QDir>
#include <QFileInfo>

namespace ExchangeFile {

namespace {

// SetPath and SheetFile cut this many characters off a path, so both rely on FormatOf having
// matched it at the end.
const QString CsvEnding = QStringLiteral(".csv");

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

CResult ReadFailure(const QString& path, const QString& error)
{
    return CResult::Failure(QStringLiteral("无法读取 %1：%2").arg(Shown(path), error.trimmed()));
}

CResult WriteFailure(const QString& path, const QString& error)
{
    return CResult::Failure(QStringLiteral("无法写入 %1：%2").arg(Shown(path), error.trimmed()));
}

// What keeps a workbook reader from the path: the reader opens it by name, so nothing but a regular
// file (or a link to one) may stand there, never a FIFO it would wait on.
kalvo::FileError NotRegularFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return kalvo::FileError::Missing;
    if (info.isDir())
        return kalvo::FileError::Folder;
    return info.isFile() ? kalvo::FileError::None : kalvo::FileError::NotRegular;
}

bool ReadBytes(const QString& path, QByteArray& bytes, QString& error)
{
    // FileErrorText runs on success too; the return value, not the error text, tells whether the
    // bytes are there.
    const kalvo::FileError failed = kalvo::readRegularFile(path, MaxFileSize, bytes);
    error = FileErrorText(failed, path);
    return failed == kalvo::FileError::None;
}

// The path names a regular file; reads it whole, in the format its name gives.
bool ReadWorkbook(const QString& path, Format format, kalvo::Workbook& book, QString& error)
{
    if (format == Format::Xls)
        return kalvo::readWorkbookFile(path, book, error);
    QByteArray bytes;
    return ReadBytes(path, bytes, error) && XlsxReader::Decode(bytes, book, error);
}

bool SheetNamesOf(const QString& path, Format format, QStringList& names, QString& error)
{
    // An .xls is decoded whole just to list its names; an .xlsx is asked for the names alone.
    if (format == Format::Xls) {
        kalvo::Workbook book;
        if (!kalvo::readWorkbookFile(path, book, error))
            return false;
        for (const kalvo::Worksheet& sheet : book.sheets)
            names << sheet.name;
        return true;
    }
    QByteArray bytes;
    return ReadBytes(path, bytes, error) && XlsxReader::SheetNames(bytes, names, error);
}

// Only values could be carried over from the sheets the book does not hold, so a workbook with such
// sheets is left as it is rather than losing their formulas and formats.
CResult CheckNoOtherSheets(const QString& path, Format format, const kalvo::Workbook& book)
{
    // Only an existing regular file can hold sheets to lose; a new path has nothing to compare.
    if (kalvo::pathKind(path) != kalvo::PathKind::Regular)
        return {};
    QStringList names;
    QString error;
    if (!SheetNamesOf(path, format, names, error))
        return CResult::Failure(
            QStringLiteral("%1 已经存在，但无法读取（%2）；为免损坏它，没有写入。请导出到新的文件。")
                .arg(Shown(path), error.trimmed()));
    // For a book of sheets A and B and a file of A, B and C, others holds C and the write is
    // refused.
    QStringList others;
    for (const QString& name : names)
        if (book.indexOf(name) < 0)
            others << name;
    if (others.isEmpty())
        return {};
    return CResult::Failure(QStringLiteral("%1 中还有其他工作表：%2。导出只能写入整个工作簿，会改变它们，所以没有写入。"
                                           "请导出到新的文件。")
                                .arg(Shown(path), others.join(QStringLiteral("、"))));
}

CResult WriteWorkbook(const QString& path, Format format, const kalvo::Workbook& book)
{
    QString error;
    // The checks that need no output come first, so a refusal here happens before a temporary file
    // is opened.
    if (!kalvo::fitsWorkbookFormat(book, error))
        return WriteFailure(path, error);
    if (const kalvo::FileError refused = kalvo::checkReplaceable(path); refused != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(refused, path));
    if (CResult checked = CheckNoOtherSheets(path, format, book); !checked)
        return checked;
    kalvo::removeStaleReplacements(path);
    // The writer fills the temporary path; the target is replaced only by commit, so a return
    // before it leaves the old workbook in place.
    kalvo::ReplacingFile out(path);
    if (const kalvo::FileError failed = out.open(); failed != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(failed, path));
    const bool written = format == Format::Xls ? kalvo::writeWorkbookFile(out.temporaryPath(), book, error)
                                               : XlsxWriter::Write(out.temporaryPath(), book, error);
    if (!written)
        return WriteFailure(path, error);
    if (const kalvo::FileError failed = out.commit(); failed != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(failed, path));
    return {};
}

} // namespace

std::optional<Format> FormatOf(const QString& path)
{
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return Format::Xls;
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return Format::Xlsx;
    if (path.endsWith(CsvEnding, Qt::CaseInsensitive))
        return Format::Csv;
    return std::nullopt;
}

QString SetPath(const QString& path, const QStringList& sheetNames)
{
    if (FormatOf(path) != Format::Csv)
        return path;
    const QString stem = path.chopped(CsvEnding.size());
    // "site_设备表.csv" has the stem "site_设备表"; cutting three characters and the underscore leaves
    // "site", and the ending is put back as it was typed. A name with no known sheet after an
    // underscore is taken as the set's own.
    for (const QString& sheet : sheetNames)
        if (stem.endsWith(u'_' + sheet))
            return stem.chopped(sheet.size() + 1) + path.right(CsvEnding.size());
    return path;
}

QString SheetFile(const QString& setPath, const QString& sheet)
{
    if (FormatOf(setPath) != Format::Csv)
        return setPath;
    return setPath.chopped(CsvEnding.size()) + u'_' + sheet + setPath.right(CsvEnding.size());
}

CResult Read(const QString& setPath, const QStringList& sheetNames, kalvo::Workbook& book)
{
    // Emptied first, so a refusal below leaves no sheets of an earlier read behind.
    book = {};
    const std::optional<Format> format = FormatOf(setPath);
    if (!format)
        return CResult::Failure(QStringLiteral("文件必须以 .xls、.xlsx 或 .csv 结尾：") + Shown(setPath));
    if (*format == Format::Csv)
        return CsvSet::Read(setPath, sheetNames, book);
    if (const kalvo::FileError refused = NotRegularFile(setPath); refused != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(refused, setPath));
    kalvo::Workbook whole;
    QString error;
    if (!ReadWorkbook(setPath, *format, whole, error))
        return ReadFailure(setPath, error);
    // Sheets are taken in the order of sheetNames, not the file's; one that is absent is skipped
    // without an error, and the caller must look for gaps.
    for (const QString& name : sheetNames)
        if (const qsizetype at = whole.indexOf(name); at >= 0)
            book.sheets << whole.sheets.at(at);
    return {};
}

CResult Write(const QString& setPath, const kalvo::Workbook& book)
{
    const std::optional<Format> format = FormatOf(setPath);
    if (!format)
        return CResult::Failure(QStringLiteral("文件必须以 .xls、.xlsx 或 .csv 结尾：") + Shown(setPath));
    if (*format == Format::Csv)
        return CsvSet::Write(setPath, book);
    return WriteWorkbook(setPath, *format, book);
}

} // namespace ExchangeFile

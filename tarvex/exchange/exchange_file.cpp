#include "exchange/exchange_file.h"

#include "base/file_errors.h"

#include "xls_reader.h"
#include "xls_writer.h"

namespace ExchangeFile {

namespace {

const QString CsvEnding = QStringLiteral(".csv");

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
    book = {};
    kalvo::Workbook whole;
    QString error;
    if (!kalvo::readWorkbookFile(setPath, whole, error))
        return CResult::Failure(QStringLiteral("无法读取 %1：%2").arg(setPath, error));
    for (const QString& name : sheetNames)
        if (const qsizetype at = whole.indexOf(name); at >= 0)
            book.sheets << whole.sheets.at(at);
    return {};
}

CResult Write(const QString& setPath, const kalvo::Workbook& book)
{
    QString error;
    if (!kalvo::writeWorkbookFile(setPath, book, error))
        return CResult::Failure(QStringLiteral("无法写入 %1：%2").arg(setPath, error));
    return {};
}

} // namespace ExchangeFile

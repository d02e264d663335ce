/*
 * Decodes an .xlsx package held in memory into a kalvo::Workbook, or just lists its sheet names.
 * Package hands out unpacked parts by name; the root relationships lead to the workbook part,
 * whose own relationships lead to the shared strings and the worksheets. The shared strings are
 * read before the sheets, because cells refer to them by position. SheetParser then walks one
 * sheet's XML and places its cells. Failures travel up as false with a message in error, and
 * ReadSheets adds the sheet's name to those of a sheet.
 */
#include "exchange/xlsx_reader.h"

#include "exchange/exchange_file.h"

#include "xls_writer.h"

#include <unzip.h>

#include <QDate>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XlsxReader {

namespace {

using Kind = kalvo::WorkbookCell::Kind;

// One entry of a .rels part, found by its Id in the Relationships hash.
struct Relationship
{
    QString type;
    // Already resolved to a path from the package root, as Package::Part takes it.
    QString target;
};
using Relationships = QHash<QString, Relationship>;

struct SheetEntry
{
    QString name;
    // Key into the relationships of the workbook part, not a path.
    QString relationId;
};

struct WorkbookPart
{
    QList<SheetEntry> sheets;
    // Matters only for cells that hold an ISO date; dates stored as plain numbers are passed on as
    // they are.
    bool from1904 = false;
};

// The file's bytes as minizip reads a file.
struct MemoryStream
{
    // A view, not a copy: the bytes must outlive the stream and the Package that holds it.
    QByteArrayView bytes;
    qint64 at = 0;
};

// Whatever opaque points to becomes the stream handed to the other callbacks, here the Package's
// MemoryStream. The file name is ignored.
voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    // A read past the end is cut short: with 100 bytes, position 90 and a size of 20, it gives 10.
    // SeekStream keeps the position within the bytes, so the count never goes negative.
    const qint64 count = std::min<qint64>(qint64(size), memory->bytes.size() - memory->at);
    std::memcpy(buffer, memory->bytes.data() + memory->at, size_t(count));
    memory->at += count;
    return uLong(count);
}

// The package is only read, but the function table has a place for a writer.
uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<MemoryStream*>(stream)->at);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    const qint64 base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? memory->at
                                                           : memory->bytes.size();
    // The unsigned offset is held to the size first, so neither its conversion nor the sum can
    // overflow. Seeking to the very end is allowed; a refused seek leaves the position alone.
    if (offset > ZPOS64_T(memory->bytes.size()) || base + qint64(offset) > memory->bytes.size())
        return -1;
    memory->at = base + qint64(offset);
    return 0;
}

// Nothing to release, as the stream is a member of the Package.
int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf)
{
    return 0;
}

// The parts of the package, each unpacked only up to what is left of one bound for them all, so that a
// small file that unpacks to gigabytes is refused rather than filling memory. Read through minizip, the
// zip library the workbook writer uses too: two zip libraries in one program clash by their symbols.
class Package
{
public:
    explicit Package(const QByteArray& bytes) : m_stream{bytes} {}
    // The handle is null when Open failed or was never called.
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same handle twice, and the open zip keeps the address of this
    // object's m_stream.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Must succeed before the first call of Part.
    bool Open(QString& error)
    {
        zlib_filefunc64_def functions{OpenStream, ReadStream,  WriteStream, TellStream,
                                      SeekStream, CloseStream, StreamError, &m_stream};
        m_zip = unzOpen2_64("", &functions);
        if (m_zip)
            return true;
        error = QStringLiteral("不是 .xlsx 工作簿（无法作为 zip 打开）");
        return false;
    }

    bool Part(const QString& name, QByteArray& content, QString& error);

private:
    bool Unpack(const QString& name, QByteArray& content, QString& error);

    MemoryStream m_stream;
    unzFile m_zip = nullptr;
    // Bytes all further parts together may still unpack to. It is never raised again, so a part
    // read twice counts twice.
    qint64 m_left = ExchangeFile::MaxFileSize;
};

// Content may hold the beginning of the part when this returns false.
bool Package::Part(const QString& name, QByteArray& content, QString& error)
{
    content.clear();
    // Part names are equal regardless of case, so a target of "xl/Workbook.xml" finds
    // "xl/workbook.xml".
    constexpr int CaseInsensitive = 2;
    if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK) {
        error = QStringLiteral("缺少 ") + name;
        return false;
    }
    if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
        error = QStringLiteral("%1 无法解压").arg(name);
        return false;
    }
    const bool unpacked = Unpack(name, content, error);
    // minizip reports a wrong checksum only on closing, once the part is read to its end. The
    // close is also done after a failed Unpack, whose own message is then kept.
    const int closed = unzCloseCurrentFile(m_zip);
    if (unpacked && closed != UNZ_OK)
        error = QStringLiteral("%1 已损坏（校验不符）").arg(name);
    return unpacked && closed == UNZ_OK;
}

bool Package::Unpack(const QString& name, QByteArray& content, QString& error)
{
    char chunk[65536];
    for (;;) {
        const int got = unzReadCurrentFile(m_zip, chunk, sizeof chunk);
        if (got < 0) {
            error = QStringLiteral("%1 已损坏").arg(name);
            return false;
        }
        if (got == 0)
            return true;
        // Checked before the chunk is appended, so content never grows past the bound.
        if (got > m_left) {
            error = QStringLiteral("%1 解压后超过 %2 MB").arg(name).arg(ExchangeFile::MaxFileSize >> 20);
            return false;
        }
        m_left -= got;
        content.append(chunk, got);
    }
}

// True means failed. A QXmlStreamReader counts as at its end after an error, so the parsing loops
// simply stop and ask here once.
bool XmlFailed(const QXmlStreamReader& xml, const QString& part, QString& error)
{
    if (!xml.hasError())
        return false;
    error = QStringLiteral("%1 不是有效的 XML（第 %2 行：%3）").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
    return true;
}

// Where a relationship's target lies in the package: from the root when it starts with "/", otherwise
// beside the part that names it.
QString ResolveTarget(const QString& fromPart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    // "worksheets/sheet1.xml" named by "xl/workbook.xml" becomes "xl/worksheets/sheet1.xml".
    // Without a slash the position is -1 and nothing is put in front; cleanPath folds any "..".
    const qsizetype slash = fromPart.lastIndexOf(u'/');
    return QDir::cleanPath(fromPart.left(slash + 1) + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part, standing for the
// package itself, gives "_rels/.rels".
QString RelationshipsPart(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A missing .rels part is a failure. If an Id comes twice, the later entry replaces the earlier.
bool ReadRelationships(Package& package, const QString& part, Relationships& relationships, QString& error)
{
    const QString name = RelationshipsPart(part);
    QByteArray content;
    if (!package.Part(name, content, error))
        return false;
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const QXmlStreamAttributes attributes = xml.attributes();
            relationships.insert(attributes.value(QLatin1String("Id")).toString(),
                                 {attributes.value(QLatin1String("Type")).toString(),
                                  ResolveTarget(part, attributes.value(QLatin1String("Target")).toString())});
        }
    }
    return !XmlFailed(xml, name, error);
}

// Compares only the end of the type, since the transitional and strict variants of the format use
// different URIs in front of it. Empty when nothing matches.
QString TargetOfType(const Relationships& relationships, QStringView typeEnding)
{
    for (const Relationship& relationship : relationships)
        if (relationship.type.endsWith(typeEnding))
            return relationship.target;
    return {};
}

// The relationship id of a sheet, in whichever namespace the file's variant of the format puts it.
QString RelationId(const QXmlStreamAttributes& attributes)
{
    // The reader resolves prefixes, so whichever one the file uses is fine; an "id" without a
    // namespace is passed by.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    return {};
}

// Sheets are collected in the order of the file, whatever kind they are; ReadSheets sorts out the
// worksheets later.
bool ParseWorkbook(const QByteArray& content, const QString& part, WorkbookPart& workbook, QString& error)
{
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView value = xml.attributes().value(QLatin1String("date1904"));
            workbook.from1904 = value == u"1" || value == u"true";
        } else if (xml.name() == u"sheet") {
            workbook.sheets << SheetEntry{xml.attributes().value(QLatin1String("name")).toString(),
                                          RelationId(xml.attributes())};
        }
    }
    return !XmlFailed(xml, part, error);
}

// Hands back the workbook part's name too, because ReadSheets needs it to find that part's
// relationships. The name comes from the root relationships rather than being assumed.
bool OpenWorkbook(Package& package, QString& workbookPart, WorkbookPart& workbook, QString& error)
{
    Relationships root;
    if (!package.Open(error) || !ReadRelationships(package, QString(), root, error))
        return false;
    workbookPart = TargetOfType(root, u"/officeDocument");
    if (workbookPart.isEmpty()) {
        error = QStringLiteral("_rels/.rels 没有指出工作簿");
        return false;
    }
    QByteArray content;
    return package.Part(workbookPart, content, error) && ParseWorkbook(content, workbookPart, workbook, error);
}

// Texts may hold characters XML cannot carry, written as "_xHHHH_".
QString Unescaped(const QString& text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype from = 0;
    // For "a_x000D_b" the match spans 1 to 8: "a" is copied, a carriage return added, and the "b"
    // from 8 on appended at the end.
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += QChar(char16_t(match.capturedView(1).toUInt(nullptr, 16)));
        from = match.capturedEnd();
    }
    return result + QStringView(text).mid(from);
}

// The text of a string item: its own text or its runs, the phonetic guide left out. The reader stands
// on the item's start and is left on its end.
QString ItemText(QXmlStreamReader& xml)
{
    QString text;
    // Each branch consumes its whole element, so the loop ends on the end tag of the item itself.
    // A run is read by the same function, its formatting skipped.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t")
            text += xml.readElementText();
        else if (xml.name() == u"r")
            text += ItemText(xml);
        else
            xml.skipCurrentElement();
    }
    return Unescaped(text);
}

// Empty items are kept as well: dropping one would shift every later string against the indexes in
// the cells.
bool ParseSharedStrings(const QByteArray& content, const QString& part, QStringList& strings, QString& error)
{
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings << ItemText(xml);
    }
    return !XmlFailed(xml, part, error);
}

// "C7" as row 7, column 3 (both from 1); false for anything else.
bool ParseReference(QStringView reference, int& row, int& column)
{
    qsizetype at = 0;
    column = 0;
    // Letters are digits of base 26 counting from 1: "AB12" gives 1 * 26 + 2 = 28. Stopping after
    // three keeps the column at 18278 or less, and a fourth letter fails the digit test below.
    while (at < reference.size() && at < 3 && reference.at(at) >= u'A' && reference.at(at) <= u'Z')
        column = column * 26 + (reference.at(at++).unicode() - u'A' + 1);
    // The digit test also keeps out "A+1", whose sign toInt would accept.
    if (at == 0 || at == reference.size() || !reference.at(at).isDigit())
        return false;
    bool digits = false;
    row = reference.mid(at).toInt(&digits);
    return digits && row > 0;
}

int ErrorCode(QStringView text)
{
    static const QHash<QString, int> codes{
        {QStringLiteral("#NULL!"), 0x00}, {QStringLiteral("#DIV/0!"), 0x07}, {QStringLiteral("#VALUE!"), 0x0F},
        {QStringLiteral("#REF!"), 0x17},  {QStringLiteral("#NAME?"), 0x1D},  {QStringLiteral("#NUM!"), 0x24},
    };
    // "#N/A" is not in the table and gets this code, as does any error text not listed.
    return codes.value(text.toString(), 0x2A);
}

// What the XML says of a cell, gathered before MakeCell interprets it, since the type decides how
// the value is read.
struct CellSource
{
    QString type;
    QString value;
    // Used only when the type is "inlineStr".
    QString inlineText;
    bool hasValue = false;
};

// Holds the position within one sheet, so every sheet needs a parser of its own. The strings are
// kept by reference and must outlive it.
class SheetParser
{
public:
    SheetParser(const QStringList& strings, bool from1904) : m_strings(strings), m_from1904(from1904) {}

    bool Parse(const QByteArray& content, kalvo::Worksheet& sheet, QString& error);

private:
    bool ReadCell(QXmlStreamReader& xml, kalvo::Worksheet& sheet, QString& error);
    bool MakeCell(const CellSource& source, kalvo::WorkbookCell& cell, QString& error) const;
    bool DateNumber(const QString& text, double& number) const;
    bool Place(kalvo::Worksheet& sheet, const kalvo::WorkbookCell& cell, QString& error) const;

    const QStringList& m_strings;
    bool m_from1904;
    // Counted from 1; 0 until the first row is met.
    int m_row = 0;
    // Counted from 1; 0 at the start of each row, before its first cell.
    int m_column = 0;
};

bool SheetParser::DateNumber(const QString& text, double& number) const
{
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text that does not parse as date and time gets a second try as a date alone, at midnight.
    if (!moment.isValid())
        moment = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!moment.isValid())
        return false;
    // Counting from 30 December 1899 matches spreadsheet day numbers from 1 March 1900 on, as
    // those include a 29 February 1900 that never was. Noon on 1 March 1900 becomes 61.5.
    const QDate start = m_from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    number = double(start.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Expects a newly made cell and leaves it as it is where there is no value. After a failure the
// cell may be half filled, and ReadCell drops it.
bool SheetParser::MakeCell(const CellSource& source, kalvo::WorkbookCell& cell, QString& error) const
{
    const QString& type = source.type;
    const QString& value = source.value;
    bool ok = true;
    if (type == u"inlineStr") {
        cell.kind = source.inlineText.isEmpty() ? Kind::Empty : Kind::Text;
        cell.text = source.inlineText;
        return true;
    }
    if (!source.hasValue)
        return true;
    if (type == u"s") {
        const int index = value.trimmed().toInt(&ok);
        // The value is a position in the shared strings; one outside the list fails the import
        // rather than giving an empty cell. An empty string leaves the cell untouched.
        ok = ok && index >= 0 && index < m_strings.size();
        if (ok && !m_strings.at(index).isEmpty()) {
            cell.kind = Kind::Text;
            cell.text = m_strings.at(index);
        }
    } else if (type == u"str") {
        cell.kind = value.isEmpty() ? Kind::Empty : Kind::Text;
        cell.text = Unescaped(value);
    } else if (type == u"b") {
        cell.kind = Kind::Boolean;
        cell.code = value == u"1" || value == u"true";
        // Only 1, 0, true and false are taken; another text is an error, not false.
        ok = cell.code || value == u"0" || value == u"false";
    } else if (type == u"e") {
        cell.kind = Kind::Error;
        cell.code = ErrorCode(value);
    } else if (type == u"d") {
        ok = DateNumber(value, cell.number);
        cell.kind = Kind::Number;
    } else if (type.isEmpty() || type == u"n") {
        cell.number = value.trimmed().toDouble(&ok);
        ok = ok && std::isfinite(cell.number);
        cell.kind = Kind::Number;
    } else {
        // An unknown type is refused, so that no value is lost silently.
        ok = false;
    }
    if (!ok)
        error = QStringLiteral("第 %1 行第 %2 列的值有误：%3").arg(m_row).arg(m_column).arg(value.left(40));
    return ok;
}

bool SheetParser::Place(kalvo::Worksheet& sheet, const kalvo::WorkbookCell& cell, QString& error) const
{
    // Checked before the grid grows, so a single cell with a far reference cannot claim memory for
    // all the rows before it.
    if (m_row > kalvo::WorkbookMaxRows || m_column > kalvo::WorkbookMaxColumns) {
        error = QStringLiteral("单元格在第 %1 行第 %2 列，超出 %3 行、%4 列")
                    .arg(m_row)
                    .arg(m_column)
                    .arg(kalvo::WorkbookMaxRows)
                    .arg(kalvo::WorkbookMaxColumns);
        return false;
    }
    if (cell.kind == Kind::Empty)
        return true;
    // Rows and cells grow only as far as needed: "C7" in an empty sheet makes seven rows, the
    // seventh with three cells. A later cell at the same place replaces the earlier.
    if (sheet.rows.size() < m_row)
        sheet.rows.resize(m_row);
    QList<kalvo::WorkbookCell>& row = sheet.rows[m_row - 1];
    if (row.size() < m_column)
        row.resize(m_column);
    row[m_column - 1] = cell;
    return true;
}

bool SheetParser::ReadCell(QXmlStreamReader& xml, kalvo::Worksheet& sheet, QString& error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    // A cell without a reference follows the one before it; a reference overwrites the count.
    // After "C7", a cell without one lands in column 4.
    ++m_column;
    if (const QStringView reference = attributes.value(QLatin1String("r")); !reference.isEmpty()) {
        int row = 0;
        if (!ParseReference(reference, row, m_column) || row != m_row) {
            error = QStringLiteral("第 %1 行的单元格位置有误：%2").arg(m_row).arg(reference.left(20));
            return false;
        }
    }
    CellSource source;
    source.type = attributes.value(QLatin1String("t")).toString();
    // Leaves the reader on the cell's end tag. A formula is skipped, and its stored result in "v"
    // is what counts.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v") {
            source.value = xml.readElementText();
            // A formula never computed has an empty value, as has a text result that is empty.
            source.hasValue = !source.value.isEmpty();
        } else if (xml.name() == u"is") {
            source.inlineText = ItemText(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    kalvo::WorkbookCell cell;
    return MakeCell(source, cell, error) && Place(sheet, cell, error);
}

// The sheet's name must be set already, as a message about broken XML uses it.
bool SheetParser::Parse(const QByteArray& content, kalvo::Worksheet& sheet, QString& error)
{
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            bool ok = true;
            const QStringView number = xml.attributes().value(QLatin1String("r"));
            // A row without a number follows the last one: after row 3 it is row 4.
            m_row = number.isEmpty() ? m_row + 1 : number.toInt(&ok);
            m_column = 0;
            if (!ok || m_row < 1) {
                error = QStringLiteral("行号有误：%1").arg(number.left(20));
                return false;
            }
        } else if (xml.name() == u"c") {
            if (m_row < 1) {
                error = QStringLiteral("单元格不在任何行中");
                return false;
            }
            if (!ReadCell(xml, sheet, error))
                return false;
        }
    }
    return !XmlFailed(xml, sheet.name, error);
}

bool ReadSheets(Package& package, const QString& workbookPart, const WorkbookPart& workbook, kalvo::Workbook& book,
                QString& error)
{
    Relationships relationships;
    if (!ReadRelationships(package, workbookPart, relationships, error))
        return false;
    QStringList strings;
    // A workbook may lack this part. The list then stays empty, and a cell that refers to it is
    // refused in MakeCell.
    if (const QString part = TargetOfType(relationships, u"/sharedStrings"); !part.isEmpty()) {
        QByteArray content;
        if (!package.Part(part, content, error) || !ParseSharedStrings(content, part, strings, error))
            return false;
    }
    for (const SheetEntry& entry : workbook.sheets) {
        const Relationship relationship = relationships.value(entry.relationId);
        // An id without a relationship gives an empty type, so such an entry is skipped just like
        // a chart sheet.
        if (!relationship.type.endsWith(u"/worksheet"))
            continue;
        QByteArray content;
        kalvo::Worksheet sheet{entry.name, {}};
        if (!package.Part(relationship.target, content, error)
            || !SheetParser(strings, workbook.from1904).Parse(content, sheet, error)) {
            error = QStringLiteral("工作表 %1：%2").arg(entry.name, error);
            return false;
        }
        book.sheets << sheet;
    }
    return true;
}

} // namespace

bool Decode(const QByteArray& bytes, kalvo::Workbook& book, QString& error)
{
    book = {};
    Package package(bytes);
    QString workbookPart;
    WorkbookPart workbook;
    if (OpenWorkbook(package, workbookPart, workbook, error)
        && ReadSheets(package, workbookPart, workbook, book, error))
        return true;
    // Sheets read before the failure are dropped, so the caller never gets part of a workbook.
    book = {};
    return false;
}

// Unpacks only the root relationships and the workbook part, so damage in a sheet goes unnoticed
// here. It also lists entries that Decode skips, such as chart sheets.
bool SheetNames(const QByteArray& bytes, QStringList& names, QString& error)
{
    names.clear();
    Package package(bytes);
    QString workbookPart;
    WorkbookPart workbook;
    if (!OpenWorkbook(package, workbookPart, workbook, error))
        return false;
    for (const SheetEntry& entry : workbook.sheets)
        names << entry.name;
    return true;
}

} // namespace XlsxReader

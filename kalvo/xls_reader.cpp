#include "xls_reader.h"

#include "xls_writer.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <QtEndian>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>

#include <cstring>
#include <optional>

namespace kalvo {

namespace {

QString freexlMessage(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("FreeXL: the file does not exist or cannot be read\n");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("FreeXL: out of memory\n");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("FreeXL: the file is not an Excel workbook (no valid compound file header)\n");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("FreeXL: the file holds no workbook\n");
    case FREEXL_BIFF_INVALID_BOF: return QStringLiteral("FreeXL: the workbook has an invalid BOF record\n");
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        return QStringLiteral("FreeXL: the workbook's shared string table is damaged\n");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("FreeXL: the workbook's code page is not supported\n");
    case FREEXL_INVALID_CHARACTER: return QStringLiteral("FreeXL: the workbook holds a text not valid in its code page\n");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("FreeXL: the workbook is severely damaged\n");
    default: return QStringLiteral("FreeXL: the workbook is damaged or cannot be read (error %1)\n").arg(code);
    }
}

// Closes a FreeXL handle on every way out; FreeXL wants its handle closed even after a failed open.
class FreexlHandle
{
public:
    ~FreexlHandle() { freexl_close(m_handle); }
    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

// FreeXL hands date cells over as text; the file stores them as days since the epoch of its date mode.
double daySerial(const char *text, int type, bool mode1904)
{
    const QString value = QString::fromLatin1(text);
    const QTime time = QTime::fromString(value.right(8), QStringLiteral("HH:mm:ss"));
    const double dayPart = type == FREEXL_CELL_DATE || !time.isValid()
                               ? 0 : time.msecsSinceStartOfDay() / 86400000.0;
    if (type == FREEXL_CELL_TIME)
        return dayPart;
    const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    // The 1900 system counts a 29 February 1900 that never was; days before it start a day later.
    const QDate epoch = mode1904 ? QDate(1904, 1, 1)
                        : date < QDate(1900, 3, 1) ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return double(epoch.daysTo(date)) + dayPart;
}

WorkbookCell freexlCell(const FreeXL_CellValue &value, bool mode1904)
{
    switch (value.type) {
    case FREEXL_CELL_INT: return WorkbookCell::fromNumber(value.value.int_value);
    case FREEXL_CELL_DOUBLE: return WorkbookCell::fromNumber(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        WorkbookCell cell;
        cell.kind = WorkbookCell::Kind::Text;
        cell.text = QString::fromUtf8(value.value.text_value);
        return cell;
    }
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return WorkbookCell::fromNumber(daySerial(value.value.text_value, value.type, mode1904));
    default: return WorkbookCell();
    }
}

int readSheet(const void *handle, unsigned short index, bool mode1904, Worksheet &sheet)
{
    const char *name = nullptr;
    int result = freexl_get_worksheet_name(handle, index, &name);
    if (result == FREEXL_OK)
        result = freexl_select_active_worksheet(handle, index);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (result != FREEXL_OK)
        return result;
    sheet.name = QString::fromUtf8(name);
    sheet.rows.reserve(rows);
    for (unsigned int row = 0; row < rows; ++row) {
        QList<WorkbookCell> &cells = sheet.rows.emplace_back();
        cells.reserve(columns);
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            result = freexl_get_cell_value(handle, row, column, &value);
            if (result != FREEXL_OK)
                return result;
            cells.append(freexlCell(value, mode1904));
        }
    }
    return FREEXL_OK;
}

int readWithFreexl(const QString &path, Workbook &book)
{
    FreexlHandle handle;
    int result = freexl_open(QFile::encodeName(path).constData(), handle.out());
    unsigned int sheetCount = 0;
    unsigned int dateMode = 0;
    if (result == FREEXL_OK)
        result = freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (result == FREEXL_OK)
        result = freexl_get_info(handle.get(), FREEXL_BIFF_DATEMODE, &dateMode);
    for (unsigned int i = 0; result == FREEXL_OK && i < sheetCount; ++i) {
        Worksheet sheet;
        result = readSheet(handle.get(), (unsigned short)i, dateMode == FREEXL_BIFF_DATEMODE_1904, sheet);
        book.sheets.append(sheet);
    }
    return result;
}

// ---- What FreeXL leaves out: formula results, booleans and error values of BIFF8 files ----------

enum RecordId : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    FORMULA = 0x0006,
    STRING = 0x0207,
    BOOLERR = 0x0205,
};

struct Record
{
    quint16 id = 0;
    QByteArrayView data;
    qsizetype next = 0;
};

// The record at offset, or nothing when the stream ends or is cut short there.
std::optional<Record> recordAt(const QByteArray &stream, qsizetype offset)
{
    if (offset < 0 || offset + 4 > stream.size())
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(stream.constData()) + offset;
    const quint16 length = qFromLittleEndian<quint16>(bytes + 2);
    if (offset + 4 + length > stream.size())
        return std::nullopt;
    return Record{qFromLittleEndian<quint16>(bytes), QByteArrayView(stream).sliced(offset + 4, length),
                  offset + 4 + length};
}

quint16 u16At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.data()) + at);
}

// Reads the characters of a BIFF8 string that may go on in CONTINUE records, each of which starts
// with a new flags byte.
class StringReader
{
public:
    StringReader(const QByteArray &stream, Record record, qsizetype at)
        : m_stream(stream), m_record(record), m_at(at) {}

    std::optional<QString> read(qsizetype count, bool compressed)
    {
        QString text;
        while (text.size() < count) {
            if (m_at >= m_record.data.size() && !nextContinue(compressed))
                return std::nullopt;
            const qsizetype charSize = compressed ? 1 : 2;
            const qsizetype part = std::min(count - text.size(), (m_record.data.size() - m_at) / charSize);
            if (part == 0)
                return std::nullopt;
            const QByteArrayView bytes = m_record.data.sliced(m_at, part * charSize);
            for (qsizetype i = 0; i < part; ++i)
                text.append(QChar(compressed ? quint16(uchar(bytes[i])) : u16At(bytes, i * 2)));
            m_at += part * charSize;
        }
        return text;
    }

private:
    bool nextContinue(bool &compressed)
    {
        const std::optional<Record> next = recordAt(m_stream, m_record.next);
        if (!next || next->id != CONTINUE || next->data.isEmpty())
            return false;
        m_record = *next;
        compressed = !(uchar(m_record.data[0]) & 1);
        m_at = 1;
        return true;
    }

    const QByteArray &m_stream;
    Record m_record;
    qsizetype m_at;
};

// XLUnicodeString of a STRING record: 16-bit count, flags, characters.
std::optional<QString> stringRecordText(const QByteArray &stream, const Record &record)
{
    if (record.data.size() < 3)
        return std::nullopt;
    return StringReader(stream, record, 3).read(u16At(record.data, 0), !(uchar(record.data[2]) & 1));
}

struct SheetEntry
{
    quint32 offset;
    QString name;
};

// The worksheets the globals' BOUNDSHEET records name, with the stream offsets of their BOF.
QList<SheetEntry> worksheetEntries(const QByteArray &stream)
{
    QList<SheetEntry> entries;
    for (std::optional<Record> record = recordAt(stream, 0); record && record->id != EOF_;
         record = recordAt(stream, record->next)) {
        const QByteArrayView data = record->data;
        if (record->id != BOUNDSHEET || data.size() < 8 || uchar(data[5]) != 0)
            continue;
        const qsizetype count = uchar(data[6]);
        const bool compressed = !(uchar(data[7]) & 1);
        if (const std::optional<QString> name = StringReader(stream, *record, 8).read(count, compressed))
            entries.append({qFromLittleEndian<quint32>(data.data()), *name});
    }
    return entries;
}

void putCell(Worksheet &sheet, int row, int column, const WorkbookCell &cell)
{
    if (row >= sheet.rows.size())
        sheet.rows.resize(row + 1);
    QList<WorkbookCell> &cells = sheet.rows[row];
    if (column >= cells.size())
        cells.resize(column + 1);
    cells[column] = cell;
}

WorkbookCell codedCell(WorkbookCell::Kind kind, int code)
{
    WorkbookCell cell;
    cell.kind = kind;
    cell.code = code;
    return cell;
}

// The cached result of a FORMULA record; a text result stands in the STRING record that follows.
std::optional<WorkbookCell> formulaResult(const QByteArray &stream, const Record &record)
{
    const QByteArrayView value = record.data.sliced(6, 8);
    if (u16At(value, 6) != 0xFFFF) {
        double number;
        const quint64 bits = qFromLittleEndian<quint64>(value.data());
        std::memcpy(&number, &bits, sizeof number);
        return WorkbookCell::fromNumber(number);
    }
    switch (uchar(value[0])) {
    case 0:
        for (std::optional<Record> next = recordAt(stream, record.next); next;
             next = recordAt(stream, next->next)) {
            if (next->id == STRING) {
                const std::optional<QString> text = stringRecordText(stream, *next);
                if (!text)
                    return std::nullopt;
                WorkbookCell cell;
                cell.kind = text->isEmpty() ? WorkbookCell::Kind::Empty : WorkbookCell::Kind::Text;
                cell.text = *text;
                return cell;
            }
            if (next->id == FORMULA || next->id == EOF_)
                break;
        }
        return std::nullopt;
    case 1: return codedCell(WorkbookCell::Kind::Boolean, uchar(value[2]) ? 1 : 0);
    case 2: return codedCell(WorkbookCell::Kind::Error, uchar(value[2]));
    default: return WorkbookCell();
    }
}

std::optional<WorkbookCell> boolErrCell(const Record &record)
{
    const bool isError = uchar(record.data[7]) != 0;
    return codedCell(isError ? WorkbookCell::Kind::Error : WorkbookCell::Kind::Boolean,
                     isError ? uchar(record.data[6]) : (uchar(record.data[6]) ? 1 : 0));
}

// Walks one worksheet substream; substreams nested in it (charts) are passed over.
void addCodedCells(const QByteArray &stream, quint32 offset, Worksheet &sheet)
{
    int depth = 0;
    for (std::optional<Record> record = recordAt(stream, offset); record;
         record = recordAt(stream, record->next)) {
        if (record->id == BOF)
            ++depth;
        else if (record->id == EOF_ && --depth <= 0)
            return;
        if (depth != 1 || record->data.size() < 8)
            continue;
        std::optional<WorkbookCell> cell;
        if (record->id == FORMULA && record->data.size() >= 14)
            cell = formulaResult(stream, *record);
        else if (record->id == BOOLERR)
            cell = boolErrCell(*record);
        const int column = u16At(record->data, 2);
        if (cell && column < kWorkbookMaxColumns)
            putCell(sheet, u16At(record->data, 0), column, *cell);
    }
}

// The "Workbook" stream of the compound file; empty for Excel 5.0/95 files, whose stream is "Book".
QByteArray biff8Stream(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    GsfInput *input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.constData()),
                                           gsf_off_t(bytes.size()), FALSE);
    GsfInfile *container = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!container)
        return QByteArray();
    QByteArray stream;
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        if (g_ascii_strcasecmp(gsf_infile_name_by_index(container, i), "Workbook") != 0)
            continue;
        GsfInput *child = gsf_infile_child_by_index(container, i);
        stream.resize(qsizetype(gsf_input_size(child)));
        if (!gsf_input_read(child, size_t(stream.size()), reinterpret_cast<guint8 *>(stream.data())))
            stream.clear();
        g_object_unref(child);
        break;
    }
    g_object_unref(container);
    return stream;
}

void addCodedCells(const QByteArray &stream, Workbook &book)
{
    for (const SheetEntry &entry : worksheetEntries(stream)) {
        for (Worksheet &sheet : book.sheets) {
            if (sheet.name == entry.name) {
                addCodedCells(stream, entry.offset, sheet);
                break;
            }
        }
    }
}

// The SST record and the CONTINUE records after it.
QList<QByteArrayView> sharedStringRecords(const QByteArray &stream)
{
    std::optional<Record> record = recordAt(stream, 0);
    while (record && record->id != SST && record->id != EOF_)
        record = recordAt(stream, record->next);
    QList<QByteArrayView> parts;
    if (!record || record->id != SST)
        return parts;
    parts.append(record->data);
    for (std::optional<Record> next = recordAt(stream, record->next); next && next->id == CONTINUE;
         next = recordAt(stream, next->next))
        parts.append(next->data);
    return parts;
}

// Walks the texts of the SST the way they are laid out over its records.
class SharedStringLayout
{
public:
    explicit SharedStringLayout(QList<QByteArrayView> parts) : m_parts(std::move(parts)) {}

    // False when a text goes on in more than one CONTINUE record, or the table is cut short.
    bool textsFitTwoRecords()
    {
        if (m_parts.isEmpty())
            return true;
        if (m_parts.first().size() < 8)
            return false;
        const quint32 count = qFromLittleEndian<quint32>(m_parts.first().data() + 4);
        m_at = 8;
        for (quint32 i = 0; i < count; ++i) {
            if (!nextText())
                return false;
        }
        return true;
    }

private:
    QByteArrayView part() const { return m_parts.at(m_part); }

    bool nextPart()
    {
        m_at = 0;
        return ++m_part < m_parts.size();
    }

    bool nextText()
    {
        if (m_at >= part().size() && !nextPart())
            return false;
        if (m_at + 3 > part().size())
            return false;
        const qsizetype count = u16At(part(), m_at);
        const uchar flags = uchar(part()[m_at + 2]);
        m_at += 3;
        const bool rich = flags & 0x08;
        const bool extended = flags & 0x04;
        if (m_at + (rich ? 2 : 0) + (extended ? 4 : 0) > part().size())
            return false;
        qsizetype trailing = rich ? 4 * qsizetype(u16At(part(), m_at)) : 0;
        m_at += rich ? 2 : 0;
        if (extended)
            trailing += qFromLittleEndian<quint32>(part().data() + m_at);
        m_at += extended ? 4 : 0;
        return characters(count, flags & 0x01 ? 2 : 1) && skip(trailing);
    }

    bool characters(qsizetype count, qsizetype charSize)
    {
        const qsizetype here = (part().size() - m_at) / charSize;
        if (count <= here) {
            m_at += count * charSize;
            return true;
        }
        if (!nextPart() || part().isEmpty())
            return false;
        m_at = 1 + (count - here) * ((uchar(part()[0]) & 0x01) ? 2 : 1);
        return m_at <= part().size();
    }

    bool skip(qsizetype bytes)
    {
        while (bytes > part().size() - m_at) {
            bytes -= part().size() - m_at;
            if (!nextPart())
                return false;
        }
        m_at += bytes;
        return true;
    }

    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qsizetype m_at = 0;
};

} // namespace

// FreeXL takes the rest of a text that goes on in a CONTINUE record from that record alone, so a text
// that goes on in a third is misread with everything after it; such a file is refused before FreeXL
// reads it.
bool readWorkbookFile(const QString &path, Workbook &book, QString &error)
{
    book = Workbook();
    const QByteArray stream = biff8Stream(path);
    if (!SharedStringLayout(sharedStringRecords(stream)).textsFitTwoRecords()) {
        error = QStringLiteral("FreeXL: the workbook holds a text longer than FreeXL reads (more than "
                               "8221 characters) or its shared string table is damaged\n");
        return false;
    }
    const int result = readWithFreexl(path, book);
    if (result != FREEXL_OK) {
        error = freexlMessage(result);
        book = Workbook();
        return false;
    }
    addCodedCells(stream, book);
    return true;
}

} // namespace kalvo

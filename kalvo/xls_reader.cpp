// The BIFF records of an Excel 5.0/95 or 97-2003 workbook, taken from its OLE2 compound file with
// libgsf. Everything a record says (lengths, counts, offsets, indexes) is checked against the stream
// before it is used, and a file that does not hold together is refused as a whole.
#include "xls_reader.h"

#include "biff_records.h"
#include "regular_file.h"
#include "xls_writer.h"

#include <QHash>
#include <QMap>
#include <QStringDecoder>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>

#include <cstring>
#include <memory>

namespace kalvo {

namespace {

using namespace biff;

constexpr quint16 Biff5 = 0x0500;
constexpr quint16 Biff8 = 0x0600;
constexpr quint16 WindowsLatin1 = 1252;

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

QString damaged(const QString &what)
{
    return QStringLiteral("Damaged workbook: ") + what + QLatin1Char('\n');
}

QString takeMessage(GError *failure, const char *fallback)
{
    const QString message = QString::fromUtf8(failure ? failure->message : fallback);
    g_clear_error(&failure);
    return message;
}

int childIndex(GsfInfile *container, const char *name)
{
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        const char *childName = gsf_infile_name_by_index(container, i);
        if (childName && g_ascii_strcasecmp(childName, name) == 0)
            return i;
    }
    return -1;
}

// The bytes of the child stream; libgsf's size is believed only as far as the file could hold it.
bool readChild(GsfInfile *container, int index, qint64 fileSize, QByteArray &stream, QString &error)
{
    const GObjectPtr<GsfInput> child(gsf_infile_child_by_index(container, index));
    const QString name = QString::fromUtf8(gsf_infile_name_by_index(container, index));
    if (!child) {
        error = damaged(QStringLiteral("libgsf cannot open the %1 stream").arg(name));
        return false;
    }
    const gsf_off_t size = gsf_input_size(child.get());
    if (size < 0 || size > fileSize) {
        error = damaged(QStringLiteral("the %1 stream claims %2 bytes, more than the file holds").arg(name).arg(size));
        return false;
    }
    stream.resize(qsizetype(size));
    if (size > 0 && !gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8 *>(stream.data()))) {
        error = damaged(QStringLiteral("libgsf cannot read the %1 stream").arg(name));
        return false;
    }
    return true;
}

void ignoreLogMessage(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// libgsf tells of a damaged compound file on standard error as well as in its results; the results
// become the reader's words, and the printed lines would only come before them in every tool.
void silenceLibgsf()
{
    static const bool silenced = [] {
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, ignoreLogMessage, nullptr);
        return true;
    }();
    Q_UNUSED(silenced);
}

// The workbook stream of the compound file: "Workbook" of Excel 97-2003, else "Book" of Excel 5.0/95.
bool workbookStreamOf(const QByteArray &file, QByteArray &stream, QString &error)
{
    silenceLibgsf();
    static const QByteArray signature = QByteArray::fromHex("d0cf11e0a1b11ae1");
    if (!file.startsWith(signature)) {
        error = QStringLiteral("Not an Excel workbook: the file is not an OLE2 compound file\n");
        return false;
    }
    const GObjectPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), gsf_off_t(file.size()), FALSE));
    GError *failure = nullptr;
    const GObjectPtr<GsfInfile> container(input ? gsf_infile_msole_new(input.get(), &failure) : nullptr);
    if (!container) {
        error = damaged(
            QStringLiteral("libgsf cannot read the compound file (%1)").arg(takeMessage(failure, "no reason given")));
        return false;
    }
    int index = childIndex(container.get(), "Workbook");
    if (index < 0)
        index = childIndex(container.get(), "Book");
    if (index < 0) {
        error = QStringLiteral("Not an Excel workbook: the compound file holds no Workbook or Book stream\n");
        return false;
    }
    return readChild(container.get(), index, file.size(), stream, error);
}

// Qt's name of a Windows code page of 8-bit texts; empty for one that is not known.
QByteArray codePageName(quint16 codePage)
{
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    if ((codePage >= 437 && codePage <= 869) && codePage != 720)
        return "IBM" + QByteArray::number(codePage);
    switch (codePage) {
    case 367:
        return "US-ASCII";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
    case 32768:
        return "macintosh";
    case 32769:
        return "windows-1252";
    default:
        return QByteArray();
    }
}

struct SheetEntry
{
    QString name;
    qsizetype offset = 0;
};

bool isCellRecord(quint16 id)
{
    switch (id) {
    case BLANK:
    case MULBLANK:
    case NUMBER:
    case RK:
    case MULRK:
    case LABEL:
    case LABELSST:
    case RSTRING:
    case BOOLERR:
    case FORMULA:
        return true;
    default:
        return false;
    }
}

// Reads one workbook stream. Each step fails with the reason in m_error.
class BookReader
{
public:
    explicit BookReader(const QByteArray &stream) : m_stream(stream) {}

    bool read(Workbook &book);
    const QString &error() const { return m_error; }

private:
    bool fail(const QString &what)
    {
        m_error = damaged(what);
        return false;
    }
    bool next(const Record &current, Record &next, const QString &part);
    bool tooShort(const Record &record, qsizetype length);
    bool readGlobals();
    bool takeGlobalsRecord(const Record &record);
    bool readCodePage(const Record &record);
    bool readSheetEntry(const Record &record);
    bool readSharedStrings(const Record &record);
    bool readSharedString(ContinuedData &data, quint32 index, quint32 count);
    std::optional<QString> bytesText(QByteArrayView bytes);
    std::optional<QString> unicodeString(const Record &record, qsizetype at);
    std::optional<QString> cellString(const Record &record, qsizetype at);
    bool readSheet(const SheetEntry &entry, Worksheet &sheet);
    bool takeSheetRecord(const Record &record);
    bool readDimensions(const Record &record);
    bool readCell(const Record &record);
    bool readMultipleCells(const Record &record);
    bool readFormula(const Record &record);
    bool readFormulaText(const Record &record);
    bool putCell(int row, int column, const WorkbookCell &cell);
    bool checkColumn(int column);
    bool fitsBetweenExtents(qsizetype begin, qsizetype end);
    bool claimExtent(qsizetype begin, qsizetype end);

    const QByteArray &m_stream;
    QString m_error;
    bool m_biff8 = true;
    quint16 m_codePage = WindowsLatin1;
    bool m_haveStrings = false;
    QList<QString> m_strings;
    QList<SheetEntry> m_entries;
    // Where the globals and each sheet lie in the stream: the offset of the BOF, the end of the EOF.
    QMap<qsizetype, qsizetype> m_extents;
    // The sheet being read, and the cell of a formula whose text result the next STRING record holds.
    Worksheet *m_sheet = nullptr;
    std::optional<std::pair<int, int>> m_formulaText;
};

bool BookReader::next(const Record &current, Record &next, const QString &part)
{
    if (const std::optional<Record> record = recordAt(m_stream, current.end())) {
        next = *record;
        return true;
    }
    if (current.end() >= m_stream.size())
        return fail(QStringLiteral("no EOF record closes %1").arg(part));
    return fail(QStringLiteral("the record at offset %1 runs past the end of the stream").arg(current.end()));
}

bool BookReader::tooShort(const Record &record, qsizetype length)
{
    if (record.data.size() >= length)
        return false;
    fail(QStringLiteral("the %1 record at offset %2 is too short").arg(recordName(record.id)).arg(record.offset));
    return true;
}

bool BookReader::read(Workbook &book)
{
    if (!readGlobals())
        return false;
    for (const SheetEntry &entry : std::as_const(m_entries)) {
        Worksheet sheet;
        sheet.name = entry.name;
        if (!readSheet(entry, sheet))
            return false;
        book.sheets.append(std::move(sheet));
    }
    return true;
}

bool BookReader::readGlobals()
{
    const std::optional<Record> bof = recordAt(m_stream, 0);
    if (!bof || bof->id != BOF || bof->data.size() < 4)
        return fail(QStringLiteral("the workbook stream does not begin with a BOF record"));
    const quint16 version = u16At(bof->data, 0);
    if (version != Biff8 && version != Biff5) {
        m_error = QStringLiteral("Unsupported workbook: BIFF version 0x%1; Excel 5.0/95 and 97-2003 "
                                 "workbooks are read\n")
                      .arg(version, 4, 16, QLatin1Char('0'));
        return false;
    }
    m_biff8 = version == Biff8;
    Record record = *bof;
    while (next(record, record, QStringLiteral("the workbook globals"))) {
        if (record.id == EOF_)
            return claimExtent(0, record.end());
        if (!takeGlobalsRecord(record))
            return false;
    }
    return false;
}

bool BookReader::takeGlobalsRecord(const Record &record)
{
    switch (record.id) {
    case BOF:
        return fail(QStringLiteral("a BOF record at offset %1 inside the workbook globals").arg(record.offset));
    case FILEPASS:
        m_error = QStringLiteral("Encrypted workbook: the file is protected by a password\n");
        return false;
    case CODEPAGE:
        return readCodePage(record);
    case BOUNDSHEET:
        return readSheetEntry(record);
    case SST:
        return !m_biff8 || readSharedStrings(record);
    default:
        return true;
    }
}

// Excel 97-2003 texts carry their own encoding; the code page matters for Excel 5.0/95 texts only.
bool BookReader::readCodePage(const Record &record)
{
    if (tooShort(record, 2))
        return false;
    if (m_biff8)
        return true;
    m_codePage = u16At(record.data, 0);
    const QByteArray name = codePageName(m_codePage);
    if (!name.isEmpty() && QStringDecoder(name.constData()).isValid())
        return true;
    m_error = QStringLiteral("Unsupported workbook: its texts are in code page %1\n").arg(m_codePage);
    return false;
}

// Charts, macro sheets and modules have entries too; only worksheets are read.
bool BookReader::readSheetEntry(const Record &record)
{
    if (tooShort(record, m_biff8 ? 8 : 7))
        return false;
    if (uchar(record.data[5]) != 0)
        return true;
    const int length = uchar(record.data[6]);
    std::optional<QString> name;
    if (m_biff8)
        name = ContinuedData(m_stream, record, 8).characters(length, uchar(record.data[7]) & 0x01);
    else if (record.data.size() >= 7 + length)
        name = bytesText(record.data.sliced(7, length));
    if (!name)
        return m_error.isEmpty()
                   ? fail(QStringLiteral("the sheet name at offset %1 runs past its record").arg(record.offset))
                   : false;
    m_entries.append({*name, qsizetype(u32At(record.data, 0))});
    return true;
}

bool BookReader::readSharedStrings(const Record &record)
{
    if (m_haveStrings)
        return fail(QStringLiteral("a second SST record at offset %1").arg(record.offset));
    m_haveStrings = true;
    ContinuedData data(m_stream, record, 0);
    const std::optional<quint32> references = data.u32();
    const std::optional<quint32> count = data.u32();
    if (!references || !count)
        return !tooShort(record, 8);
    // Every text takes at least three bytes, so a count the records cannot hold reserves no memory.
    m_strings.reserve(std::min<qsizetype>(*count, m_stream.size() / 3));
    for (quint32 i = 0; i < *count; ++i) {
        if (!readSharedString(data, i, *count))
            return false;
    }
    return data.atEnd() || fail(QStringLiteral("the SST holds more than the %1 texts it counts").arg(*count));
}

// A text of the SST: count, flags, the counts of its formatting runs and of its extended data, the
// characters, then the runs and the extended data, which are passed over.
bool BookReader::readSharedString(ContinuedData &data, quint32 index, quint32 count)
{
    const std::optional<quint16> length = data.u16();
    const std::optional<quint8> flags = data.u8();
    std::optional<quint16> runs = quint16(0);
    std::optional<quint32> extended = quint32(0);
    if (flags && (*flags & 0x08))
        runs = data.u16();
    if (flags && runs && (*flags & 0x04))
        extended = data.u32();
    std::optional<QString> text;
    if (length && flags && runs && extended)
        text = data.characters(*length, *flags & 0x01);
    if (!text || !data.skip(qsizetype(*runs) * 4) || !data.skip(qsizetype(*extended)))
        return fail(QStringLiteral("the SST ends inside text %1 of the %2 it counts").arg(index + 1).arg(count));
    m_strings.append(*text);
    return true;
}

std::optional<QString> BookReader::bytesText(QByteArrayView bytes)
{
    QStringDecoder decoder(codePageName(m_codePage).constData(), QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    fail(QStringLiteral("a text that is not valid in the workbook's code page %1").arg(m_codePage));
    return std::nullopt;
}

// An Excel 97-2003 text of a cell record: 16-bit count, flags, characters, which may go on in
// CONTINUE records.
std::optional<QString> BookReader::unicodeString(const Record &record, qsizetype at)
{
    ContinuedData data(m_stream, record, at);
    const std::optional<quint16> length = data.u16();
    const std::optional<quint8> flags = data.u8();
    if (length && flags)
        return data.characters(*length, *flags & 0x01);
    return std::nullopt;
}

// The text of a LABEL, RSTRING or STRING record; an Excel 5.0/95 text is a 16-bit count and bytes.
std::optional<QString> BookReader::cellString(const Record &record, qsizetype at)
{
    std::optional<QString> text;
    if (m_biff8)
        text = unicodeString(record, at);
    else if (record.data.size() >= at + 2 && record.data.size() >= at + 2 + u16At(record.data, at))
        text = bytesText(record.data.sliced(at + 2, u16At(record.data, at)));
    if (!text && m_error.isEmpty())
        fail(QStringLiteral("the text of the %1 record at offset %2 runs past its record")
                 .arg(recordName(record.id))
                 .arg(record.offset));
    return text;
}

bool BookReader::readSheet(const SheetEntry &entry, Worksheet &sheet)
{
    if (entry.offset >= m_stream.size())
        return fail(
            QStringLiteral("sheet \"%1\" starts at offset %2, outside the stream").arg(entry.name).arg(entry.offset));
    const std::optional<Record> bof = recordAt(m_stream, entry.offset);
    if (!bof || bof->id != BOF)
        return fail(QStringLiteral("sheet \"%1\" does not start with a BOF record").arg(entry.name));
    if (!fitsBetweenExtents(entry.offset, bof->end()))
        return false;
    m_sheet = &sheet;
    m_formulaText.reset();
    const QString part = QStringLiteral("sheet \"%1\"").arg(entry.name);
    // Charts embedded in the sheet are substreams of their own inside it; their records are passed over.
    int depth = 1;
    Record record = *bof;
    while (next(record, record, part)) {
        depth += record.id == BOF ? 1 : record.id == EOF_ ? -1 : 0;
        if (depth == 0)
            return (!m_formulaText || readFormulaText(record)) && claimExtent(entry.offset, record.end());
        if (depth == 1 && !takeSheetRecord(record))
            return false;
    }
    return false;
}

bool BookReader::takeSheetRecord(const Record &record)
{
    if (m_formulaText && (record.id == STRING || isCellRecord(record.id)))
        return readFormulaText(record);
    switch (record.id) {
    case DIMENSIONS:
        return readDimensions(record);
    case MULRK:
    case MULBLANK:
        return readMultipleCells(record);
    case FORMULA:
        return readFormula(record);
    default:
        return !isCellRecord(record.id) || readCell(record);
    }
}

// Only a hint of the used range, but one beyond the sheet's limits tells of a damaged file.
bool BookReader::readDimensions(const Record &record)
{
    if (tooShort(record, m_biff8 ? 14 : 10))
        return false;
    const quint32 rows = m_biff8 ? u32At(record.data, 4) : u16At(record.data, 2);
    const quint16 columns = u16At(record.data, m_biff8 ? 10 : 6);
    if (rows <= quint32(WorkbookMaxRows) && columns <= WorkbookMaxColumns)
        return true;
    return fail(QStringLiteral("sheet \"%1\" claims %2 rows and %3 columns, beyond %4 rows and %5 columns")
                    .arg(m_sheet->name)
                    .arg(rows)
                    .arg(columns)
                    .arg(WorkbookMaxRows)
                    .arg(WorkbookMaxColumns));
}

WorkbookCell codedCell(WorkbookCell::Kind kind, int code)
{
    WorkbookCell cell;
    cell.kind = kind;
    cell.code = code;
    return cell;
}

WorkbookCell textCell(const QString &text)
{
    WorkbookCell cell;
    cell.kind = WorkbookCell::Kind::Text;
    cell.text = text;
    return cell;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, either divided by 100.
double rkNumber(quint32 rk)
{
    double number;
    if (rk & 0x02) {
        number = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&number, &bits, sizeof number);
    }
    return rk & 0x01 ? number / 100 : number;
}

WorkbookCell boolErrCell(QByteArrayView data)
{
    const bool isError = uchar(data[7]) != 0;
    const int value = uchar(data[6]);
    return isError ? codedCell(WorkbookCell::Kind::Error, value)
                   : codedCell(WorkbookCell::Kind::Boolean, value ? 1 : 0);
}

// Record kinds with one cell: row, column, XF, then the value.
bool BookReader::readCell(const Record &record)
{
    static const QHash<quint16, qsizetype> lengths{{BLANK, 6},     {NUMBER, 14}, {RK, 10},    {LABEL, 8},
                                                   {LABELSST, 10}, {RSTRING, 8}, {BOOLERR, 8}};
    if (tooShort(record, lengths.value(record.id)))
        return false;
    const int row = u16At(record.data, 0);
    const int column = u16At(record.data, 2);
    switch (record.id) {
    case BLANK:
        return checkColumn(column);
    case NUMBER:
        return putCell(row, column, WorkbookCell::fromNumber(doubleAt(record.data, 6)));
    case RK:
        return putCell(row, column, WorkbookCell::fromNumber(rkNumber(u32At(record.data, 6))));
    case BOOLERR:
        return putCell(row, column, boolErrCell(record.data));
    case LABELSST: {
        const quint32 index = u32At(record.data, 6);
        if (!m_biff8 || index >= quint32(m_strings.size()))
            return fail(QStringLiteral("sheet \"%1\" refers to text %2 of the SST, which holds %3")
                            .arg(m_sheet->name)
                            .arg(qint64(index) + 1)
                            .arg(m_strings.size()));
        return putCell(row, column, textCell(m_strings.at(index)));
    }
    default: {
        const std::optional<QString> text = cellString(record, 6);
        return text && putCell(row, column, textCell(*text));
    }
    }
}

// MULRK and MULBLANK: row, first column, one value per column, last column.
bool BookReader::readMultipleCells(const Record &record)
{
    const qsizetype valueSize = record.id == MULRK ? 6 : 2;
    if (tooShort(record, 6 + valueSize))
        return false;
    const int row = u16At(record.data, 0);
    const int first = u16At(record.data, 2);
    const int last = u16At(record.data, record.data.size() - 2);
    if ((record.data.size() - 6) % valueSize != 0 || last - first + 1 != (record.data.size() - 6) / valueSize)
        return fail(QStringLiteral("the %1 record at offset %2 does not hold the columns it names")
                        .arg(recordName(record.id))
                        .arg(record.offset));
    if (record.id == MULBLANK)
        return checkColumn(last);
    for (int column = first; column <= last; ++column) {
        const quint32 rk = u32At(record.data, 4 + (column - first) * 6 + 2);
        if (!putCell(row, column, WorkbookCell::fromNumber(rkNumber(rk))))
            return false;
    }
    return true;
}

// The last computed value of a formula; a text value stands in the STRING record that follows.
bool BookReader::readFormula(const Record &record)
{
    if (tooShort(record, 20))
        return false;
    const int row = u16At(record.data, 0);
    const int column = u16At(record.data, 2);
    const QByteArrayView value = record.data.sliced(6, 8);
    if (u16At(value, 6) != 0xFFFF)
        return putCell(row, column, WorkbookCell::fromNumber(doubleAt(value, 0)));
    switch (uchar(value[0])) {
    case 0:
        m_formulaText = std::pair(row, column);
        return checkColumn(column);
    case 1:
        return putCell(row, column, codedCell(WorkbookCell::Kind::Boolean, uchar(value[2]) ? 1 : 0));
    case 2:
        return putCell(row, column, codedCell(WorkbookCell::Kind::Error, uchar(value[2])));
    case 3:
        return putCell(row, column, textCell(QString()));
    default:
        return fail(QStringLiteral("the FORMULA record at offset %1 holds a result of unknown kind %2")
                        .arg(record.offset)
                        .arg(uchar(value[0])));
    }
}

// Called with the record after a formula with a text result: the STRING record, or the record that
// stands where it is missing.
bool BookReader::readFormulaText(const Record &record)
{
    const auto [row, column] = *m_formulaText;
    m_formulaText.reset();
    if (record.id != STRING)
        return fail(
            QStringLiteral("the formula in sheet \"%1\", row %2, column %3 has a text result but no STRING record")
                .arg(m_sheet->name)
                .arg(row + 1)
                .arg(column + 1));
    const std::optional<QString> text = cellString(record, 0);
    return text && putCell(row, column, textCell(*text));
}

bool BookReader::checkColumn(int column)
{
    return column < WorkbookMaxColumns
           || fail(QStringLiteral("sheet \"%1\" has a cell in column %2, beyond column %3")
                       .arg(m_sheet->name)
                       .arg(column + 1)
                       .arg(WorkbookMaxColumns));
}

// Rows are 16-bit numbers in every cell record, so only the column can lie beyond the sheet.
bool BookReader::putCell(int row, int column, const WorkbookCell &cell)
{
    if (!checkColumn(column))
        return false;
    QList<QList<WorkbookCell>> &rows = m_sheet->rows;
    if (row >= rows.size())
        rows.resize(row + 1);
    QList<WorkbookCell> &cells = rows[row];
    if (column >= cells.size())
        cells.resize(column + 1);
    cells[column] = cell;
    return true;
}

// Two sheets that share records, or a sheet inside the globals, tell of offsets that do not fit. A
// sheet's BOF is checked before the sheet is read, so that a thousand entries naming one sheet are
// refused at the second.
bool BookReader::fitsBetweenExtents(qsizetype begin, qsizetype end)
{
    const auto after = std::as_const(m_extents).upperBound(begin);
    const bool overlapsBefore = after != m_extents.cbegin() && std::prev(after).value() > begin;
    if (overlapsBefore || (after != m_extents.cend() && after.key() < end))
        return fail(QStringLiteral("two parts of the workbook overlap at offset %1").arg(begin));
    return true;
}

bool BookReader::claimExtent(qsizetype begin, qsizetype end)
{
    if (!fitsBetweenExtents(begin, end))
        return false;
    m_extents.insert(begin, end);
    return true;
}

} // namespace

bool readWorkbookBytes(const QByteArray &bytes, Workbook &book, QString &error)
{
    book = Workbook();
    QByteArray stream;
    if (!workbookStreamOf(bytes, stream, error))
        return false;
    BookReader reader(stream);
    if (reader.read(book))
        return true;
    error = reader.error();
    book = Workbook();
    return false;
}

bool readWorkbookFile(const QString &path, Workbook &book, QString &error)
{
    book = Workbook();
    QByteArray bytes;
    const FileError result = readRegularFile(path, WorkbookMaxFileSize, bytes);
    if (result != FileError::None) {
        error = fileErrorText(result, path) + QLatin1Char('\n');
        return false;
    }
    return readWorkbookBytes(bytes, book, error);
}

} // namespace kalvo

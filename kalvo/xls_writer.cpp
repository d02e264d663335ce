// The BIFF8 records of an Excel 97-2003 workbook and the OLE2 compound file around them.
#include "xls_writer.h"

#include "biff_records.h"
#include "regular_file.h"

#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kalvo {

namespace {

using namespace biff;

// Largest data part of one record; longer data goes on in CONTINUE records.
constexpr qsizetype MaxRecordData = 8224;
constexpr int MaxSheetName = 31;
constexpr qsizetype MinimumStream = 4096;
constexpr quint16 CodePageUtf16 = 1200;
constexpr quint16 Biff8 = 0x0600;
constexpr quint16 GlobalsSubstream = 0x0005;
constexpr quint16 WorksheetSubstream = 0x0010;
// Excel's fixed layout: 15 style XFs (0..14), then the default cell XF that every cell uses.
constexpr int StyleXfCount = 15;
constexpr quint16 CellXf = 15;
constexpr int FontCount = 4;

// The little-endian fields of one record's data.
class Fields
{
public:
    Fields &u8(quint8 value)
    {
        m_bytes.append(char(value));
        return *this;
    }
    Fields &u16(quint16 value) { return put(qToLittleEndian(value)); }
    Fields &u32(quint32 value) { return put(qToLittleEndian(value)); }
    Fields &bytes(const QByteArray &value)
    {
        m_bytes.append(value);
        return *this;
    }
    const QByteArray &data() const { return m_bytes; }

private:
    template<typename T>
    Fields &put(T value)
    {
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
        return *this;
    }

    QByteArray m_bytes;
};

// A stream of records: id, data length, data. The bytes are written in place, as a workbook may hold
// millions of records.
class Records
{
public:
    void add(quint16 id, QByteArrayView data)
    {
        begin(id);
        std::copy_n(data.data(), data.size(), grow(data.size()));
        end();
    }
    // A cell record: row, column, XF, then the value.
    void addCell(quint16 id, int row, int column, const char *value, int valueSize)
    {
        char *record = grow(4 + 6 + valueSize);
        qToLittleEndian<quint16>(id, record);
        qToLittleEndian<quint16>(quint16(6 + valueSize), record + 2);
        qToLittleEndian<quint16>(quint16(row), record + 4);
        qToLittleEndian<quint16>(quint16(column), record + 6);
        qToLittleEndian<quint16>(CellXf, record + 8);
        std::memcpy(record + 10, value, size_t(valueSize));
    }
    // A record whose data is appended piece by piece between begin and end.
    void begin(quint16 id)
    {
        m_recordStart = m_size;
        qToLittleEndian<quint16>(id, grow(4));
    }
    char *grow(qsizetype bytes)
    {
        if (m_size + bytes > m_bytes.size())
            m_bytes.resize(std::max(m_size + bytes, 2 * m_bytes.size()));
        char *out = m_bytes.data() + m_size;
        m_size += bytes;
        return out;
    }
    void end() { qToLittleEndian<quint16>(quint16(recordData()), m_bytes.data() + m_recordStart + 2); }
    // The data bytes of the record begun last.
    qsizetype recordData() const { return m_size - m_recordStart - 4; }
    void put32(qsizetype at, quint32 value) { qToLittleEndian<quint32>(value, m_bytes.data() + at); }
    void reserve(qsizetype size) { m_bytes.resize(std::max(size, m_bytes.size())); }
    qsizetype size() const { return m_size; }
    QByteArray take()
    {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
    qsizetype m_recordStart = 0;
};

bool fitsLatin1(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Characters of a BIFF8 string: one byte each when all fit Latin-1, else UTF-16LE.
QByteArray stringCharacters(const QString &text, bool compressed)
{
    if (compressed)
        return text.toLatin1();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// ShortXLUnicodeString: 8-bit count, high-byte flag, characters.
QByteArray shortString(const QString &text)
{
    const bool compressed = fitsLatin1(text);
    return Fields().u8(quint8(text.size())).u8(compressed ? 0 : 1)
        .bytes(stringCharacters(text, compressed)).data();
}

QByteArray bofRecord(quint16 substream)
{
    // version, substream type, build, year, file history flags, lowest BIFF version (8)
    return Fields().u16(Biff8).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).data();
}

QByteArray window1Record()
{
    // position, size, flags (scroll bars and sheet tabs shown), active tab, first tab,
    // selected tabs, tab bar width ratio
    return Fields().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(600)
        .data();
}

QByteArray fontRecord()
{
    // height in 1/20 pt, attributes, colour (automatic), weight, escapement, underline, family,
    // character set, reserved, name
    return Fields().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0)
        .bytes(shortString(QStringLiteral("Arial"))).data();
}

// Style XFs 1 and 2 use font 1, 3 and 4 font 2, as Excel writes them.
quint16 styleXfFont(int index)
{
    return index == 1 || index == 2 ? 1 : index == 3 || index == 4 ? 2 : 0;
}

QByteArray xfRecord(quint16 font, quint16 typeAndParent, quint8 usedAttributes)
{
    // font, number format, type/protection/parent, alignment (bottom), rotation, indent,
    // used attributes, border lines and colours, pattern colours (automatic)
    return Fields().u16(font).u16(0).u16(typeAndParent).u8(0x20).u8(0).u8(0).u8(usedAttributes)
        .u32(0).u32(0).u16(0x20C0).data();
}

QByteArray styleRecord()
{
    // built-in style "Normal" on style XF 0, no outline level
    return Fields().u16(0x8000).u8(0).u8(0xFF).data();
}

QByteArray boundSheetRecord(quint32 substreamOffset, const QString &name)
{
    // stream offset of the sheet's BOF, visible, worksheet, name
    return Fields().u32(substreamOffset).u8(0).u8(0).bytes(shortString(name)).data();
}

QByteArray dimensionsRecord(quint32 rows, quint16 columns)
{
    // first row, last row + 1, first column, last column + 1, reserved
    return Fields().u32(0).u32(rows).u16(0).u16(columns).u16(0).data();
}

QByteArray window2Record(bool selected)
{
    // flags (grid, headers, zeros, outline shown; selected and shown tab for the active sheet),
    // top row, left column, grid colour, reserved, zoom levels, reserved
    return Fields().u16(selected ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0)
        .u32(0).data();
}

// FNV-1a over the UTF-16 code units: cell texts are short, and Qt's general hash costs several times
// as much on them.
quint32 textHash(QStringView text)
{
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : text)
        hash = (hash ^ c.unicode()) * 1099511628211ull;
    return quint32(hash ^ (hash >> 32));
}

// The shared string table: each distinct text once, cells refer to it by index. It holds views of the
// cells' texts, which outlive it. A table of hash and index pairs finds a text again; a sheet can have
// a million texts, and a compact table keeps the look-ups in cache.
class SharedStrings
{
public:
    void reserve(qsizetype cells)
    {
        qsizetype capacity = 16;
        while (capacity < cells * 2)
            capacity *= 2;
        m_slots.assign(size_t(capacity), Slot{});
        m_texts.reserve(cells);
    }

    quint32 add(QStringView text)
    {
        ++m_references;
        const quint32 hash = textHash(text) | 1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.hash == 0) {
                slot = {hash, quint32(m_texts.size())};
                m_texts.append(text);
                m_characters += text.size();
                return slot.index;
            }
            if (slot.hash == hash && m_texts.at(slot.index) == text)
                return slot.index;
        }
    }
    const QList<QStringView> &texts() const { return m_texts; }
    quint32 references() const { return m_references; }
    qsizetype characters() const { return m_characters; }

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 index = 0;
    };

    std::vector<Slot> m_slots;
    QList<QStringView> m_texts;
    quint32 m_references = 0;
    qsizetype m_characters = 0;
};

// Writes the SST record and its CONTINUE records. A string's count and flags never stand apart from
// its first character; its characters go on in as many CONTINUE records as they need, each starting
// with a new flags byte.
// Every dsst-th string is indexed in EXTSST with its position in the stream.
class SharedStringsWriter
{
public:
    SharedStringsWriter(Records &out, const SharedStrings &strings)
        : m_out(out)
        , m_perBucket(quint16(std::max<qsizetype>(8, (strings.texts().size() + 127) / 128)))
    {
        m_out.begin(SST);
        char *counts = m_out.grow(8);
        qToLittleEndian<quint32>(strings.references(), counts);
        qToLittleEndian<quint32>(quint32(strings.texts().size()), counts + 4);
        m_extsst.u16(m_perBucket);
        for (qsizetype i = 0; i < strings.texts().size(); ++i)
            addString(strings.texts().at(i), i % m_perBucket == 0);
        m_out.end();
        m_out.add(EXTSST, m_extsst.data());
    }

private:
    void addString(QStringView text, bool indexed)
    {
        const bool compressed = fitsLatin1(text);
        const qsizetype charSize = compressed ? 1 : 2;
        if (MaxRecordData - m_out.recordData() < 3 + charSize)
            continueRecord();
        if (indexed) {
            const qsizetype inRecord = 4 + m_out.recordData();
            m_extsst.u32(quint32(m_out.size())).u16(quint16(inRecord)).u16(0);
        }
        char *header = m_out.grow(3);
        qToLittleEndian<quint16>(quint16(text.size()), header);
        header[2] = compressed ? 0 : 1;
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype room = (MaxRecordData - m_out.recordData()) / charSize;
            if (room == 0) {
                continueRecord();
                *m_out.grow(1) = char(compressed ? 0 : 1);
                continue;
            }
            const qsizetype part = std::min(room, text.size() - done);
            appendCharacters(text.sliced(done, part), compressed);
            done += part;
        }
    }

    void appendCharacters(QStringView characters, bool compressed)
    {
        char *out = m_out.grow(characters.size() * (compressed ? 1 : 2));
        if (!compressed) {
            qToLittleEndian<quint16>(characters.utf16(), characters.size(), out);
            return;
        }
        for (const QChar c : characters)
            *out++ = char(c.unicode());
    }

    void continueRecord()
    {
        m_out.end();
        m_out.begin(CONTINUE);
    }

    Records &m_out;
    const quint16 m_perBucket;
    Fields m_extsst;
};

using StringIndex = std::vector<quint32>::const_iterator;

// The shared string index of each text cell of the book, in the order the cells are written.
std::vector<quint32> sharedStringIndexes(const Workbook &book, SharedStrings &strings)
{
    qsizetype cells = 0;
    for (const Worksheet &sheet : book.sheets)
        cells += sheet.rows.size() * sheet.columnCount();
    strings.reserve(cells);
    std::vector<quint32> indexes;
    indexes.reserve(size_t(cells));
    for (const Worksheet &sheet : book.sheets) {
        for (const QList<WorkbookCell> &row : sheet.rows) {
            for (const WorkbookCell &cell : row) {
                if (cell.kind == WorkbookCell::Kind::Text)
                    indexes.push_back(strings.add(cell.text));
            }
        }
    }
    return indexes;
}

void addCell(Records &out, int row, int column, const WorkbookCell &cell, StringIndex &nextString)
{
    using Kind = WorkbookCell::Kind;
    char value[8];
    switch (cell.kind) {
    case Kind::Empty:
        return;
    case Kind::Text:
        qToLittleEndian<quint32>(*nextString++, value);
        out.addCell(LABELSST, row, column, value, 4);
        return;
    case Kind::Number: {
        quint64 bits;
        std::memcpy(&bits, &cell.number, sizeof bits);
        qToLittleEndian<quint64>(bits, value);
        out.addCell(NUMBER, row, column, value, 8);
        return;
    }
    case Kind::Boolean:
    case Kind::Error:
        value[0] = char(cell.code);
        value[1] = cell.kind == Kind::Error ? 1 : 0;
        out.addCell(BOOLERR, row, column, value, 2);
        return;
    }
}

void addSheetSubstream(Records &out, const Worksheet &sheet, bool selected, StringIndex &nextString)
{
    out.add(BOF, bofRecord(WorksheetSubstream));
    out.add(DIMENSIONS, dimensionsRecord(quint32(sheet.rows.size()), quint16(sheet.columnCount())));
    for (qsizetype row = 0; row < sheet.rows.size(); ++row) {
        const QList<WorkbookCell> &cells = sheet.rows.at(row);
        for (qsizetype column = 0; column < cells.size(); ++column)
            addCell(out, int(row), int(column), cells.at(column), nextString);
    }
    out.add(WINDOW2, window2Record(selected));
    out.add(EOF_, QByteArray());
}

void addGlobalsBeforeSheets(Records &out)
{
    out.add(BOF, bofRecord(GlobalsSubstream));
    out.add(CODEPAGE, Fields().u16(CodePageUtf16).data());
    out.add(WINDOW1, window1Record());
    for (int i = 0; i < FontCount; ++i)
        out.add(FONT, fontRecord());
    for (int i = 0; i < StyleXfCount; ++i)
        out.add(XF, xfRecord(styleXfFont(i), 0xFFF5, i == 0 ? 0x00 : 0xF4));
    out.add(XF, xfRecord(0, 0x0001, 0x00));
    out.add(STYLE, styleRecord());
}

// Room for the whole stream, so that it is not moved while it grows: cell records of at most 18
// bytes, the texts at two bytes a character with their headers, and the records around them.
qsizetype estimatedStreamSize(const Workbook &book, const SharedStrings &strings, qsizetype textCells)
{
    qsizetype size = MinimumStream + textCells * 14 + strings.texts().size() * 3 + strings.characters() * 2
                     + strings.characters() * 2 / (MaxRecordData - 16) * 5;
    for (const Worksheet &sheet : book.sheets) {
        for (const QList<WorkbookCell> &row : sheet.rows)
            size += row.size() * 18;
    }
    return size;
}

bool validSheetName(const QString &name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    if (name.isEmpty() || name.size() > MaxSheetName || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool cellsFit(const Worksheet &sheet, QString &error)
{
    if (sheet.rows.size() > WorkbookMaxRows) {
        error = QStringLiteral("Number of rows cannot be greater than %1\n").arg(WorkbookMaxRows);
        return false;
    }
    if (sheet.columnCount() > WorkbookMaxColumns) {
        error = QStringLiteral("Number of columns cannot be greater than %1\n").arg(WorkbookMaxColumns);
        return false;
    }
    for (const QList<WorkbookCell> &row : sheet.rows) {
        for (const WorkbookCell &cell : row) {
            if (cell.text.size() > WorkbookMaxText) {
                error = QStringLiteral("Cell text cannot be longer than %1 characters\n").arg(WorkbookMaxText);
                return false;
            }
        }
    }
    return true;
}

bool sheetFits(const Workbook &book, qsizetype index, QString &error)
{
    const Worksheet &sheet = book.sheets.at(index);
    if (!validSheetName(sheet.name)) {
        error = QStringLiteral("Invalid sheet name:%1\n").arg(sheet.name);
        return false;
    }
    if (book.indexOf(sheet.name) != index) {
        error = QStringLiteral("Duplicate sheet name:%1\n").arg(sheet.name);
        return false;
    }
    return cellsFit(sheet, error);
}

} // namespace

bool fitsWorkbookFormat(const Workbook &book, QString &error)
{
    if (book.sheets.isEmpty()) {
        error = QStringLiteral("A workbook needs at least one sheet\n");
        return false;
    }
    for (qsizetype i = 0; i < book.sheets.size(); ++i) {
        if (!sheetFits(book, i, error))
            return false;
    }
    return true;
}

// Sheet substreams follow the globals, whose BOUNDSHEET records point at them; the shared strings
// of all sheets are gathered first, since SST stands in the globals.
QByteArray workbookStream(const Workbook &book)
{
    SharedStrings strings;
    const std::vector<quint32> stringIndexes = sharedStringIndexes(book, strings);
    Records out;
    out.reserve(estimatedStreamSize(book, strings, qsizetype(stringIndexes.size())));
    addGlobalsBeforeSheets(out);
    QList<qsizetype> sheetOffsets;
    for (const Worksheet &sheet : book.sheets) {
        sheetOffsets.append(out.size() + 4);
        out.add(BOUNDSHEET, boundSheetRecord(0, sheet.name));
    }
    SharedStringsWriter(out, strings);
    out.add(EOF_, QByteArray());
    StringIndex nextString = stringIndexes.cbegin();
    for (qsizetype i = 0; i < book.sheets.size(); ++i) {
        out.put32(sheetOffsets.at(i), quint32(out.size()));
        addSheetSubstream(out, book.sheets.at(i), i == 0, nextString);
    }
    // Excel wants a Workbook stream of at least 4096 bytes, which the compound file then keeps out of
    // its short-sector stream; readers stop at the last EOF.
    if (out.size() < MinimumStream) {
        const qsizetype padding = MinimumStream - out.size();
        std::memset(out.grow(padding), 0, size_t(padding));
    }
    return out.take();
}

bool compoundFileBytes(const QByteArray &stream, QByteArray &bytes, QString &error)
{
    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *container = gsf_outfile_msole_new(memory);
    GsfOutput *child = gsf_outfile_new_child(container, "Workbook", FALSE);
    bool written = gsf_output_write(child, gsf_off_t(stream.size()),
                                    reinterpret_cast<const guint8 *>(stream.constData()));
    if (!written && gsf_output_error(child))
        error = QString::fromUtf8(gsf_output_error(child)->message) + QLatin1Char('\n');
    written = gsf_output_close(child) && written;
    g_object_unref(child);
    written = gsf_output_close(GSF_OUTPUT(container)) && written;
    g_object_unref(container);
    if (written) {
        const char *data = reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory)));
        bytes = QByteArray(data, qsizetype(gsf_output_size(memory)));
    } else if (error.isEmpty()) {
        error = QStringLiteral("Error building the workbook file\n");
    }
    g_object_unref(memory);
    return written;
}

bool workbookFileBytes(const Workbook &book, QByteArray &bytes, QString &error)
{
    if (!fitsWorkbookFormat(book, error) || !compoundFileBytes(workbookStream(book), bytes, error))
        return false;
    if (bytes.size() <= WorkbookMaxFileSize)
        return true;
    error = QStringLiteral("The workbook file would be larger than %1 bytes\n").arg(WorkbookMaxFileSize);
    return false;
}

bool writeWorkbookFile(const QString &path, const Workbook &book, QString &error)
{
    QByteArray bytes;
    if (!workbookFileBytes(book, bytes, error))
        return false;
    const FileError result = replaceRegularFile(path, bytes);
    if (result == FileError::None)
        return true;
    error = fileErrorText(result, path) + QLatin1Char('\n');
    return false;
}

} // namespace kalvo

#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace kalvo::biff {

// The record kinds of an Excel 5.0/95 (BIFF5) and 97-2003 (BIFF8) workbook stream that are read or
// written.
enum RecordId : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    FILEPASS = 0x002F,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    FONT = 0x0031,
    XF = 0x00E0,
    STYLE = 0x0293,
    EXTSST = 0x00FF,
    WINDOW2 = 0x023E,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    DIMENSIONS = 0x0200,
    BLANK = 0x0201,
    MULBLANK = 0x00BE,
    NUMBER = 0x0203,
    RK = 0x027E,
    MULRK = 0x00BD,
    LABEL = 0x0204,
    LABELSST = 0x00FD,
    RSTRING = 0x00D6,
    BOOLERR = 0x0205,
    FORMULA = 0x0006,
    STRING = 0x0207,
    SHRFMLA = 0x04BC,
    ARRAY = 0x0221,
    TABLE = 0x0236,
};

// The record's name for messages: "SST", or its number for kinds not read.
QString recordName(quint16 id);

// One record of the stream: its kind, where its header starts and its data.
struct Record
{
    quint16 id = 0;
    qsizetype offset = 0;
    QByteArrayView data;

    qsizetype end() const { return offset + 4 + data.size(); }
};

// The record whose header starts at offset. Nothing when the header or the data would reach past the
// end of the stream.
std::optional<Record> recordAt(QByteArrayView stream, qsizetype offset);

quint16 u16At(QByteArrayView data, qsizetype at);
quint32 u32At(QByteArrayView data, qsizetype at);
double doubleAt(QByteArrayView data, qsizetype at);

// The data of a record and of the CONTINUE records right after it, read as one run of bytes. Texts
// that go on in a CONTINUE record start it again with a flags byte that says how their characters
// are stored, which characters() reads; every other field simply goes on.
class ContinuedData
{
public:
    ContinuedData(QByteArrayView stream, const Record &first, qsizetype start);

    std::optional<quint8> u8();
    std::optional<quint16> u16();
    std::optional<quint32> u32();
    bool skip(qsizetype bytes);
    // count characters, one byte each (Latin-1) unless highBytes, then two (UTF-16LE).
    std::optional<QString> characters(qsizetype count, bool highBytes);
    bool atEnd() const;

private:
    qsizetype left() const { return m_parts.at(m_part).size() - m_at; }
    bool nextPart();

    std::optional<quint32> littleEndian(int bytes);

    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qsizetype m_at = 0;
};

} // namespace kalvo::biff

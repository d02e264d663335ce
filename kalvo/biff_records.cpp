/*
 * Splits a workbook stream into records and reads fields that may run on across CONTINUE records.
 * recordAt checks the bounds and returns a view of the data; ContinuedData gathers such views once
 * and then moves a cursor forward through them. Nothing is copied until a value is read, so the
 * stream's bytes must outlive the records and readers made from it. A read that runs out of data
 * returns nothing, but may already have moved the cursor.
 */
#include "biff_records.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kalvo::biff {

QString recordName(quint16 id)
{
    switch (id) {
    case BOF:
        return QStringLiteral("BOF");
    case EOF_:
        return QStringLiteral("EOF");
    case CODEPAGE:
        return QStringLiteral("CODEPAGE");
    case BOUNDSHEET:
        return QStringLiteral("BOUNDSHEET");
    case SST:
        return QStringLiteral("SST");
    case DIMENSIONS:
        return QStringLiteral("DIMENSIONS");
    case BLANK:
        return QStringLiteral("BLANK");
    case MULBLANK:
        return QStringLiteral("MULBLANK");
    case NUMBER:
        return QStringLiteral("NUMBER");
    case RK:
        return QStringLiteral("RK");
    case MULRK:
        return QStringLiteral("MULRK");
    case LABEL:
        return QStringLiteral("LABEL");
    case LABELSST:
        return QStringLiteral("LABELSST");
    case RSTRING:
        return QStringLiteral("RSTRING");
    case BOOLERR:
        return QStringLiteral("BOOLERR");
    case FORMULA:
        return QStringLiteral("FORMULA");
    case STRING:
        return QStringLiteral("STRING");
    default:
        // Four hex digits with leading zeros: FONT, which has no case above, gives "0x0031".
        return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
    }
}

std::optional<Record> recordAt(QByteArrayView stream, qsizetype offset)
{
    // The header is two bytes of kind and two of length. Comparing what remains, rather than
    // adding to offset, cannot overflow and also rejects an offset past the end.
    if (offset < 0 || stream.size() - offset < 4)
        return std::nullopt;
    const qsizetype length = u16At(stream, offset + 2);
    // Data may end exactly with the stream: 10 bytes from offset 0 allow a length of 6, but not 7.
    if (stream.size() - offset - 4 < length)
        return std::nullopt;
    return Record{u16At(stream, offset), offset, stream.sliced(offset + 4, length)};
}

// Does no bounds check; the caller must make sure that two bytes exist at this position. The
// position need not be aligned.
quint16 u16At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.data() + at);
}

quint32 u32At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.data() + at);
}

double doubleAt(QByteArrayView data, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
    double number;
    // Copies the bit pattern; an assignment would convert the integer's value instead.
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

ContinuedData::ContinuedData(QByteArrayView stream, const Record &first, qsizetype start) : m_at(start)
{
    m_parts.append(first.data);
    // The chain ends at the first record of another kind or at one that does not fit in the
    // stream. The first part is always present, so left() has a part to measure even without
    // CONTINUE records.
    for (std::optional<Record> next = recordAt(stream, first.end()); next && next->id == CONTINUE;
         next = recordAt(stream, next->end()))
        m_parts.append(next->data);
}

bool ContinuedData::nextPart()
{
    if (m_part + 1 >= m_parts.size())
        return false;
    ++m_part;
    m_at = 0;
    return true;
}

std::optional<quint32> ContinuedData::littleEndian(int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        // A loop rather than a single test, because a CONTINUE record may be empty. A field can be
        // split: 0x34 ending one part and 0x12 starting the next read as 0x1234.
        while (left() == 0) {
            if (!nextPart())
                return std::nullopt;
        }
        value |= quint32(uchar(m_parts.at(m_part)[m_at++])) << (8 * i);
    }
    return value;
}

std::optional<quint8> ContinuedData::u8()
{
    const std::optional<quint32> value = littleEndian(1);
    return value ? std::optional<quint8>(quint8(*value)) : std::nullopt;
}

std::optional<quint16> ContinuedData::u16()
{
    const std::optional<quint32> value = littleEndian(2);
    return value ? std::optional<quint16>(quint16(*value)) : std::nullopt;
}

std::optional<quint32> ContinuedData::u32()
{
    return littleEndian(4);
}

bool ContinuedData::skip(qsizetype bytes)
{
    // With 3 bytes left, skipping 5 ends 2 bytes into the next part. Skipping exactly what is left
    // stays at the end of the current part. The count must not be negative.
    while (bytes > left()) {
        bytes -= left();
        if (!nextPart())
            return false;
    }
    m_at += bytes;
    return true;
}

// A UTF-16 character is never split between two records; a record that ends inside one is damaged.
std::optional<QString> ContinuedData::characters(qsizetype count, bool highBytes)
{
    QString text(count, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < count) {
        // Reached only while characters are still missing, so a text that ends exactly with its
        // part does not consume a flags byte from the next. The new flag replaces highBytes, and
        // the width may change in mid-text.
        if (left() == 0) {
            if (!nextPart() || left() == 0)
                return std::nullopt;
            highBytes = uchar(m_parts.at(m_part)[m_at++]) & 0x01;
        }
        const qsizetype charSize = highBytes ? 2 : 1;
        // With 10 two-byte characters wanted and 7 bytes left, 3 are taken; the odd byte then
        // gives 0 on the next pass, which is refused.
        const qsizetype part = std::min(count - done, left() / charSize);
        if (part == 0)
            return std::nullopt;
        const char *bytes = m_parts.at(m_part).data() + m_at;
        char16_t *out = reinterpret_cast<char16_t *>(text.data()) + done;
        // The cast through uchar keeps byte 0xE9 as U+00E9; a signed char would be extended to
        // 0xFFE9.
        if (highBytes)
            qFromLittleEndian<quint16>(bytes, part, out);
        else
            std::transform(bytes, bytes + part, out, [](char c) { return char16_t(uchar(c)); });
        m_at += part * charSize;
        done += part;
    }
    return text;
}

bool ContinuedData::atEnd() const
{
    if (left() != 0)
        return false;
    // Empty parts after the cursor hold nothing to read, so they still count as the end.
    return std::all_of(m_parts.cbegin() + m_part + 1, m_parts.cend(),
                       [](QByteArrayView part) { return part.isEmpty(); });
}

} // namespace kalvo::biff

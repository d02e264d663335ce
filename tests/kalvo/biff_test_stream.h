/*
 * Builds the bytes of a workbook stream from records, in the Excel 97 or the Excel 95 form. A test
 * fills a BiffBook with sheets and records; stream() then puts the globals first and the sheets
 * after them, with sheet offsets worked out from the sizes of what precedes them. The functions at
 * the end take a finished compound file and return a copy in which fields of its Workbook stream
 * are changed. Numbers are stored low byte first on every machine.
 */
#pragma once

// Workbook streams and compound files built byte by byte, whole or with one thing wrong.

#include "biff_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

inline QByteArray le16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray leDouble(double value)
{
    quint64 bits;
    // The bit pattern is copied into an integer because the byte order is converted on integers;
    // the value itself must not be converted.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

inline QByteArray utf16(const QString &text)
{
    // size() counts UTF-16 units, so a character outside the basic plane takes four bytes here.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// Row, column and the default cell format of a cell record.
inline QByteArray cellHead(int row, int column)
{
    return le16(quint16(row)) + le16(quint16(column)) + le16(15);
}

// An Excel 97-2003 text with a count of countBytes bytes: one byte a character when all are Latin-1.
inline QByteArray unicodeText(const QString &text, int countBytes)
{
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    // A one-byte count holds at most 255 characters. The flag byte after the count tells the
    // width: "AB" with a 16-bit count gives 02 00 00 41 42, and "防" gives 01 00 01 32 96.
    const QByteArray count = countBytes == 1 ? QByteArray(1, char(text.size())) : le16(quint16(text.size()));
    return count + QByteArray(1, latin1 ? 0 : 1) + (latin1 ? text.toLatin1() : utf16(text));
}

// An Excel 5.0/95 text: 16-bit count and the bytes in the code page.
inline QByteArray byteText(const QString &text, const char *codePage)
{
    QStringEncoder encoder(codePage);
    const QByteArray bytes = encoder(text);
    // The count is of bytes, not characters: "防区" in GBK has a count of 4.
    return le16(quint16(bytes.size())) + bytes;
}

struct BiffRecord
{
    quint16 id;
    QByteArray data;
};

inline QByteArray recordBytes(const BiffRecord &record)
{
    // The length field has 16 bits, so it is right only for data below 65536 bytes.
    return le16(record.id) + le16(quint16(record.data.size())) + record.data;
}

class BiffSheet
{
public:
    void add(quint16 id, const QByteArray &data) { records.append({id, data}); }
    // Adds a cell that refers to a shared text by its position in the table. The index is written
    // as given, even one beyond the table.
    void labelSst(int row, int column, quint32 index)
    {
        add(kalvo::biff::LABELSST, cellHead(row, column) + le32(index));
    }

    QString name;
    QList<BiffRecord> records;
};

// The globals (BOF, the records added, BOUNDSHEETs, SST, EOF) and the sheets after them.
class BiffBook
{
public:
    enum Version { Excel97, Excel95 };

    explicit BiffBook(Version version = Excel97) : m_version(version) {}

    BiffSheet &globals() { return m_globals; }
    void sharedStrings(const QStringList &texts)
    {
        // Both counts of the table get the number of texts, however many cells refer to them. A
        // second call replaces the table, and an empty list still yields a table with zero counts.
        m_sst = le32(quint32(texts.size())) + le32(quint32(texts.size()));
        for (const QString &text : texts)
            m_sst += unicodeText(text, 2);
    }
    // Finds the sheet by name or adds it. The reference holds only until another new sheet is
    // added, as the list may then move its elements.
    BiffSheet &sheet(const QString &name)
    {
        for (BiffSheet &sheet : m_sheets) {
            if (sheet.name == name)
                return sheet;
        }
        m_sheets.append(BiffSheet{name, {}});
        m_offsets.append(-1);
        return m_sheets.last();
    }
    // Changes only the offset written in the sheet's BOUNDSHEET record; the sheet's bytes stay
    // where they are. The sheet has to exist already, and a negative value brings the computed
    // offset back.
    void pointSheetAt(int index, qsizetype offset) { m_offsets[index] = offset; }
    // Leaves out the EOF of the globals alone; the sheets keep theirs.
    void withoutEof() { m_eof = false; }

    qsizetype sheetOffset(int index = 0) const
    {
        // The globals are built with zero offsets just to be measured. An offset takes four bytes
        // whatever its value, so their size is the same as in the real stream.
        qsizetype offset = globalsBytes(QList<qsizetype>(m_sheets.size(), 0)).size();
        for (int i = 0; i < index; ++i)
            offset += sheetBytes(m_sheets.at(i)).size();
        return offset;
    }
    // Where a record added to a sheet starts.
    qsizetype recordOffset(int sheet, int record) const
    {
        // The BOF is not among the sheet's records, so record 0 starts right behind it: 20 bytes
        // into an Excel 97 sheet, 12 into an Excel 95 one.
        qsizetype offset = sheetOffset(sheet) + recordBytes(bof(0x0010)).size();
        for (int i = 0; i < record; ++i)
            offset += recordBytes(m_sheets.at(sheet).records.at(i)).size();
        return offset;
    }

    QByteArray stream() const
    {
        QList<qsizetype> offsets;
        for (int i = 0; i < m_sheets.size(); ++i)
            offsets.append(m_offsets.at(i) >= 0 ? m_offsets.at(i) : sheetOffset(i));
        QByteArray stream = globalsBytes(offsets);
        for (const BiffSheet &sheet : m_sheets)
            stream += sheetBytes(sheet);
        return stream;
    }

private:
    BiffRecord bof(quint16 kind) const
    {
        const quint16 version = m_version == Excel97 ? 0x0600 : 0x0500;
        QByteArray data = le16(version) + le16(kind) + le16(0x0DBB) + le16(0x07CC);
        // The Excel 97 form has 16 bytes of data, the older one stops after the first 8.
        if (m_version == Excel97)
            data += le32(0) + le32(6);
        return {kalvo::biff::BOF, data};
    }
    QByteArray globalsBytes(const QList<qsizetype> &offsets) const
    {
        QByteArray bytes = recordBytes(bof(0x0005));
        for (const BiffRecord &record : m_globals.records)
            bytes += recordBytes(record);
        for (int i = 0; i < m_sheets.size(); ++i) {
            const QString &name = m_sheets.at(i).name;
            QByteArray NameBytes;
            // Excel 97 names carry a flag byte after the one-byte count; the older form has only
            // the count of encoded bytes and then the bytes in the code page.
            if (m_version == Excel97) {
                NameBytes = unicodeText(name, 1);
            } else {
                QStringEncoder encoder("GBK");
                const QByteArray encoded = encoder(name);
                NameBytes = QByteArray(1, char(encoded.size())) + encoded;
            }
            bytes += recordBytes(
                {kalvo::biff::BOUNDSHEET, le32(quint32(offsets.at(i))) + QByteArray(2, '\0') + NameBytes});
        }
        if (!m_sst.isEmpty())
            bytes += recordBytes({kalvo::biff::SST, m_sst});
        if (m_eof)
            bytes += recordBytes({kalvo::biff::EOF_, {}});
        return bytes;
    }
    QByteArray sheetBytes(const BiffSheet &sheet) const
    {
        QByteArray bytes = recordBytes(bof(0x0010));
        for (const BiffRecord &record : sheet.records)
            bytes += recordBytes(record);
        return bytes + recordBytes({kalvo::biff::EOF_, {}});
    }

    Version m_version;
    BiffSheet m_globals;
    QByteArray m_sst;
    QList<BiffSheet> m_sheets;
    // Runs parallel to m_sheets, so both must grow together; -1 means that stream() computes the
    // offset.
    QList<qsizetype> m_offsets;
    bool m_eof = true;
};

// The directory entry of the stream named "Workbook" in a compound file of 512-byte sectors.
inline qsizetype workbookEntry(const QByteArray &file)
{
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512: sector 1 is at
    // 1024. The field at 0x30 names the first directory sector.
    const qsizetype directory = (qsizetype(qFromLittleEndian<quint32>(file.constData() + 0x30)) + 1) * 512;
    const QByteArray name = utf16(QStringLiteral("Workbook"));
    // Entries of 128 bytes are read one after another up to the end of the file, without following
    // the directory's sector chain. The functions below add field offsets to the result, so they
    // need a file that has the entry.
    for (qsizetype entry = directory; entry + 128 <= file.size(); entry += 128) {
        if (file.mid(entry, name.size()) == name)
            return entry;
    }
    return -1;
}

inline QByteArray withWorkbookStart(QByteArray file, quint32 sector)
{
    // Works on the function's own copy; the caller's array stays as it was. The start sector is at
    // 0x74 of the entry, the stream size at 0x78.
    qToLittleEndian(sector, file.data() + workbookEntry(file) + 0x74);
    return file;
}

inline QByteArray withWorkbookSize(QByteArray file, quint32 size)
{
    qToLittleEndian(size, file.data() + workbookEntry(file) + 0x78);
    return file;
}

// The first sector of the stream points at itself in the sector allocation table.
inline QByteArray withWorkbookSectorsLooping(QByteArray file)
{
    const quint32 start = qFromLittleEndian<quint32>(file.constData() + workbookEntry(file) + 0x74);
    const qsizetype table = (qsizetype(qFromLittleEndian<quint32>(file.constData() + 0x4C)) + 1) * 512;
    // Entry n of the table is at byte 4 * n and holds the sector that follows sector n. One table
    // sector has 512 / 4 = 128 entries, so the start must be below 128, and the stream must be
    // large enough to lie in ordinary sectors.
    qToLittleEndian(start, file.data() + table + 4 * qsizetype(start));
    return file;
}

inline QByteArray withWorkbookRenamed(QByteArray file, const QString &name)
{
    const qsizetype entry = workbookEntry(file);
    // The name field has 64 bytes with the closing zero, so at most 31 characters fit. The length
    // at 0x40 counts bytes including that zero: "Book" gives 10.
    const QByteArray bytes = utf16(name) + QByteArray(2, '\0');
    std::memset(file.data() + entry, 0, 64);
    std::memcpy(file.data() + entry, bytes.constData(), size_t(bytes.size()));
    qToLittleEndian(quint16(bytes.size()), file.data() + entry + 0x40);
    return file;
}

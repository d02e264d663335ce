#pragma once

#include <QByteArray>
#include <QString>

// One region of the panel memory; element [i][j] lies at address + (i * count2 + j) * size.
struct MemoryRegion
{
    QString name;
    quint32 address = 0;
    quint8 count1 = 0;
    quint32 count2 = 0;
    quint8 size = 0;

    quint32 Span() const { return quint32(count1) * count2 * size; }
};

// The panel memory map: one constant text of 53 entries "NAME:address,count1,count2,size." that the
// tool and the panel share (it is sent to the panel as the boot text).
class CMemoryMap
{
public:
    // The first entry whose text begins with name (case-sensitive, over the length of name).
    static bool Find(const QString& name, MemoryRegion& region);
    // The map text, 1265 characters.
    static const char* Text();
    // The map text with its terminating zero byte: the 1266 bytes of the boot text.
    static QByteArray BootText();
};

// tarvex-cli assemble and dump: the configuration image from the store, and its bytes by region.
#include "cli_command.h"

#include "assembly/image_assembly.h"
#include "image/config_image.h"
#include "image/memory_map.h"
#include "image/regions.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <cstdio>

namespace {

int RunAssemble(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return CliFail(QStringLiteral("usage: tarvex-cli assemble"));
    CConfigStore store;
    // A failed load marks the store, and the assembly then refuses it with its own message.
    CliPrint(CConfigDatabase(store).LoadAll());
    CConfigImage image;
    const bool exists = image.EnsureExists();
    CliPrint(image.TakeMessages());
    // The assembly runs only when the image exists, and the exit code is 0 only when both succeed.
    return exists && CliPrint(AssembleImage(store, image)) ? 0 : 1;
}

bool ParseIndex(const QString& text, quint32 limit, quint32& index)
{
    // toUInt reports failure for empty, negative or other non-numeric text. The limit itself is
    // out of range: a limit of 8 takes 0 to 7.
    bool ok = false;
    index = text.toUInt(&ok);
    return ok && index < limit;
}

// The byte range of the whole region, or of element [i] (single-index regions) or [i][j].
bool ElementRange(const MemoryRegion& region, const QStringList& indices, quint32& address, int& length)
{
    address = region.address;
    length = int(region.Span());
    if (indices.isEmpty())
        return true;
    quint32 i = 0, j = 0;
    if (indices.size() == 1) {
        // A single index counts through both dimensions, with i left at 0. With count1 4 and
        // count2 8 it may run from 0 to 31, and 10 names the same element as 1 2.
        const quint32 elements = quint32(region.count1) * region.count2;
        if (!ParseIndex(indices[0], elements, j))
            return false;
    } else if (!ParseIndex(indices[0], region.count1, i) || !ParseIndex(indices[1], region.count2, j)) {
        return false;
    }
    // Elements lie row after row. With count2 8 and size 16, element 1 2 starts (1 * 8 + 2) * 16 =
    // 160 bytes into the region.
    address += (i * region.count2 + j) * region.size;
    length = region.size;
    return true;
}

int RunDump(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.size() > 3)
        return CliFail(QStringLiteral("usage: tarvex-cli dump REGION [I [J]]"));
    Region named = Region::PPws;
    // The name is resolved first, because Layout looks up the region it yields. The dereference
    // below relies on this check for a null layout.
    if (!Regions::FromName(arguments[0], named) || !Regions::Layout(named))
        return CliFail(QStringLiteral("没有这个区域: ") + arguments[0]);
    const MemoryRegion& region = *Regions::Layout(named);
    quint32 address = 0;
    int length = 0;
    // The argument count was checked above, so at most two indices are left, as ElementRange
    // expects.
    if (!ElementRange(region, arguments.mid(1), address, length))
        return CliFail(QStringLiteral("索引超出范围"));
    CConfigImage image;
    if (!image.OpenForRead()) {
        CliPrint(image.TakeMessages());
        return 1;
    }
    QByteArray bytes;
    const bool read = image.Read(address, length, bytes);
    // Closing before the result is looked at covers both the failed and the successful read.
    image.Close();
    if (!read)
        return CliFail(QStringLiteral("读取文件失败!"));
    std::printf("%s\n", bytes.toHex(' ').constData());
    return 0;
}

const CliRegistrar assemble{CliCommand{"assemble", "assemble           write the store into PanelCfgV30.pel",
                                       &RunAssemble}};
const CliRegistrar dump{CliCommand{"dump", "dump REGION [I [J]] hex of one element, or of the whole region",
                                   &RunDump}};

} // namespace

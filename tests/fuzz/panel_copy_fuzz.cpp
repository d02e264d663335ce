// Any file loaded as a panel copy: a file of another size than a copy is refused and knows nothing; one of
// the right size believes exactly its own bytes and known bits, and Holds, KnowsAnyOf and KnowsAny agree
// with each other and with the file, inside the content, at its edges and outside it.

#include "fuzz_check.h"
#include "image/memory_map.h"
#include "transfer/panel_copy.h"
#include "transfer/send_groups.h"

#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

struct Layout
{
    CPanelCopy::Content content;
    quint32 base;
    int size;
};

Layout LayoutOf(int choice)
{
    switch (choice) {
    case 1:
        return {CPanelCopy::Content::BootText, 0, int(CMemoryMap::BootText().size())};
    case 2:
        return {CPanelCopy::Content::VoiceFile, SendGroups::VoiceFileAddress, int(SendGroups::MaxVoiceFileBytes)};
    default:
        break;
    }
    return {CPanelCopy::Content::Image, 0, CConfigImage::ImageSize};
}

int FileSizeOf(const Layout& layout)
{
    return layout.size + (layout.size + 7) / 8;
}

// The file read by the rule of the format, byte by byte, as the reference the copy must agree with.
struct Reference
{
    const Layout& layout;
    const QByteArray& file;

    bool Inside(qint64 address) const { return address >= layout.base && address < qint64(layout.base) + layout.size; }
    bool Known(qint64 address) const
    {
        const qint64 at = address - layout.base;
        return Inside(address) && (quint8(file.at(layout.size + at / 8)) >> (at % 8)) & 1;
    }
    char Byte(qint64 address) const { return file.at(address - layout.base); }
    bool KnowsAnyOf(qint64 address, qint64 length) const
    {
        for (qint64 a = address; a < address + length; ++a)
            if (Known(a))
                return true;
        return false;
    }
    bool Holds(qint64 address, const QByteArray& bytes) const
    {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (!Known(address + i) || Byte(address + i) != bytes.at(i))
                return false;
        return true;
    }
};

// The file: the input's bytes as they are, or repeated to the exact size of a copy, so that most runs
// read a copy the loader takes.
QByteArray FileOf(FuzzedDataProvider& input, const Layout& layout)
{
    const bool exactSize = input.ConsumeBool();
    const int probesBytes = 64;
    QByteArray pattern = QByteArray::fromStdString(
        input.ConsumeBytesAsString(input.remaining_bytes() > probesBytes ? input.remaining_bytes() - probesBytes : 0));
    if (!exactSize)
        return pattern;
    if (pattern.isEmpty())
        pattern = QByteArray(1, '\0');
    QByteArray file;
    file.reserve(FileSizeOf(layout));
    while (file.size() < FileSizeOf(layout))
        file.append(pattern);
    file.truncate(FileSizeOf(layout));
    return file;
}

QString WriteFile(const QByteArray& file)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("target.copy"));
    QFile out(path);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size());
    return path;
}

// Ranges at the content's edges and anywhere near it, with the bytes the file has there or others.
void CheckProbes(FuzzedDataProvider& input, const CPanelCopy& copy, const Reference& reference, bool loaded)
{
    const Layout& layout = reference.layout;
    while (input.remaining_bytes() > 0) {
        const qint64 address = qint64(layout.base) - 8 + input.ConsumeIntegralInRange<qint64>(0, layout.size + 16);
        const qint64 length = input.ConsumeIntegralInRange<qint64>(1, 300);
        if (address < 0)
            continue;
        QByteArray bytes(qsizetype(length), char(input.ConsumeIntegral<quint8>()));
        // Only a file of a copy's size has bytes where the copy's addresses are.
        if (input.ConsumeBool() && loaded)
            for (qint64 i = 0; i < length; ++i)
                if (reference.Inside(address + i))
                    bytes[qsizetype(i)] = reference.Byte(address + i);
        const bool holds = copy.Holds(quint32(address), bytes);
        const bool knowsAny = copy.KnowsAnyOf(quint32(address), quint32(length));
        FUZZ_CHECK(holds == (loaded && reference.Holds(address, bytes)));
        FUZZ_CHECK(knowsAny == (loaded && reference.KnowsAnyOf(address, length)));
        FUZZ_CHECK(!holds || knowsAny);
    }
}

// What the copy learns and forgets afterwards holds whatever the file said.
void CheckRecordAndForget(CPanelCopy& copy, const Layout& layout)
{
    const quint32 address = layout.base + quint32(layout.size) - 5;
    const QByteArray bytes = QByteArrayLiteral("\x01\x02\x03\x04\x05");
    copy.Record(address, bytes);
    FUZZ_CHECK(copy.Holds(address, bytes) && copy.KnowsAny());
    copy.Forget(address, 5);
    FUZZ_CHECK(!copy.KnowsAnyOf(address, 5) && !copy.Holds(address, bytes.left(1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const Layout layout = LayoutOf(input.ConsumeIntegralInRange<int>(0, 2));
    const QByteArray file = FileOf(input, layout);
    CPanelCopy copy(layout.content);
    const bool loaded = bool(copy.Load(WriteFile(file)));
    const bool rightSize = file.size() == FileSizeOf(layout);
    FUZZ_CHECK(loaded == rightSize);
    const Reference reference{layout, file};
    FUZZ_CHECK(copy.KnowsAny() == (loaded && reference.KnowsAnyOf(layout.base, layout.size)));
    FUZZ_CHECK(copy.KnowsAny() == copy.KnowsAnyOf(layout.base, quint32(layout.size)));
    CheckProbes(input, copy, reference, loaded);
    CheckRecordAndForget(copy, layout);
    return 0;
}

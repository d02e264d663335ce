/*
 * Mirrors what a panel has been sent, as a byte array plus a bitmap that tells which of those
 * bytes count. Record sets bytes and bits, Forget clears bits only, and the queries answer from
 * both, so a byte's value means nothing while its bit is clear. Addresses are panel addresses; the
 * content's base is subtracted before either array is indexed. Load and Save carry the two arrays
 * as one file, the bytes first and the bitmap behind them.
 */
#include "transfer/panel_copy.h"

#include "base/file_errors.h"
#include "image/memory_map.h"
#include "transfer/send_groups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

struct ContentLayout
{
    quint32 base;
    int size;
    const char* suffix;
};

// Boot text and image both start at address 0, so an address alone does not tell the content: each
// needs its own copy.
ContentLayout LayoutOf(CPanelCopy::Content content)
{
    switch (content) {
    case CPanelCopy::Content::BootText:
        return {0, int(CMemoryMap::BootText().size()), ".boot"};
    case CPanelCopy::Content::VoiceFile:
        // The size is the largest voice file allowed; behind a shorter one the bytes simply stay
        // unknown.
        return {SendGroups::VoiceFileAddress, int(SendGroups::MaxVoiceFileBytes), ".voice"};
    case CPanelCopy::Content::Image:
        break;
    }
    return {0, CConfigImage::ImageSize, ".pel"};
}

} // namespace

CPanelCopy::CPanelCopy(Content content)
{
    const ContentLayout layout = LayoutOf(content);
    m_base = layout.base;
    m_bytes = QByteArray(layout.size, char(0xFF));
    // Rounded up, so a size that is no multiple of 8 still has a bit for its last bytes: 13 bytes
    // need 2.
    m_known = QByteArray((layout.size + 7) / 8, '\0');
}

QString CPanelCopy::PathFor(const QString& target, Content content)
{
    QString name = target;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
            c = u'_';
    return QStringLiteral("panels/") + name + QLatin1String(LayoutOf(content).suffix);
}

// "panels/COM3.pel" gives "panels/COM3.boot" for the boot text; a path without the image suffix is
// kept whole and only extended.
QString CPanelCopy::Beside(const QString& imageCopyPath, Content content)
{
    const QLatin1String imageSuffix(LayoutOf(Content::Image).suffix);
    QString path = imageCopyPath;
    if (path.endsWith(imageSuffix))
        path.chop(imageSuffix.size());
    return path + QLatin1String(LayoutOf(content).suffix);
}

CResult CPanelCopy::Load(const QString& path)
{
    const qint64 fileSize = m_bytes.size() + m_known.size();
    // Cleared before anything can fail, so every failing return leaves a copy that knows nothing.
    m_bytes.fill(char(0xFF));
    m_known.fill('\0');
    // A link is refused like the save refuses it: a copy is believed only where it can also be replaced.
    kalvo::FileError error = kalvo::checkReplaceable(path);
    QByteArray content;
    if (error == kalvo::FileError::None)
        error = kalvo::readRegularFile(path, fileSize, content);
    if (error == kalvo::FileError::Missing)
        return CResult().Fail();
    if (error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, path));
    // Must come before the split: a short file would leave arrays smaller than the layout, and
    // Known would index past their end.
    if (content.size() != fileSize)
        return CResult::Failure(QStringLiteral("%1 不是主机记录文件").arg(QDir::toNativeSeparators(path)));
    m_bytes = content.left(m_bytes.size());
    m_known = content.mid(m_bytes.size());
    // Bits beyond the last byte stand for no byte: a file with only those set knows nothing.
    if (const int used = int(m_bytes.size() % 8); used != 0)
        m_known.back() = char(quint8(m_known.back()) & ((1u << used) - 1));
    return {};
}

CResult CPanelCopy::Save(const QString& path) const
{
    const kalvo::FileError error = QDir().mkpath(QFileInfo(path).path())
                                       ? kalvo::replaceRegularFile(path, m_bytes + m_known)
                                       : kalvo::FileError::WriteFailed;
    return error == kalvo::FileError::None ? CResult() : CResult::Failure(FileErrorText(error, path));
}

bool CPanelCopy::Remove(const QString& path)
{
    switch (kalvo::pathKind(path)) {
    case kalvo::PathKind::Missing:
        return true;
    case kalvo::PathKind::Regular:
    case kalvo::PathKind::Link:
        return QFile::remove(path);
    case kalvo::PathKind::Folder:
    case kalvo::PathKind::Other:
        break;
    }
    return false;
}

void CPanelCopy::Record(quint32 address, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Tested for each byte, so a range that lies partly outside still has its inner part
        // recorded.
        if (!Covers(address + quint32(i), 1))
            continue;
        const quint32 at = address + quint32(i) - m_base;
        m_bytes[at] = bytes.at(i);
        // Offset 10 is bit 2 of mask byte 1, so 0x04 is or-ed in and the seven neighbours keep
        // their state.
        m_known[at / 8] = char(quint8(m_known.at(at / 8)) | (1u << (at % 8)));
    }
}

void CPanelCopy::Forget(quint32 address, quint32 length)
{
    for (quint32 i = 0; i < length; ++i) {
        if (!Covers(address + i, 1))
            continue;
        const quint32 at = address + i - m_base;
        // The old value stays in m_bytes; with its bit clear, Holds no longer accepts it.
        m_known[at / 8] = char(quint8(m_known.at(at / 8)) & ~(1u << (at % 8)));
    }
}

// A write of the changes asks this of every frame: the bytes are compared at once, and the known bits a
// whole mask byte at a time where the bytes cover it.
bool CPanelCopy::Holds(quint32 address, const QByteArray& bytes) const
{
    // Covers goes first because the memcmp relies on the range being inside. Equal bytes are not
    // enough: data of 0xFF also matches the initial fill, so the bits are checked below.
    if (!Covers(address, quint64(bytes.size()))
        || std::memcmp(m_bytes.constData() + (address - m_base), bytes.constData(), size_t(bytes.size())) != 0)
        return false;
    const quint32 end = address - m_base + quint32(bytes.size());
    // Offsets 6 to 17 are checked as bits 6 and 7, then mask byte 1 whole, then bits 16 and 17.
    for (quint32 at = address - m_base; at < end;) {
        if (at % 8 == 0 && at + 8 <= end) {
            if (quint8(m_known.at(at / 8)) != 0xFF)
                return false;
            at += 8;
        } else if (!Known(m_base + at++)) {
            return false;
        }
    }
    return true;
}

bool CPanelCopy::KnowsAny() const
{
    return std::any_of(m_known.cbegin(), m_known.cend(), [](char bits) { return bits != 0; });
}

bool CPanelCopy::KnowsAnyOf(quint32 address, quint32 length) const
{
    for (quint32 i = 0; i < length; ++i)
        if (Covers(address + i, 1) && Known(address + i))
            return true;
    return false;
}

bool CPanelCopy::Covers(quint32 address, quint64 length) const
{
    // The first test keeps the unsigned subtraction from wrapping below the base, and the 64-bit
    // length keeps the sum from overflowing. With base 0 and 100 bytes, address 98 covers length 2
    // but not 3.
    return address >= m_base && address - m_base + length <= quint64(m_bytes.size());
}

// Does no range check: callers establish Covers first.
bool CPanelCopy::Known(quint32 address) const
{
    const quint32 at = address - m_base;
    return (quint8(m_known.at(at / 8)) >> (at % 8)) & 1u;
}

#include "image/config_image.h"

#include "image/exclusive_file.h"
#include "image/memory_map.h"

#include "base/file_errors.h"
#include "base/gbk_text.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString OpenFailedText = QStringLiteral("打开文件失败!");
const QString CreateFailedText = QStringLiteral("创建文件失败!");
const QString ElementErrorText = QStringLiteral("文件错误!");
const QString WrongSizeText = QStringLiteral("文件大小错误!");
const QString StoreFailedText = QStringLiteral("写入文件失败!");

const QStringList& ByteSettingRegions()
{
    static const QStringList names{
        QStringLiteral("TEL-RING-NUM"), QStringLiteral("TEL-ARM-REPORT"), QStringLiteral("TEL-ALARM-ATTR"),
        QStringLiteral("TEL-ARM-ATTR"), QStringLiteral("TEL-RES-EN"),     QStringLiteral("MOB-RES-EN"),
        QStringLiteral("MOB-ARM-REPORT"), QStringLiteral("RS232-SPEC"),   QStringLiteral("PRN-ENABLE"),
        QStringLiteral("PRN-ALARM-EN"), QStringLiteral("PRN-TRL-EN"),     QStringLiteral("PRN-OPT-EN"),
        QStringLiteral("BAT-TRL-EN"),
    };
    return names;
}

const QStringList& WordSettingRegions()
{
    static const QStringList names{QStringLiteral("TEL-TEST-TIME"), QStringLiteral("TEL-ALARM-ID"),
                                   QStringLiteral("MOB-TEST-TIME"), QStringLiteral("PRN-TEST-TIME")};
    return names;
}

const QStringList& AddressRegions()
{
    static const QStringList names{QStringLiteral("IP-ADDR"), QStringLiteral("GATE-ADDR"),
                                   QStringLiteral("IP-MASK")};
    return names;
}

// A region looked up once: the map never changes, and the assembly writes tens of thousands of
// elements, so each write operation keeps its own lookup instead of walking the map text every time.
class CKnownRegion
{
public:
    explicit CKnownRegion(const QString& name) : m_found(CMemoryMap::Find(name, m_region)) {}
    const MemoryRegion* Get() const { return m_found ? &m_region : nullptr; }

private:
    MemoryRegion m_region;
    bool m_found;
};

// The region of a caller-named setting, when the name is one of the regions that operation writes.
const MemoryRegion* NamedRegion(const QStringList& allowed, const QString& name, MemoryRegion& region)
{
    return allowed.contains(name) && CMemoryMap::Find(name, region) ? &region : nullptr;
}

// Encodes a text into the element's bytes: as much as fits, then zero bytes. Names are short, so they are
// encoded on the stack, sparing an allocation per element. A text with a character GBK has no code for
// leaves the element empty: the panel would otherwise show "?" in its place (the load names such texts).
void EncodeText(QStringEncoder& gbk, const QString& text, char* element, qsizetype size)
{
    gbk.resetState();
    std::array<char, 256> buffer;
    QByteArray longText;
    const char* bytes = buffer.data();
    qsizetype length = 0;
    if (gbk.requiredSpace(text.size()) <= qsizetype(buffer.size())) {
        length = gbk.appendToBuffer(buffer.data(), text) - buffer.data();
    } else {
        longText = gbk.encode(text);
        bytes = longText.constData();
        length = longText.size();
    }
    // A character without a code comes out as "?"; the converter's own error flag outlives its reset.
    if (std::memchr(bytes, '?', std::size_t(length)) && !Gbk::CanEncode(text))
        length = 0;
    length = std::min(length, size);
    std::memcpy(element, bytes, std::size_t(length));
    std::memset(element + length, 0, std::size_t(size - length));
}

quint8 Low8(qint64 index)
{
    return quint8(index & 0xFF);
}

} // namespace

// The image while it is open: the held file, and its whole content in memory so that a batch of writes
// costs no file access and reaches the file only as one replacement on Close.
struct CConfigImage::OpenFile
{
    explicit OpenFile(bool writing) : forWrite(writing) {}

    CExclusiveFile file;
    QByteArray content;
    char* bytes = nullptr;
    // One converter for the whole batch: setting one up costs far more than encoding a name with it.
    QStringEncoder gbk{"GBK"};
    bool forWrite;
    bool changed = false;
};

CConfigImage::CConfigImage(QString path) : m_path(std::move(path)) {}

CConfigImage::~CConfigImage()
{
    Close();
}

bool CConfigImage::EnsureExists()
{
    const OpenOutcome outcome = Open(true);
    switch (outcome) {
    case OpenOutcome::Opened:
        return Close();
    case OpenOutcome::WrongSize:
        // A damaged image is left for the installer to look at rather than silently replaced.
        return false;
    case OpenOutcome::Missing:
        return Create();
    case OpenOutcome::Refused:
    case OpenOutcome::NotAFile:
        break;
    }
    // Only a missing image is made: one that is held, cannot be written or is no regular file is never
    // replaced.
    NoteOpenFailure(outcome);
    m_messages.Warn(CreateFailedText);
    return false;
}

// A missing image is made without a word: making it is what the caller asked for.
bool CConfigImage::Create()
{
    const QString path = QFileInfo(m_path).absoluteFilePath();
    const kalvo::FileError error = CExclusiveFile::WriteWhole(path, QByteArray(ImageSize, char(0xFF)));
    if (error == kalvo::FileError::None)
        return true;
    if (error != kalvo::FileError::WriteFailed)
        m_messages.Warn(FileErrorText(error, m_path));
    m_messages.Warn(CreateFailedText);
    return false;
}

bool CConfigImage::OpenForWrite()
{
    return OpenNoting(true);
}

bool CConfigImage::OpenForRead()
{
    return OpenNoting(false);
}

bool CConfigImage::OpenNoting(bool forWrite)
{
    const OpenOutcome outcome = Open(forWrite);
    NoteOpenFailure(outcome);
    return outcome == OpenOutcome::Opened;
}

void CConfigImage::NoteOpenFailure(OpenOutcome outcome)
{
    // A wrong size was reported when it was found; an open image needs no word.
    if (outcome == OpenOutcome::Opened || outcome == OpenOutcome::WrongSize)
        return;
    m_messages.Warn(OpenFailedText);
    if (outcome == OpenOutcome::NotAFile)
        m_messages.Warn(FileErrorText(m_pathError, m_path));
}

CConfigImage::OpenOutcome CConfigImage::Open(bool forWrite)
{
    Close();
    auto open = std::make_unique<OpenFile>(forWrite);
    const auto access = forWrite ? CExclusiveFile::Access::ReadWrite : CExclusiveFile::Access::Read;
    switch (open->file.Open(QFileInfo(m_path).absoluteFilePath(), access)) {
    case CExclusiveFile::Result::Opened:
        break;
    case CExclusiveFile::Result::Missing:
        return OpenOutcome::Missing;
    case CExclusiveFile::Result::NotAFile:
        m_pathError = open->file.PathError();
        return OpenOutcome::NotAFile;
    case CExclusiveFile::Result::Unusable:
    case CExclusiveFile::Result::Locked:
        return OpenOutcome::Refused;
    }
    open->content = open->file.Read(ImageSize + 1);
    if (open->content.size() != ImageSize) {
        m_messages.Warn(WrongSizeText);
        return OpenOutcome::WrongSize;
    }
    open->bytes = open->content.data();
    m_open = std::move(open);
    return OpenOutcome::Opened;
}

bool CConfigImage::Close()
{
    if (!m_open)
        return true;
    const std::unique_ptr<OpenFile> open = std::move(m_open);
    if (!open->changed || open->file.Replace(open->content))
        return true;
    m_messages.Warn(StoreFailedText);
    return false;
}

CResult CConfigImage::TakeMessages()
{
    return m_messages.Take();
}

// Kept out of line: the write operations stay small on the path that succeeds.
Q_DECL_COLD_FUNCTION bool CConfigImage::ReportFileError()
{
    m_messages.Warn(ElementErrorText);
    return false;
}

bool CConfigImage::IsOpen() const
{
    return m_open != nullptr;
}

bool CConfigImage::IsOpenForWrite() const
{
    return m_open && m_open->forWrite;
}

bool CConfigImage::Read(quint32 address, int length, QByteArray& bytes) const
{
    if (!m_open || length < 0 || qint64(address) + length > ImageSize)
        return false;
    bytes = m_open->content.mid(address, length);
    return true;
}

bool CConfigImage::Fill(quint32 address, int count, char value)
{
    if (!IsOpenForWrite() || count < 0 || qint64(address) + count > ImageSize)
        return ReportFileError();
    std::memset(m_open->bytes + address, value, std::size_t(count));
    m_open->changed = true;
    return true;
}

// The element helpers are inline so that each write operation compiles into one short function: the
// assembly calls them some hundred thousand times.
inline char* CConfigImage::Element(const MemoryRegion* region, qint64 i, qint64 j, qsizetype length)
{
    // Elements have no negative indices; an index used in full may still reach past its region, as in
    // the panel, but never outside the image.
    if (region && m_open && m_open->forWrite && i >= 0 && j >= 0 && length == region->size) {
        const qint64 position = region->address + (i * region->count2 + j) * region->size;
        if (position + length <= ImageSize) {
            m_open->changed = true;
            return m_open->bytes + position;
        }
    }
    ReportFileError();
    return nullptr;
}

inline bool CConfigImage::Put(const MemoryRegion* region, qint64 i, qint64 j, QByteArrayView bytes)
{
    char* element = Element(region, i, j, bytes.size());
    if (element)
        std::memcpy(element, bytes.data(), std::size_t(bytes.size()));
    return element;
}

inline bool CConfigImage::PutText(const MemoryRegion* region, qint64 i, qint64 j, const QString& text)
{
    char* element = Element(region, i, j, region ? region->size : 0);
    if (!element)
        return false;
    // The zero byte ends a shorter text; the bytes behind it are zero as well, so an element never
    // carries remains of an older, longer text.
    EncodeText(m_open->gbk, text, element, region->size);
    return true;
}

inline bool CConfigImage::PutByte(const MemoryRegion* region, qint64 i, qint64 j, int value)
{
    char* element = Element(region, i, j, 1);
    if (element)
        element[0] = char(value & 0xFF);
    return element;
}

inline bool CConfigImage::PutPair(const MemoryRegion* region, qint64 i, qint64 j, int first, int second)
{
    char* element = Element(region, i, j, 2);
    if (element) {
        element[0] = char(first & 0xFF);
        element[1] = char(second & 0xFF);
    }
    return element;
}

inline bool CConfigImage::PutWord(const MemoryRegion* region, qint64 i, qint64 j, int value)
{
    return PutPair(region, i, j, value >> 8, value);
}

inline bool CConfigImage::PutSplitWord(const MemoryRegion* region, qint64 i, qint64 j, int value)
{
    return PutPair(region, i, j, value >> 7, value & 0x7F);
}

bool CConfigImage::WritePPws(const QString& text)
{
    static const CKnownRegion region(QStringLiteral("P-PWS"));
    return PutText(region.Get(), 0, 0, text);
}

bool CConfigImage::WritePPwp(int k, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("P-PWP"));
    return PutText(region.Get(), Low8(k), 0, text);
}

bool CConfigImage::WritePPwu(int k, int u, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("P-PWU"));
    return PutText(region.Get(), Low8(k), Low8(u), text);
}

bool CConfigImage::WritePAl8x(int deviceIndex, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("P-AL8X"));
    return PutText(region.Get(), 0, deviceIndex, text);
}

bool CConfigImage::WritePwuDisarmEn(int k, int u, int mask)
{
    static const CKnownRegion region(QStringLiteral("PWU-DISARM-EN"));
    return PutByte(region.Get(), Low8(k), Low8(u), mask);
}

bool CConfigImage::WriteAlarmTime(int k, int value)
{
    static const CKnownRegion region(QStringLiteral("ALARM-TIME"));
    return PutWord(region.Get(), Low8(k), 0, value);
}

bool CConfigImage::WriteExitTime(int k, int value)
{
    static const CKnownRegion region(QStringLiteral("EXIT-TIME"));
    return PutWord(region.Get(), Low8(k), 0, value);
}

bool CConfigImage::WriteEnterTime(int k, int value)
{
    static const CKnownRegion region(QStringLiteral("ENTER-TIME"));
    return PutWord(region.Get(), Low8(k), 0, value);
}

bool CConfigImage::WriteFollowAlarm(int k, int value)
{
    static const CKnownRegion region(QStringLiteral("FOLLOW-ALARM"));
    return PutByte(region.Get(), Low8(k), 0, value);
}

bool CConfigImage::WriteFollowOpt(int k, int value)
{
    static const CKnownRegion region(QStringLiteral("FOLLOW-OPT"));
    return PutByte(region.Get(), Low8(k), 0, value);
}

bool CConfigImage::WriteZdsbKeypad(int k, int deviceIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("ZDSB-KEYPAD"));
    return PutByte(region.Get(), Low8(k), deviceIndex, value);
}

bool CConfigImage::WriteZdsbAttr(int deviceIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("ZDSB-ATTR"));
    return PutByte(region.Get(), 0, deviceIndex, value);
}

bool CConfigImage::WriteTelNum(int n, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("TEL-NUM"));
    return PutText(region.Get(), 0, Low8(n), text);
}

bool CConfigImage::WriteMobNum(int n, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("MOB-NUM"));
    return PutText(region.Get(), 0, Low8(n), text);
}

bool CConfigImage::WriteByteSetting(const QString& name, int value)
{
    MemoryRegion region;
    return PutByte(NamedRegion(ByteSettingRegions(), name, region), 0, 0, value);
}

bool CConfigImage::WriteWordSetting(const QString& name, int value)
{
    MemoryRegion region;
    return PutWord(NamedRegion(WordSettingRegions(), name, region), 0, 0, value);
}

bool CConfigImage::WriteAddress(const QString& name, const QByteArray& fourBytes)
{
    MemoryRegion region;
    return Put(NamedRegion(AddressRegions(), name, region), 0, 0, fourBytes);
}

bool CConfigImage::WriteCenterIpAddr(int n, const QByteArray& fourBytes)
{
    static const CKnownRegion region(QStringLiteral("CENTER-IP-ADDR"));
    return Put(region.Get(), 0, Low8(n), fourBytes);
}

bool CConfigImage::WriteUdpSPort(int n, int port)
{
    static const CKnownRegion region(QStringLiteral("UDP-S-PORT"));
    return PutWord(region.Get(), 0, Low8(n), port);
}

bool CConfigImage::WriteUdpDPort(int n, int port)
{
    static const CKnownRegion region(QStringLiteral("UDP-D-PORT"));
    return PutWord(region.Get(), 0, Low8(n), port);
}

bool CConfigImage::WriteCommAddr(int n, int value)
{
    static const CKnownRegion region(QStringLiteral("COMM-ADDR"));
    return PutByte(region.Get(), 0, Low8(n), value);
}

bool CConfigImage::WriteIpCenSpec(int n, int value)
{
    static const CKnownRegion region(QStringLiteral("IP-CEN-SPEC"));
    return PutByte(region.Get(), 0, Low8(n), value);
}

bool CConfigImage::WriteZdsbName(int deviceIndex, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("ZDSB-NAME"));
    return PutText(region.Get(), 0, deviceIndex, text);
}

bool CConfigImage::WriteZoneName(int zoneIndex, const QString& text)
{
    static const CKnownRegion region(QStringLiteral("ZONE-NAME"));
    return PutText(region.Get(), 0, zoneIndex, text);
}

bool CConfigImage::WriteZoneSort(int zoneIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("ZONE-SORT"));
    return PutByte(region.Get(), 0, zoneIndex, value);
}

bool CConfigImage::WriteAudioZone(int zoneIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("AUDIO-ZONE"));
    return PutByte(region.Get(), 0, zoneIndex, value);
}

bool CConfigImage::WriteZoneLd(int slot, int zoneIndex, int targetDeviceIndex, int outputPos)
{
    static const CKnownRegion region(QStringLiteral("ZONE-LD"));
    const std::array<char, 3> bytes{char((targetDeviceIndex >> 7) & 0xFF), char(targetDeviceIndex & 0x7F),
                                    char(outputPos & 0xFF)};
    return Put(region.Get(), Low8(slot), zoneIndex, QByteArrayView(bytes.data(), bytes.size()));
}

bool CConfigImage::WriteLdAttr(int slot, int zoneIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("LD-ATTR"));
    return PutByte(region.Get(), Low8(slot), zoneIndex, value);
}

bool CConfigImage::WriteLdTime(int slot, int zoneIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("LD-TIME"));
    return PutWord(region.Get(), Low8(slot), zoneIndex, value);
}

bool CConfigImage::WriteLdDisp(int position, int deviceIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("LD-DISP"));
    return PutSplitWord(region.Get(), Low8(position), deviceIndex, value);
}

bool CConfigImage::WriteLdBeepTime(int position, int deviceIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("LD-BEEP-TIME"));
    return PutSplitWord(region.Get(), Low8(position), deviceIndex, value);
}

bool CConfigImage::WriteLdDispAttr(int position, int deviceIndex, int value)
{
    static const CKnownRegion region(QStringLiteral("LD-DISP-ATTR"));
    return PutByte(region.Get(), Low8(position), deviceIndex, value);
}

bool CConfigImage::WriteIpEquTime(int n, int value)
{
    static const CKnownRegion region(QStringLiteral("IP-EQU-TIME"));
    return PutWord(region.Get(), 0, Low8(n), value);
}

bool CConfigImage::WriteIcGroup(int g, int startAndEnd)
{
    static const CKnownRegion region(QStringLiteral("IC-GROUP"));
    const quint32 value = quint32(startAndEnd);
    const std::array<char, 4> bytes{char(value >> 24), char((value >> 16) & 0xFF), char((value >> 8) & 0xFF),
                                    char(value & 0xFF)};
    return Put(region.Get(), 0, Low8(g), QByteArrayView(bytes.data(), bytes.size()));
}

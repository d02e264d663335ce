#include "image/config_image.h"

#include "image/exclusive_file.h"
#include "image/memory_map.h"

#include "base/file_errors.h"
#include "base/gbk_text.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString OpenFailedText = QStringLiteral("打开文件失败!");
const QString CreateFailedText = QStringLiteral("创建文件失败!");
const QString ElementErrorText = QStringLiteral("文件错误!");
const QString WrongSizeText = QStringLiteral("文件大小错误!");
const QString StoreFailedText = QStringLiteral("写入文件失败!");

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
inline char* CConfigImage::Element(Region region, ElementAt at, qsizetype length)
{
    const MemoryRegion* layout = Regions::Layout(region);
    const qint64 i = Low8(at.i);
    const qint64 j = Regions::SecondIndexOf(region) == SecondIndex::EightBit ? Low8(at.j) : at.j;
    // Elements have no negative indices; an index used in full may still reach past its region, as in
    // the panel, but never outside the image.
    if (layout && m_open && m_open->forWrite && j >= 0 && length == layout->size) {
        const qint64 position = layout->address + (i * layout->count2 + j) * layout->size;
        if (position + length <= ImageSize) {
            m_open->changed = true;
            return m_open->bytes + position;
        }
    }
    ReportFileError();
    return nullptr;
}

inline bool CConfigImage::Put(Region region, ElementAt at, QByteArrayView bytes)
{
    char* element = Element(region, at, bytes.size());
    if (element)
        std::memcpy(element, bytes.data(), std::size_t(bytes.size()));
    return element;
}

inline bool CConfigImage::PutPair(Region region, ElementAt at, int first, int second)
{
    const std::array<char, 2> bytes{char(first & 0xFF), char(second & 0xFF)};
    return Put(region, at, QByteArrayView(bytes.data(), bytes.size()));
}

bool CConfigImage::Write(Region region, ElementAt at, const QString& text)
{
    const MemoryRegion* layout = Regions::Layout(region);
    if (Regions::EncodingOf(region) != Encoding::Text || !layout)
        return ReportFileError();
    char* element = Element(region, at, layout->size);
    if (!element)
        return false;
    // The zero byte ends a shorter text; the bytes behind it are zero as well, so an element never
    // carries remains of an older, longer text.
    EncodeText(m_open->gbk, text, element, layout->size);
    return true;
}

bool CConfigImage::Write(Region region, ElementAt at, int value)
{
    switch (Regions::EncodingOf(region)) {
    case Encoding::Byte:
    case Encoding::BitMask: {
        const char byte = char(value & 0xFF);
        return Put(region, at, QByteArrayView(&byte, 1));
    }
    case Encoding::Word:
        return PutPair(region, at, value >> 8, value);
    case Encoding::SplitWord:
        return PutPair(region, at, value >> 7, value & 0x7F);
    case Encoding::CardRange: {
        const quint32 range = quint32(value);
        const std::array<char, 4> bytes{char(range >> 24), char((range >> 16) & 0xFF), char((range >> 8) & 0xFF),
                                        char(range & 0xFF)};
        return Put(region, at, QByteArrayView(bytes.data(), bytes.size()));
    }
    case Encoding::Text:
    case Encoding::LinkTarget:
    case Encoding::Ipv4:
    case Encoding::Record:
        break;
    }
    return ReportFileError();
}

bool CConfigImage::Write(Region region, ElementAt at, const QByteArray& fourBytes)
{
    if (Regions::EncodingOf(region) != Encoding::Ipv4)
        return ReportFileError();
    return Put(region, at, fourBytes);
}

bool CConfigImage::WriteLinkTarget(Region region, ElementAt at, int targetDeviceIndex, int outputPos)
{
    if (Regions::EncodingOf(region) != Encoding::LinkTarget)
        return ReportFileError();
    const std::array<char, 3> bytes{char((targetDeviceIndex >> 7) & 0xFF), char(targetDeviceIndex & 0x7F),
                                    char(outputPos & 0xFF)};
    return Put(region, at, QByteArrayView(bytes.data(), bytes.size()));
}

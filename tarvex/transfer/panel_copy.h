#pragma once

#include "image/config_image.h"

#include <QByteArray>
#include <QString>

// What a panel holds of what this tool sent it: the bytes of every frame the panel accepted, and which
// bytes are known at all. Three copies per target in panels/, each a file of its bytes followed by one
// bit per byte (lowest bit first) telling that the byte is known: the image's layout (.pel), the boot
// text (.boot) and the voice file (.voice).
class CPanelCopy
{
public:
    enum class Content { Image, BootText, VoiceFile };

    static constexpr int KnownBytes = CConfigImage::ImageSize / 8;
    static constexpr int FileSize = CConfigImage::ImageSize + KnownBytes;

    explicit CPanelCopy(Content content = Content::Image);

    // panels/<target>.pel (or .boot, .voice) for a serial device or "address:port"; characters a file name
    // must not hold become "_", so no target can name a file outside panels/.
    static QString PathFor(const QString& target, Content content = Content::Image);
    // The copy of the same target beside the copy of the image at this path.
    static QString Beside(const QString& imageCopyPath, Content content);

    // False when the file is missing or is not a copy of this content; the copy then knows nothing.
    bool Load(const QString& path);
    // Replaces the file at once: a crash during the save leaves the old file or the new one.
    bool Save(const QString& path) const;

    // Addresses outside the copy's content are passed over.
    void Record(quint32 address, const QByteArray& bytes);
    // Whether the panel is known to hold these bytes from this address.
    bool Holds(quint32 address, const QByteArray& bytes) const;
    bool KnowsAny() const;
    // Whether any byte of the length bytes from this address is known.
    bool KnowsAnyOf(quint32 address, quint32 length) const;

private:
    bool Covers(quint32 address, quint64 length) const;
    bool Known(quint32 address) const;

    quint32 m_base;
    QByteArray m_bytes;
    QByteArray m_known;
};

#pragma once

#include "base/result.h"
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

    // Fails when the file is missing (without a message) or is refused (with the message naming it): a
    // link, FIFO, device or folder, or a file of another size than a copy of this content. The copy then
    // knows nothing.
    CResult Load(const QString& path);
    // Replaces the file whole and synced, only as a regular file: a crash during the save leaves the old
    // file or the new one, and a link or anything else at the path is refused. Fails with the message
    // naming the file.
    CResult Save(const QString& path) const;
    // Removes the copy at the path when it is a regular file; a link is removed itself, its target kept.
    // Anything else is left. True when no copy is left there.
    static bool Remove(const QString& path);

    // Addresses outside the copy's content are passed over.
    void Record(quint32 address, const QByteArray& bytes);
    // The panel may no longer hold these bytes: they are unknown until recorded again.
    void Forget(quint32 address, quint32 length);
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

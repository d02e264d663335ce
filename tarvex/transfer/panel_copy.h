#pragma once

#include "image/config_image.h"

#include <QByteArray>
#include <QString>

// What a panel holds of the image's layout as far as this tool wrote it: the bytes of every frame the
// panel accepted, and which bytes are known at all. A file per target in panels/: the image's bytes, then
// one bit per byte (lowest bit first) telling that the byte is known.
class CPanelCopy
{
public:
    static constexpr int KnownBytes = CConfigImage::ImageSize / 8;
    static constexpr int FileSize = CConfigImage::ImageSize + KnownBytes;

    CPanelCopy();

    // panels/<target>.pel for a serial device or "address:port"; characters a file name must not hold
    // become "_", so no target can name a file outside panels/.
    static QString PathFor(const QString& target);

    // False when the file is missing or is not a panel copy; the copy then knows nothing.
    bool Load(const QString& path);
    // Replaces the file at once: a crash during the save leaves the old file or the new one.
    bool Save(const QString& path) const;

    void Record(quint32 address, const QByteArray& bytes);
    // Whether the panel is known to hold these bytes from this address.
    bool Holds(quint32 address, const QByteArray& bytes) const;
    bool KnowsAny() const;

private:
    bool Known(quint32 address) const;

    QByteArray m_bytes;
    QByteArray m_known;
};

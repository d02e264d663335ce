#include "transfer/panel_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

CPanelCopy::CPanelCopy() : m_bytes(CConfigImage::ImageSize, char(0xFF)), m_known(KnownBytes, '\0')
{
}

QString CPanelCopy::PathFor(const QString& target)
{
    QString name = target;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
            c = u'_';
    return QStringLiteral("panels/") + name + QStringLiteral(".pel");
}

bool CPanelCopy::Load(const QString& path)
{
    *this = CPanelCopy();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != FileSize)
        return false;
    const QByteArray content = file.readAll();
    if (content.size() != FileSize)
        return false;
    m_bytes = content.left(CConfigImage::ImageSize);
    m_known = content.mid(CConfigImage::ImageSize);
    return true;
}

bool CPanelCopy::Save(const QString& path) const
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size()
           && file.write(m_known) == m_known.size() && file.commit();
}

void CPanelCopy::Record(quint32 address, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size() && address + i < quint32(CConfigImage::ImageSize); ++i) {
        const quint32 at = address + quint32(i);
        m_bytes[at] = bytes.at(i);
        m_known[at / 8] = char(quint8(m_known.at(at / 8)) | (1u << (at % 8)));
    }
}

bool CPanelCopy::Holds(quint32 address, const QByteArray& bytes) const
{
    if (address + quint64(bytes.size()) > quint64(CConfigImage::ImageSize))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (!Known(address + quint32(i)) || m_bytes.at(address + i) != bytes.at(i))
            return false;
    return true;
}

bool CPanelCopy::KnowsAny() const
{
    return std::any_of(m_known.cbegin(), m_known.cend(), [](char bits) { return bits != 0; });
}

bool CPanelCopy::Known(quint32 address) const
{
    return (quint8(m_known.at(address / 8)) >> (address % 8)) & 1u;
}

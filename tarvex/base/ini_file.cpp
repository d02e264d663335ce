#include "base/ini_file.h"

#include <QStringDecoder>

#include <optional>

namespace {

// Only the byte order mark at the start of the file is taken away (by the document); one at the start of
// a value is part of its text.
QString TextOf(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

} // namespace

int LeadingNumber(const QString& text)
{
    return kalvo::leadingInteger(text.trimmed().toUtf8());
}

CIniFile::CIniFile(QString path) : m_path(std::move(path)) {}

void CIniFile::Load()
{
    m_document = kalvo::IniDocument::load(m_path);
}

bool CIniFile::Save() const
{
    return m_document.save(m_path);
}

QString CIniFile::Value(const QString& section, const QString& key, const QString& fallback) const
{
    const std::optional<QByteArray> value = m_document.value(section.toUtf8(), key.toUtf8());
    return value ? TextOf(*value).trimmed() : fallback;
}

int CIniFile::Number(const QString& section, const QString& key, int fallback) const
{
    const std::optional<QByteArray> value = m_document.value(section.toUtf8(), key.toUtf8());
    return value ? LeadingNumber(TextOf(*value)) : fallback;
}

void CIniFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    m_document.setValue(section.toUtf8(), key.toUtf8(), value.toUtf8());
}

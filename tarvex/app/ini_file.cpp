/*
 * Keeps an INI file as its list of text lines and edits those lines in place, so comments, blank
 * lines and unknown keys survive a Load and Save. Reading goes from FindSection to FindKey to the
 * text behind the equals sign; SetValue changes only memory until Save writes all lines. Section
 * and key names match without regard to case, and the first match wins.
 */
#include "app/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

bool IsSectionLine(const QString& line)
{
    return line.trimmed().startsWith(u'[');
}

QString SectionName(const QString& line)
{
    const QString t = line.trimmed();
    const int end = t.indexOf(u']');
    // Text behind the closing bracket is dropped, so "[ Net ] x" gives "Net"; without that bracket
    // the rest of the line is the name.
    return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

QString KeyOf(const QString& line)
{
    const int eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

} // namespace

int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int pos = 0;
    bool negative = false;
    if (pos < t.size() && (t[pos] == u'-' || t[pos] == u'+')) {
        negative = t[pos] == u'-';
        ++pos;
    }
    // The number saturates at the ends of int; the negative end is one further out than the positive one.
    const qint64 limit = negative ? 0x80000000LL : 0x7fffffffLL;
    qint64 value = 0;
    while (pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9') {
        // Capping at each digit keeps the product inside qint64 however long the text is:
        // 2147483648 becomes 2147483647 at its last digit, while with a minus sign it stays and
        // gives the smallest int.
        value = std::min(value * 10 + (t[pos].unicode() - u'0'), limit);
        ++pos;
    }
    return int(negative ? -value : value);
}

CIniFile::CIniFile(QString path) : m_path(std::move(path)) {}

void CIniFile::Load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd())
        m_lines << in.readLine();
}

bool CIniFile::Save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : m_lines)
        out << line << '\n';
    // The stream buffers its text, so it must be flushed before commit() replaces the old file.
    out.flush();
    return file.commit();
}

int CIniFile::FindSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (IsSectionLine(m_lines[i]) && SectionName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CIniFile::FindKey(int sectionLine, const QString& key) const
{
    for (int i = sectionLine + 1; i < m_lines.size() && !IsSectionLine(m_lines[i]); ++i)
        if (KeyOf(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CIniFile::Value(const QString& section, const QString& key, const QString& fallback) const
{
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(s, key);
    if (k < 0)
        return fallback;
    const QString& line = m_lines[k];
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

int CIniFile::Number(const QString& section, const QString& key, int fallback) const
{
    const int s = FindSection(section);
    if (s < 0 || FindKey(s, key) < 0)
        return fallback;
    // A key that is present but has no leading digits gives 0, not the fallback; "12ab" gives 12.
    return LeadingNumber(Value(section, key));
}

void CIniFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + u'=' + value;
    int s = FindSection(section);
    if (s < 0) {
        m_lines << (u'[' + section + u']') << line;
        return;
    }
    const int k = FindKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    int end = s + 1;
    while (end < m_lines.size() && !IsSectionLine(m_lines[end]))
        ++end;
    // Blank lines before the next section stay behind the new key: with [A], x=1, a blank line and
    // [B], end goes from 3 back to 2 and the key lands right after x=1.
    while (end > s + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

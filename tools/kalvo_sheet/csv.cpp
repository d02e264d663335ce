/*
 * Turns CSV text into lists of fields and a list of fields back into one CSV line. Reading moves a
 * single position through the text: a field stops in front of a separator, and the record loop
 * steps over it. Writing quotes just the fields that need it, by the same doubled-quote rule the
 * reader undoes.
 */
#include "csv.h"

namespace {

// Walks a CSV text one field at a time.
class CsvParser
{
public:
    explicit CsvParser(const QString &text) : m_text(text) {}

    // A field ends at a comma, a line end or the end of the text, and the loop consumes that
    // separator, so it moves on even over empty fields. A blank line gives a record with one empty
    // field, and empty text gives no records.
    QList<QStringList> records()
    {
        QList<QStringList> records;
        QStringList record;
        while (m_at < m_text.size()) {
            record.append(field());
            if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char(',')) {
                ++m_at;
                if (m_at == m_text.size())
                    record.append(QString());
                continue;
            }
            skipLineEnd();
            records.append(record);
            record.clear();
        }
        return records;
    }

private:
    QString field()
    {
        if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('"'))
            return quotedField();
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !isFieldEnd(m_text.at(m_at)))
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    // Commas and line ends inside the quotes are plain text, and a doubled quote stands for one:
    // "a""b" yields a"b. Without a closing quote the field runs to the end of the text.
    QString quotedField()
    {
        QString value;
        ++m_at;
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at++);
            if (c != QLatin1Char('"')) {
                value.append(c);
            } else if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('"')) {
                value.append(c);
                ++m_at;
            } else {
                break;
            }
        }
        // Text between the closing quote and the next separator is kept, as spreadsheet programs do.
        return value + field();
    }

    static bool isFieldEnd(QChar c)
    {
        return c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    }

    // Takes CR, LF or CR LF as one line end.
    void skipLineEnd()
    {
        if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('\r'))
            ++m_at;
        if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('\n'))
            ++m_at;
    }

    // A reference, not a copy: the text must outlive the parser, as it does in parseCsv.
    const QString &m_text;
    qsizetype m_at = 0;
};

// One special character puts the whole value in quotes and doubles those inside, so a"b becomes
// "a""b". Other values, empty ones included, are returned unchanged.
QString csvField(const QString &value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    for (const QChar c : value) {
        if (special.contains(c))
            return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\""))
                + QLatin1Char('"');
    }
    return value;
}

} // namespace

QList<QStringList> parseCsv(const QString &text)
{
    return CsvParser(text).records();
}

// An empty list gives a bare line end, which parseCsv reads back as one empty field.
QString csvRecord(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

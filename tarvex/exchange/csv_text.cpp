/*
 * Converts a worksheet to CSV bytes and back. Encode turns each cell into a field, guarding
 * formula-like text and quoting where needed. Decode first settles the character encoding, then a
 * Parser walks the text once, collecting cells in m_row and moving each finished row into the
 * sheet. StartsFormula serves both directions, so the apostrophe that Encode adds is the one that
 * Decode removes.
 */
#include "exchange/csv_text.h"

#include "xls_writer.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace CsvText {

namespace {

constexpr char16_t Quote = u'"';
constexpr char16_t Comma = u',';
constexpr char16_t Apostrophe = u'\'';
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Leading apostrophes are skipped so that text which already has one is guarded too: "'=A" is
// written as "''=A" and comes back as "'=A". Without this, reading would strip an apostrophe that
// belongs to the value.
bool StartsFormula(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == Apostrophe)
        ++at;
    return at < text.size() && QStringView(u"=+-@").contains(text.at(at));
}

// The text must not be empty, since front() and back() are taken unchecked; FieldText tests that
// first.
bool NeedsQuotes(const QString& text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // A value beginning with the byte order mark's character would stand where a reader drops that mark.
    return text.contains(Comma) || text.contains(Quote) || text.contains(u'\r') || text.contains(u'\n')
           || blank(text.front()) || blank(text.back()) || text.front() == QChar(0xFEFF);
}

QString FieldText(const kalvo::WorkbookCell& cell)
{
    QString text = cell.toText();
    // Only text cells are guarded; a number such as -5 keeps its bare minus sign.
    if (cell.kind == kalvo::WorkbookCell::Kind::Text && StartsFormula(text))
        text.prepend(Apostrophe);
    if (text.isEmpty() || !NeedsQuotes(text))
        return text;
    // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
    text.replace(QString(Quote), QStringLiteral("\"\""));
    return Quote + text + Quote;
}

// The GBK decoder keeps quiet about a cut-off last character and maps bytes no text uses to the private
// use area, so a text is taken as GBK only when it encodes back to the same bytes and uses no such area.
bool IsGbkText(const QString& text, QByteArrayView bytes)
{
    const auto privateUse = [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; };
    if (std::any_of(text.begin(), text.end(), privateUse))
        return false;
    QStringEncoder gbk("GBK");
    const QByteArray encoded = gbk.encode(text);
    return !gbk.hasError() && QByteArrayView(encoded) == bytes;
}

bool DecodeText(const QByteArray& bytes, QString& text)
{
    const QByteArrayView content = bytes.startsWith(ByteOrderMark) ? QByteArrayView(bytes).sliced(3) : bytes;
    // The file's own mark is gone already: a second one is the first value's character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // UTF-8 is tried first because it is the stricter test; GBK gets its turn only when these
    // bytes are not valid UTF-8.
    text = utf8.decode(content);
    if (!utf8.hasError())
        return true;
    QStringDecoder gbk("GBK");
    text = gbk.decode(content);
    // isValid() is false where Qt offers no GBK codec; such bytes are then refused.
    return gbk.isValid() && !gbk.hasError() && IsGbkText(text, content);
}

// Walks the text field by field; a field ends at a comma, a line end (LF or CR LF) or the end.
class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    bool Run(kalvo::Worksheet& sheet, QString& error);

private:
    // The end of the text counts as a line end. A CR without a LF after it does not and stays part
    // of the field.
    bool AtLineEnd() const
    {
        return m_at == m_text.size() || m_text.at(m_at) == u'\n'
               || (m_text.at(m_at) == u'\r' && m_at + 1 < m_text.size() && m_text.at(m_at + 1) == u'\n');
    }
    // May be called only at a real line end, not at the end of the text, because it reads the
    // current character.
    void SkipLineEnd() { m_at += m_text.at(m_at) == u'\r' ? 2 : 1; }
    bool ReadQuoted(QString& field, QString& error);
    QString ReadPlain();
    bool EndField(kalvo::Worksheet& sheet, const QString& field, QString& error);
    bool EndRow(kalvo::Worksheet& sheet, QString& error);

    // Only a reference, so the text must outlive the parser.
    const QString& m_text;
    qsizetype m_at = 0;
    // Counts line breaks inside quoted fields too, so it can run ahead of the number of rows.
    int m_line = 1;
    QList<kalvo::WorkbookCell> m_row;
};

bool Parser::ReadQuoted(QString& field, QString& error)
{
    // Kept for the unclosed-quote message: by then m_line has moved on to the last line of the
    // text.
    const int startLine = m_line;
    for (++m_at; m_at < m_text.size(); ++m_at) {
        const QChar c = m_text.at(m_at);
        if (c == u'\n')
            ++m_line;
        if (c != Quote) {
            field += c;
            continue;
        }
        // Two quotes in a row stand for one in the value; the extra step skips the second.
        if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == Quote) {
            field += Quote;
            ++m_at;
            continue;
        }
        ++m_at;
        // AtLineEnd has to be asked first, since it covers the end of the text, where at() would
        // be out of range.
        if (AtLineEnd() || m_text.at(m_at) == Comma)
            return true;
        error = QStringLiteral("第 %1 行：引号后面应是逗号或行尾").arg(m_line);
        return false;
    }
    error = QStringLiteral("第 %1 行：引号没有结束").arg(startLine);
    return false;
}

// Gives an empty field when it starts at a comma or line end. A quote after the first character is
// kept as ordinary text.
QString Parser::ReadPlain()
{
    const qsizetype start = m_at;
    while (!AtLineEnd() && m_text.at(m_at) != Comma)
        ++m_at;
    return m_text.mid(start, m_at - start);
}

bool Parser::EndField(kalvo::Worksheet& sheet, const QString& field, QString& error)
{
    if (m_row.size() == kalvo::WorkbookMaxColumns) {
        error = QStringLiteral("第 %1 行超过 %2 列").arg(sheet.rows.size() + 1).arg(kalvo::WorkbookMaxColumns);
        return false;
    }
    // The apostrophe is taken off only in front of formula-like text: "'=1" becomes "=1", while
    // "'abc" stays whole.
    const bool guarded = field.startsWith(Apostrophe) && StartsFormula(field);
    kalvo::WorkbookCell cell;
    if (!field.isEmpty()) {
        cell.kind = kalvo::WorkbookCell::Kind::Text;
        cell.text = guarded ? field.mid(1) : field;
    }
    m_row << cell;
    return true;
}

bool Parser::EndRow(kalvo::Worksheet& sheet, QString& error)
{
    if (sheet.rows.size() == kalvo::WorkbookMaxRows) {
        error = QStringLiteral("超过 %1 行").arg(kalvo::WorkbookMaxRows);
        return false;
    }
    // A blank line parses as one empty cell; it is stored as a row without cells, which Encode
    // writes as a blank line again.
    if (m_row.size() == 1 && m_row.constFirst().kind == kalvo::WorkbookCell::Kind::Empty)
        m_row.clear();
    sheet.rows << m_row;
    m_row.clear();
    return true;
}

bool Parser::Run(kalvo::Worksheet& sheet, QString& error)
{
    // Each pass reads one field and leaves m_at at a comma, a line end or the end of the text.
    while (m_at < m_text.size()) {
        QString field;
        if (m_text.at(m_at) == Quote) {
            if (!ReadQuoted(field, error))
                return false;
        } else {
            field = ReadPlain();
        }
        if (!EndField(sheet, field, error))
            return false;
        if (m_at < m_text.size() && m_text.at(m_at) == Comma) {
            ++m_at;
            // A comma as the very last character still opens an empty field, which the loop would
            // not reach: "a," gives two cells.
            if (m_at == m_text.size() && !EndField(sheet, QString(), error))
                return false;
            continue;
        }
        if (!EndRow(sheet, error))
            return false;
        // A line end that closes the text starts no further row, so "a" with CR LF is one row.
        if (m_at < m_text.size()) {
            SkipLineEnd();
            ++m_line;
        }
    }
    // Cells are left over only when the text ended in a comma; their row is closed here.
    return m_row.isEmpty() || EndRow(sheet, error);
}

} // namespace

QByteArray Encode(const kalvo::Worksheet& sheet)
{
    QString text;
    for (const QList<kalvo::WorkbookCell>& row : sheet.rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += Comma;
            text += FieldText(row.at(i));
        }
        text += QStringLiteral("\r\n");
    }
    return ByteOrderMark + text.toUtf8();
}

bool Decode(const QByteArray& bytes, kalvo::Worksheet& sheet, QString& error)
{
    sheet.rows.clear();
    QString text;
    if (!DecodeText(bytes, text)) {
        error = QStringLiteral("既不是 UTF-8 也不是 GBK 文本");
        return false;
    }
    if (!Parser(text).Run(sheet, error)) {
        // Drops the rows parsed before the error, so a failed call leaves the sheet without rows.
        sheet.rows.clear();
        return false;
    }
    return true;
}

} // namespace CsvText

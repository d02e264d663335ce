#include "sheet_text_file.h"

#include "regular_file.h"
#include "xls_writer.h"

#include <QStringDecoder>

namespace kalvo {

namespace {

QString decodedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? QString(gbk(bytes)) : text;
}

} // namespace

bool readTextLines(const QString &path, QStringList &lines)
{
    QByteArray bytes;
    if (readRegularFile(path, WorkbookMaxFileSize, bytes) != FileError::None)
        return false;
    const QString text = decodedText(bytes);
    lines.clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const bool carriageReturn = end > start && text.at(end - 1) == QLatin1Char('\r');
        lines.append(text.mid(start, end - start - (carriageReturn ? 1 : 0)));
        start = end + 1;
    }
    return true;
}

bool writeTextLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return replaceRegularFile(path, bytes) == FileError::None;
}

} // namespace kalvo

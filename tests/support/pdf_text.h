#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The text of a PDF file as pdftotext (Debian's poppler-utils) reads it; options go before the file.
inline QString PdfText(const QString& path, const QStringList& options = {})
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options + QStringList{path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One word of a page as pdftotext -bbox places it, in points from the page's top left.
struct PlacedWord
{
    QRectF box;
    QString text;
};

// The words of each page of a PDF.
inline QList<QList<PlacedWord>> PdfWords(const QString& path)
{
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QList<PlacedWord>> pages;
    for (const QString& page : PdfText(path, {QStringLiteral("-bbox")}).split(QStringLiteral("<page")).mid(1)) {
        QList<PlacedWord>& words = pages.emplace_back();
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                          m.captured(5)});
        }
    }
    return pages;
}

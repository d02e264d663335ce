#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

// A document of headings, paragraphs and tables, laid out on pages by hand rather than through a rich
// text engine, so that a report of thousands of rows is measured once and painted once. Tables break
// between rows and repeat their header row at the top of every page they run onto; every page ends with
// "第 N 页 / 共 M 页". Texts wrap within their width (inside a word too when it is longer than that); a
// heading or paragraph longer than a page goes on onto the next one, and a table cell longer than a page
// is cut, its last line ending with "…".
class CPagedDocument
{
public:
    // Level 1 is the title, 2 a section, 3 a part of a section.
    void AddHeading(int level, const QString& text);
    void AddParagraph(const QString& text);
    void AddTable(const QStringList& header, QList<QStringList> rows);
    // What follows starts on a new page.
    void AddPageBreak();

    // Lays the document out on the pages of the device the painter is open on and paints them; returns
    // the number of pages.
    int Paint(QPainter& painter, QPagedPaintDevice& device, const QString& fontFamily) const;

    enum class Kind { Heading, Paragraph, Table, PageBreak };

    struct Block
    {
        Kind kind = Kind::Paragraph;
        int level = 0;
        QString text;
        QStringList header;
        QList<QStringList> rows;
    };

private:
    QList<Block> m_blocks;
};

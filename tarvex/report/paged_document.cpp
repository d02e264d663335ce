#include "report/paged_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace {

enum FontRole { TitleFont, SectionFont, PartFont, BodyFont, HeaderFont, FooterFont, FontRoleCount };

const QString Ellipsis = QStringLiteral("…");

FontRole HeadingRole(int level)
{
    return level <= 1 ? TitleFont : level == 2 ? SectionFont : PartFont;
}

QFont RoleFont(const QString& family, FontRole role)
{
    static constexpr std::array<int, FontRoleCount> points{18, 14, 11, 10, 10, 9};
    QFont font(family, points[role]);
    font.setBold(role == TitleFont || role == SectionFont || role == PartFont || role == HeaderFont);
    return font;
}

// The report's fonts as the device measures them. A text's width is measured once, however often it
// stands in the report.
class CMeasure
{
public:
    CMeasure(const QString& family, QPaintDevice& device) : m_device(&device)
    {
        for (int role = 0; role < FontRoleCount; ++role) {
            m_fonts.push_back(RoleFont(family, FontRole(role)));
            m_metrics.emplace_back(m_fonts.back(), &device);
        }
    }

    const QFont& Font(FontRole role) const { return m_fonts[role]; }
    qreal Line(FontRole role) const { return m_metrics[role].height(); }
    qreal Ascent(FontRole role) const { return m_metrics[role].ascent(); }

    qreal Width(FontRole role, const QString& text)
    {
        auto found = m_widths[role].constFind(text);
        if (found == m_widths[role].constEnd())
            found = m_widths[role].insert(text, m_metrics[role].horizontalAdvance(text));
        return *found;
    }

    bool FitsOneLine(FontRole role, const QString& text, qreal width) { return Width(role, text) <= width; }

    // The lines a text wraps into at the width: at word boundaries where it has them, anywhere in a word
    // longer than the width, so no line runs out of its box.
    QStringList Lines(FontRole role, const QString& text, qreal width)
    {
        if (FitsOneLine(role, text, width))
            return {text};
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTextLayout layout(text, m_fonts[role], m_device);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    // At most maxLines of them; a text cut short ends its last line with "…", so the cut shows.
    QStringList CutLines(FontRole role, QStringList lines, qsizetype maxLines, qreal width)
    {
        if (lines.size() <= maxLines)
            return lines;
        lines.resize(std::max<qsizetype>(maxLines, 1));
        QString& last = lines.last();
        while (!last.isEmpty() && !FitsOneLine(role, last + Ellipsis, width))
            last.chop(1);
        last += Ellipsis;
        return lines;
    }

private:
    QPaintDevice* m_device;
    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    std::array<QHash<QString, qreal>, FontRoleCount> m_widths;
};

// A text on its page, its lines one under the other from the top of its box.
struct PlacedText
{
    QPointF topLeft;
    QStringList lines;
    FontRole role;
};

struct Page
{
    std::vector<QRectF> shades;
    std::vector<QLineF> rules;
    std::vector<PlacedText> texts;
};

// The columns of one table across the page.
struct Columns
{
    std::vector<qreal> left, width;

    qreal Right() const { return left.back() + width.back(); }
};

// Widths for columns of the given natural widths across the page: in proportion when they fit, else the
// narrow ones keep theirs and the wide ones share the rest in proportion (and wrap their texts).
std::vector<qreal> FittedWidths(const std::vector<qreal>& natural, qreal page)
{
    qreal total = 0;
    for (qreal w : natural)
        total += w;
    std::vector<qreal> widths;
    if (total <= page) {
        for (qreal w : natural)
            widths.push_back(w * page / total);
        return widths;
    }
    const qreal fair = page / qreal(natural.size());
    qreal narrow = 0, wide = 0;
    for (qreal w : natural)
        (w <= fair ? narrow : wide) += w;
    for (qreal w : natural)
        widths.push_back(w <= fair ? w : w * (page - narrow) / wide);
    return widths;
}

struct RowLayout
{
    std::vector<QStringList> cells;
    FontRole role;
    qreal height;
};

// Places the blocks on pages from top to bottom; a block goes to a new page when it does not fit on the
// rest of the current one, a heading together with the start of what follows it. Nothing is placed over
// the footer: a text taller than a page goes on over the next pages, and a table row always fits on a
// page under its header, a cell too long for that being cut.
class CPager
{
public:
    CPager(CMeasure& measure, QSizeF body) : m_measure(measure), m_body(body), m_pad(measure.Line(BodyFont) / 5)
    {
        m_pages.emplace_back();
    }

    std::vector<Page> Place(const QList<CPagedDocument::Block>& blocks)
    {
        for (qsizetype b = 0; b < blocks.size(); ++b) {
            const qreal keep = b + 1 < blocks.size() ? LeadHeight(blocks[b + 1]) : 0;
            PlaceBlock(blocks[b], keep);
        }
        return std::move(m_pages);
    }

private:
    using Kind = CPagedDocument::Kind;

    void PlaceBlock(const CPagedDocument::Block& block, qreal keep)
    {
        switch (block.kind) {
        case Kind::Heading:
            PlaceText(block.text, HeadingRole(block.level), keep);
            break;
        case Kind::Paragraph:
            PlaceText(block.text, BodyFont, 0);
            break;
        case Kind::Table:
            PlaceTable(block.header, block.rows);
            break;
        case Kind::PageBreak:
            NewPage();
            break;
        }
    }

    // The height a block needs at least on the page where it starts.
    qreal LeadHeight(const CPagedDocument::Block& block)
    {
        switch (block.kind) {
        case Kind::Heading:
            return Spacing() + TextHeight(HeadingRole(block.level), block.text);
        case Kind::Paragraph:
            return Spacing() + TextHeight(BodyFont, block.text);
        case Kind::Table: {
            const Columns columns = ColumnsOf(block.header, block.rows);
            const RowLayout header = HeaderRow(block.header, columns);
            const qreal first = block.rows.isEmpty() ? 0 : BodyRow(block.rows.first(), columns, header).height;
            return Spacing() + header.height + first;
        }
        case Kind::PageBreak:
            break;
        }
        return 0;
    }

    qreal Spacing() const { return m_measure.Line(BodyFont) / 2; }

    Page& Current() { return m_pages.back(); }

    void NewPage()
    {
        m_pages.emplace_back();
        m_y = 0;
    }

    // Starts a block of the given height (with its spacing above, dropped at the top of a page).
    void Start(qreal height)
    {
        if (m_y > 0 && m_y + Spacing() + height > m_body.height())
            NewPage();
        if (m_y > 0)
            m_y += Spacing();
    }

    // A text's height on one page: a longer one goes on onto the next.
    qreal TextHeight(FontRole role, const QString& text)
    {
        const qreal lines = qreal(m_measure.Lines(role, text, m_body.width()).size());
        return std::min(lines * m_measure.Line(role), m_body.height());
    }

    void PlaceText(const QString& text, FontRole role, qreal keep)
    {
        const qreal line = m_measure.Line(role);
        QStringList lines = m_measure.Lines(role, text, m_body.width());
        Start(std::min(qreal(lines.size()) * line, m_body.height()) + keep);
        while (!lines.isEmpty()) {
            if (m_y + line > m_body.height())
                NewPage();
            const qsizetype fit = std::max<qsizetype>(1, qsizetype((m_body.height() - m_y) / line));
            const QStringList part = lines.mid(0, fit);
            Current().texts.push_back({QPointF(0, m_y), part, role});
            m_y += qreal(part.size()) * line;
            lines.remove(0, part.size());
        }
    }

    Columns ColumnsOf(const QStringList& header, const QList<QStringList>& rows)
    {
        std::vector<qreal> natural(header.size());
        const auto widen = [&](const QStringList& cells, FontRole role) {
            for (qsizetype c = 0; c < cells.size() && c < header.size(); ++c)
                natural[c] = std::max(natural[c], m_measure.Width(role, cells[c]) + 2 * m_pad);
        };
        widen(header, HeaderFont);
        for (const QStringList& row : rows)
            widen(row, BodyFont);
        Columns columns;
        columns.width = FittedWidths(natural, m_body.width());
        qreal x = 0;
        for (qreal w : columns.width) {
            columns.left.push_back(x);
            x += w;
        }
        return columns;
    }

    // The lines of each cell of a row and the row's height, the cells cut to the room given.
    RowLayout LayRow(const QStringList& cells, FontRole role, const Columns& columns, qreal room)
    {
        const qreal line = m_measure.Line(role);
        const qsizetype maxLines = std::max<qsizetype>(1, qsizetype((room - 2 * m_pad) / line));
        RowLayout row{{}, role, 0};
        qsizetype most = 1;
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(columns.width.size()); ++c) {
            const qreal inner = columns.width[c] - 2 * m_pad;
            row.cells.push_back(m_measure.CutLines(role, m_measure.Lines(role, cells[c], inner), maxLines, inner));
            most = std::max(most, row.cells.back().size());
        }
        row.height = qreal(most) * line + 2 * m_pad;
        return row;
    }

    RowLayout HeaderRow(const QStringList& header, const Columns& columns)
    {
        return LayRow(header, HeaderFont, columns, m_body.height() / 2);
    }

    // A row fits on a page under the table's header; a cell longer than that is cut.
    RowLayout BodyRow(const QStringList& cells, const Columns& columns, const RowLayout& header)
    {
        return LayRow(cells, BodyFont, columns, m_body.height() - header.height);
    }

    void PlaceRow(const RowLayout& row, const Columns& columns)
    {
        Page& page = Current();
        if (row.role == HeaderFont)
            page.shades.emplace_back(0, m_y, columns.Right(), row.height);
        for (size_t c = 0; c < row.cells.size(); ++c)
            page.texts.push_back({QPointF(columns.left[c] + m_pad, m_y + m_pad), row.cells[c], row.role});
        m_y += row.height;
        page.rules.emplace_back(0, m_y, columns.Right(), m_y);
    }

    // The frame of the part of a table that stands on the current page, from top down to here.
    void CloseFrame(const Columns& columns, qreal top)
    {
        Page& page = Current();
        page.rules.emplace_back(0, top, columns.Right(), top);
        for (qreal left : columns.left)
            page.rules.emplace_back(left, top, left, m_y);
        page.rules.emplace_back(columns.Right(), top, columns.Right(), m_y);
    }

    void PlaceTable(const QStringList& headerCells, const QList<QStringList>& rows)
    {
        const Columns columns = ColumnsOf(headerCells, rows);
        const RowLayout header = HeaderRow(headerCells, columns);
        const qreal first = rows.isEmpty() ? 0 : BodyRow(rows.first(), columns, header).height;
        Start(header.height + first);
        qreal top = m_y;
        PlaceRow(header, columns);
        for (const QStringList& cells : rows) {
            const RowLayout row = BodyRow(cells, columns, header);
            if (m_y + row.height > m_body.height()) {
                CloseFrame(columns, top);
                NewPage();
                top = m_y;
                PlaceRow(header, columns);
            }
            PlaceRow(row, columns);
        }
        CloseFrame(columns, top);
    }

    CMeasure& m_measure;
    const QSizeF m_body;
    const qreal m_pad;
    std::vector<Page> m_pages;
    qreal m_y = 0;
};

void PaintPage(QPainter& painter, const CMeasure& measure, const Page& page)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 225, 225));
    painter.drawRects(page.shades.data(), int(page.shades.size()));
    painter.setPen(QPen(Qt::black, painter.device()->logicalDpiY() / 144.0));
    painter.drawLines(page.rules.data(), int(page.rules.size()));
    int role = -1;
    for (const PlacedText& text : page.texts) {
        if (text.role != role) {
            role = text.role;
            painter.setFont(measure.Font(text.role));
        }
        qreal baseline = text.topLeft.y() + measure.Ascent(text.role);
        for (const QString& line : text.lines) {
            painter.drawText(QPointF(text.topLeft.x(), baseline), line);
            baseline += measure.Line(text.role);
        }
    }
}

void PaintFooter(QPainter& painter, const CMeasure& measure, const QRectF& area, int page, int pages)
{
    painter.setFont(measure.Font(FooterFont));
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages));
}

} // namespace

void CPagedDocument::AddHeading(int level, const QString& text)
{
    m_blocks.append({Kind::Heading, level, text, {}, {}});
}

void CPagedDocument::AddParagraph(const QString& text)
{
    m_blocks.append({Kind::Paragraph, 0, text, {}, {}});
}

void CPagedDocument::AddTable(const QStringList& header, QList<QStringList> rows)
{
    m_blocks.append({Kind::Table, 0, {}, header, std::move(rows)});
}

void CPagedDocument::AddPageBreak()
{
    m_blocks.append({Kind::PageBreak, 0, {}, {}, {}});
}

int CPagedDocument::Paint(QPainter& painter, QPagedPaintDevice& device, const QString& fontFamily) const
{
    CMeasure measure(fontFamily, device);
    const QRectF area = painter.viewport();
    const qreal footer = measure.Line(FooterFont) * 2;
    const QSizeF body(area.width(), area.height() - footer);
    const std::vector<Page> pages = CPager(measure, body).Place(m_blocks);
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p) {
        if (p > 0)
            device.newPage();
        PaintPage(painter, measure, pages[p]);
        PaintFooter(painter, measure, QRectF(0, body.height(), body.width(), footer), p + 1, count);
    }
    return count;
}

#include "report/paged_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <vector>

namespace {

enum FontRole { TitleFont, SectionFont, PartFont, BodyFont, HeaderFont, FooterFont, FontRoleCount };

constexpr int WrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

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
    CMeasure(const QString& family, QPaintDevice& device)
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

    qreal Height(FontRole role, const QString& text, qreal width)
    {
        if (FitsOneLine(role, text, width))
            return Line(role);
        return m_metrics[role].boundingRect(QRectF(0, 0, width, 1e9), WrapFlags, text).height();
    }

private:
    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    std::array<QHash<QString, qreal>, FontRoleCount> m_widths;
};

struct PlacedText
{
    QRectF box;
    QString text;
    FontRole role;
    bool wrapped;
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

// Places the blocks on pages from top to bottom; a block goes to a new page when it does not fit on the
// rest of the current one, a heading together with the start of what follows it.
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
            return Spacing() + m_measure.Height(HeadingRole(block.level), block.text, m_body.width());
        case Kind::Paragraph:
            return Spacing() + m_measure.Height(BodyFont, block.text, m_body.width());
        case Kind::Table: {
            const Columns columns = ColumnsOf(block.header, block.rows);
            const qreal first = block.rows.isEmpty() ? 0 : RowHeight(block.rows.first(), BodyFont, columns);
            return Spacing() + RowHeight(block.header, HeaderFont, columns) + first;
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

    void PlaceText(const QString& text, FontRole role, qreal keep)
    {
        const qreal height = m_measure.Height(role, text, m_body.width());
        Start(height + keep);
        Current().texts.push_back(
            {QRectF(0, m_y, m_body.width(), height), text, role, !m_measure.FitsOneLine(role, text, m_body.width())});
        m_y += height;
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

    qreal RowHeight(const QStringList& cells, FontRole role, const Columns& columns)
    {
        qreal height = m_measure.Line(role);
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(columns.width.size()); ++c)
            height = std::max(height, m_measure.Height(role, cells[c], columns.width[c] - 2 * m_pad));
        return height + 2 * m_pad;
    }

    void PlaceRow(const QStringList& cells, FontRole role, const Columns& columns, qreal height)
    {
        Page& page = Current();
        if (role == HeaderFont)
            page.shades.emplace_back(0, m_y, columns.Right(), height);
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(columns.width.size()); ++c) {
            const qreal inner = columns.width[c] - 2 * m_pad;
            page.texts.push_back({QRectF(columns.left[c] + m_pad, m_y + m_pad, inner, height - 2 * m_pad), cells[c],
                                  role, !m_measure.FitsOneLine(role, cells[c], inner)});
        }
        m_y += height;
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

    void PlaceTable(const QStringList& header, const QList<QStringList>& rows)
    {
        const Columns columns = ColumnsOf(header, rows);
        const qreal headerHeight = RowHeight(header, HeaderFont, columns);
        const qreal first = rows.isEmpty() ? 0 : RowHeight(rows.first(), BodyFont, columns);
        Start(headerHeight + first);
        qreal top = m_y;
        PlaceRow(header, HeaderFont, columns, headerHeight);
        for (const QStringList& row : rows) {
            const qreal height = RowHeight(row, BodyFont, columns);
            if (m_y + height > m_body.height()) {
                CloseFrame(columns, top);
                NewPage();
                top = m_y;
                PlaceRow(header, HeaderFont, columns, headerHeight);
            }
            PlaceRow(row, BodyFont, columns, height);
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
        if (text.wrapped)
            painter.drawText(text.box, WrapFlags, text.text);
        else
            painter.drawText(QPointF(text.box.left(), text.box.top() + measure.Ascent(text.role)), text.text);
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

/*
 * Dresses a table widget as a report list with calls to insert, fill and select rows. Columns come
 * first: InsertColumn stores the alignment in the header item, and SetItemText copies it to each
 * cell it creates. The caption colour is kept in m_headerTextColour, so it reaches columns added
 * before or after it is set. SetUpEditorList applies the common look and then adds the columns.
 */
#include "widgets/ky_list_ctrl.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

Qt::Alignment AlignmentOf(int code)
{
    switch (code) {
    case CKyListCtrl::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CKyListCtrl::AlignCentre:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

CKyListCtrl::CKyListCtrl(QWidget* parent) : QTableWidget(parent)
{
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    // Tab leaves the list, so keyboard users reach the buttons beside it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Qt paints with the Inactive colours when the window is not the active one; equal brushes
    // keep the selected row just as visible there.
    QPalette look = palette();
    look.setBrush(QPalette::Inactive, QPalette::Highlight, look.brush(QPalette::Active, QPalette::Highlight));
    look.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                  look.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(look);
    QPalette header = horizontalHeader()->palette();
    header.setColor(QPalette::Button, HeaderBackground());
    header.setColor(QPalette::Window, HeaderBackground());
    horizontalHeader()->setPalette(header);
}

int CKyListCtrl::NormalHeaderHeight() const
{
    // The style is asked for a one-line caption in the header's current font, so the result
    // follows that font and not a height set earlier.
    QStyleOptionHeader option;
    option.initFrom(horizontalHeader());
    option.text = QStringLiteral("X");
    return horizontalHeader()->style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), horizontalHeader())
        .height();
}

void CKyListCtrl::SetHeaderHeight(float factor)
{
    horizontalHeader()->setFixedHeight(qRound(NormalHeaderHeight() * factor));
}

void CKyListCtrl::SetHeaderFontHW(int height, int width)
{
    QFont font = horizontalHeader()->font();
    font.setPixelSize(height);
    if (width > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        // Stretch is a percentage of the natural width at the new pixel size: width 6 with a
        // natural 8 gives 75. The bounds are the range QFont accepts.
        if (natural > 0)
            font.setStretch(qBound(1, width * 100 / natural, 4000));
    }
    horizontalHeader()->setFont(font);
}

void CKyListCtrl::SetHeaderTextColor(const QColor& colour)
{
    m_headerTextColour = colour;
    for (int column = 0; column < columnCount(); ++column)
        if (QTableWidgetItem* item = horizontalHeaderItem(column))
            item->setForeground(colour);
}

void CKyListCtrl::SetRowHeigt(int height)
{
    // The hidden vertical header still sets the row heights. Its minimum is lowered first, since a
    // default size below the minimum would be raised to it.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(height);
}

int CKyListCtrl::InsertColumn(int position, const QString& heading, int alignment, int width)
{
    // With 3 columns, position 9 becomes 3 and -1 becomes 0.
    const int column = qBound(0, position, columnCount());
    insertColumn(column);
    auto* item = new QTableWidgetItem(heading);
    item->setTextAlignment(AlignmentOf(alignment));
    if (m_headerTextColour.isValid())
        item->setForeground(m_headerTextColour);
    setHorizontalHeaderItem(column, item);
    setColumnWidth(column, width);
    return column;
}

bool CKyListCtrl::DeleteAllItems()
{
    // clear() would take the header items away too.
    setRowCount(0);
    return true;
}

int CKyListCtrl::InsertItem(int position, const QString& text)
{
    const int row = qBound(0, position, rowCount());
    insertRow(row);
    SetItemText(row, 0, text);
    return row;
}

void CKyListCtrl::SetItemText(int row, int column, const QString& text)
{
    // insertRow creates no cell items, so the first text of a cell makes one; later texts leave
    // its alignment alone.
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
        return;
    }
    auto* cell = new QTableWidgetItem(text);
    const QTableWidgetItem* header = horizontalHeaderItem(column);
    cell->setTextAlignment(header ? Qt::Alignment(header->textAlignment()) : AlignmentOf(AlignLeft));
    setItem(row, column, cell);
}

QString CKyListCtrl::ItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CKyListCtrl::SelectItem(int row)
{
    setCurrentCell(row, 0);
    selectRow(row);
}

int CKyListCtrl::SelectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CKyListCtrl::DeleteItem(int row)
{
    removeRow(row);
}

void CKyListCtrl::SetUpEditorList(std::initializer_list<Column> columns)
{
    // The order counts: the height is measured with the font in use at that moment, so after
    // SetHeaderFontHW the factor would apply to the 16-pixel font.
    SetHeaderHeight(1.5f);
    SetHeaderFontHW(16, 0);
    SetHeaderTextColor(QColor(255, 200, 100));
    SetRowHeigt(20);
    int position = 0;
    // Columns of 100 and 200 with a 1-pixel frame and a 17-pixel scroll bar make a minimum width
    // of 319.
    int columnsWidth = 0;
    for (const Column& column : columns) {
        InsertColumn(position++, column.heading, column.alignment, column.width);
        columnsWidth += column.width;
    }
    // Every column stays in view without scrolling sideways, also when the rows need a scroll bar.
    setMinimumWidth(columnsWidth + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
}

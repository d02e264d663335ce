/*
 * Replaces the style's branch drawing: for each row drawBranches paints the node's own joint, then
 * walks up the parents and continues their lines in the columns further left. The lines are worked
 * out from the model at paint time, so nothing has to be kept in step with it.
 */
#include "widgets/lined_tree_widget.h"

#include <QPainter>

namespace {
constexpr int ExpandBoxHalf = 4;
}

CLinedTreeWidget::CLinedTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void CLinedTreeWidget::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const int step = indentation();
    if (step <= 0 || rect.width() < step)
        return;
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DotLine));
    // The right-most column belongs to the node itself; each column left of it to one of its ancestors,
    // whose line runs through it when that ancestor has a sibling below.
    QRect column(rect.right() + 1 - step, rect.top(), step, rect.height());
    DrawOwnBranch(*painter, column, index);
    // With a step of 20 and a rectangle from 0 to 59, the node has 40 to 59 and its parent 20 to
    // 39. When the root is not decorated, the topmost ancestor has no column and the loop stops
    // there.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        column.translate(-step, 0);
        if (column.left() < rect.left())
            break;
        if (HasNextSibling(ancestor))
            painter->drawLine(column.center().x(), column.top(), column.center().x(), column.bottom());
    }
    painter->restore();
}

void CLinedTreeWidget::DrawOwnBranch(QPainter& painter, const QRect& column, const QModelIndex& index) const
{
    const QPoint centre = column.center();
    // The first top-level node has nothing above it, so its line starts at the centre; a last
    // sibling's line ends there.
    const bool joinsAbove = index.parent().isValid() || index.row() > 0;
    const int top = joinsAbove ? column.top() : centre.y();
    const int bottom = HasNextSibling(index) ? column.bottom() : centre.y();
    painter.drawLine(centre.x(), top, centre.x(), bottom);
    painter.drawLine(centre.x(), centre.y(), column.right(), centre.y());
    // The box comes last so that its fill covers the lines crossing at the centre.
    if (model()->hasChildren(index))
        DrawExpandBox(painter, centre, isExpanded(index));
}

void CLinedTreeWidget::DrawExpandBox(QPainter& painter, const QPoint& centre, bool expanded) const
{
    const QRect box(centre.x() - ExpandBoxHalf, centre.y() - ExpandBoxHalf, 2 * ExpandBoxHalf, 2 * ExpandBoxHalf);
    // drawBranches still draws the ancestors' lines after this and needs its dotted pen back.
    painter.save();
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(box);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(centre.x() - ExpandBoxHalf + 2, centre.y(), centre.x() + ExpandBoxHalf - 2, centre.y());
    if (!expanded)
        painter.drawLine(centre.x(), centre.y() - ExpandBoxHalf + 2, centre.x(), centre.y() + ExpandBoxHalf - 2);
    painter.restore();
}

bool CLinedTreeWidget::HasNextSibling(const QModelIndex& index) const
{
    return index.row() + 1 < model()->rowCount(index.parent());
}

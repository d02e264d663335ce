#pragma once

#include <QTreeWidget>

// A tree that draws its lines itself, whatever the style: dotted lines joining every node to its parent
// and its siblings, and a box with "+" or "-" on every node that has children, the top-level nodes
// included when the root is decorated.
class CLinedTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CLinedTreeWidget(QWidget* parent = nullptr);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void DrawOwnBranch(QPainter& painter, const QRect& column, const QModelIndex& index) const;
    void DrawExpandBox(QPainter& painter, const QPoint& centre, bool expanded) const;
    bool HasNextSibling(const QModelIndex& index) const;
};

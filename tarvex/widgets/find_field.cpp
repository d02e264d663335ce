/*
 * Gives a window a search input within reach of the keyboard; the shortcut's action ends in
 * StartFind.
 */
#include "widgets/find_field.h"

#include <QAction>
#include <QKeyEvent>

CFindField::CFindField(QWidget* window, bool takesCtrlF) : QLineEdit(window)
{
    setObjectName(QStringLiteral("findField"));
    setAccessibleName(QStringLiteral("查找"));
    setPlaceholderText(QStringLiteral("查找编号或名称 (Ctrl+F)"));
    setClearButtonEnabled(true);
    if (!takesCtrlF)
        return;
    // The action belongs to the window, so it works whichever control there has the focus. A
    // second Ctrl+F action in that window would make the shortcut ambiguous, and neither would
    // run.
    auto* find = new QAction(QStringLiteral("查找"), window);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, &CFindField::StartFind);
    window->addAction(find);
}

void CFindField::StartFind()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void CFindField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

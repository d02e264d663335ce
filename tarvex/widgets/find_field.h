#pragma once

#include <QLineEdit>

// The find field of the tree and the lists: Ctrl+F in its window puts the cursor in it, and Esc empties
// it (an empty field leaves Esc to its window, which then closes as it always did).
class CFindField : public QLineEdit
{
    Q_OBJECT

public:
    // window takes Ctrl+F for this field, unless it has a 查找 command of its own (takesCtrlF false).
    explicit CFindField(QWidget* window, bool takesCtrlF = true);

    // The cursor goes into the field, its text selected for typing over.
    void StartFind();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

#pragma once

#include <QDialog>

// F1: the tour of the window, find, undo and the keys, as docs/tour.md tells it, compiled into the program
// so it reads the same with no documentation installed.
class CTourDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CTourDialog(QWidget* parent = nullptr);

    // The tour's text (Markdown).
    static QString TourText();
};

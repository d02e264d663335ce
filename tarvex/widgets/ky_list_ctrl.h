#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>

#include <initializer_list>

// The editors' report list: whole-row single selection shown also without focus, grid lines, and a
// taller header with its own font and caption colour.
class CKyListCtrl : public QTableWidget
{
    Q_OBJECT

public:
    // Column alignment codes as the dialogs pass them.
    enum ColumnAlignment { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

    explicit CKyListCtrl(QWidget* parent = nullptr);

    // The header's background: dark, so that the editors' orange captions read on it as well as
    // black text does on white (a contrast of at least 4.5 to 1).
    static QColor HeaderBackground() { return QColor(64, 64, 72); }

    // The header becomes factor times its normal height.
    void SetHeaderHeight(float factor);
    // The header font gets that pixel height; width 0 keeps the font's natural width.
    void SetHeaderFontHW(int height, int width);
    void SetHeaderTextColor(const QColor& colour);
    void SetRowHeigt(int height);
    // Adds a column at position (a position past the end appends); returns where it went.
    int InsertColumn(int position, const QString& heading, int alignment, int width);
    // Removes every row; the columns and the header look stay.
    bool DeleteAllItems();

    // Row operations: a new row at position with the text of its first column (returns its position),
    // the text of a further column, the selection, and the removal of a row.
    int InsertItem(int position, const QString& text);
    void SetItemText(int row, int column, const QString& text);
    QString ItemText(int row, int column) const;
    // Makes the row the current one (the selection mark) and selects it.
    void SelectItem(int row);
    // The selected row, or -1.
    int SelectedItem() const;
    void DeleteItem(int row);

    // What the editor dialogs' lists share: the header 1.5 times as tall with a 16-pixel font and
    // captions in RGB(255, 200, 100), rows 20 pixels high, and their columns in order.
    struct Column
    {
        QString heading;
        int alignment;
        int width;
    };
    void SetUpEditorList(std::initializer_list<Column> columns);

private:
    int NormalHeaderHeight() const;

    QColor m_headerTextColour;
};

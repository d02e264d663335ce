#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>

// A static control that reports a click of the left or the right button (or the Menu key) with the mouse
// position on the screen.
class CClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CClickLabel(QWidget* parent = nullptr);

signals:
    void Clicked(const QPoint& globalPosition);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// A clickable picture that remembers which of the program's pictures it shows.
class CPictureLabel : public CClickLabel
{
    Q_OBJECT

public:
    explicit CPictureLabel(QWidget* parent = nullptr);

    void SetPicture(const QString& name, const QPixmap& picture);
    const QString& PictureName() const { return m_pictureName; }

private:
    QString m_pictureName;
};

// The alarm text panel: centred red text on light yellow in "宋体", sized to three times the panel's
// height in tenths of a point so that the text fills the panel whatever size the window is fitted to. A
// text too wide for that size is shown at the largest size at which it fits; the text never changes the
// panel's own size.
class CAlarmTextPanel : public CClickLabel
{
    Q_OBJECT

public:
    explicit CAlarmTextPanel(QWidget* parent = nullptr);

    // Shows the text, an empty one clearing the panel, at the size that fits it.
    void ShowText(const QString& text);
    // Sets the font for the panel's current height and text (done again on every resize).
    void FitFont();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Fits(int tenthsOfPoint) const;
    QFont FontOfSize(int tenthsOfPoint) const;
};

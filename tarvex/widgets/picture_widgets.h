#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>

// A static control that reports a left click with the mouse position on the screen.
class CClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CClickLabel(QWidget* parent = nullptr);

signals:
    void Clicked(const QPoint& globalPosition);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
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
// height in tenths of a point so that the text fills the panel whatever size the window is fitted to.
class CAlarmTextPanel : public CClickLabel
{
    Q_OBJECT

public:
    explicit CAlarmTextPanel(QWidget* parent = nullptr);

    // Sets the font for the panel's current height (done again on every resize).
    void FitFont();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

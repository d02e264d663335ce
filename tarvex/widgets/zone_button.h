#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <functional>

class QMenu;

// The picture button of a zone: its picture (one colour drawn transparent) above any caption, a raised
// look, the background lightened by 30 while the mouse is over it, and an attached menu that opens
// below the button on a click.
class CZoneButton : public QAbstractButton
{
    Q_OBJECT

public:
    // How an attached menu is opened; the main window routes it through its own popup.
    using MenuOpener = std::function<void(QMenu& menu, const QPoint& globalPosition)>;

    explicit CZoneButton(int number, QWidget* parent = nullptr);

    int Number() const { return m_number; }

    void SetPicture(const QString& name, const QPixmap& picture, const QColor& transparent);
    const QString& PictureName() const { return m_pictureName; }

    // nullptr detaches the menu.
    void SetMenu(QMenu* menu) { m_menu = menu; }
    QMenu* Menu() const { return m_menu; }
    void SetMenuOpener(MenuOpener opener) { m_opener = std::move(opener); }

    // The background as painted now: the button colour, lightened while hovered.
    QColor BackgroundColour() const;
    static QColor Lightened(const QColor& colour, int offset);

    QSize sizeHint() const override;

signals:
    // Sent on a click before the attached menu opens, so that the menu's commands see the choice.
    void Chosen(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The right button (and the Menu key) opens the menu too, where the mouse is.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnClicked();
    void OpenMenu(const QPoint& globalPosition);

    static constexpr int HoverOffset = 30;

    int m_number;
    QString m_pictureName;
    QPixmap m_picture;
    QMenu* m_menu = nullptr;
    MenuOpener m_opener;
    bool m_hovered = false;
};

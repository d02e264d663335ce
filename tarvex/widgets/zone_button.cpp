/*
 * A button that shows a picture above an optional caption and opens a menu. A click and a context
 * menu request both end in OpenMenu, which first emits Chosen with the button's number. sizeHint
 * and paintEvent build on the same Bevel and Padding, so a change to the arrangement in one must
 * be made in the other.
 */
#include "widgets/zone_button.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr int Bevel = 2;
constexpr int Padding = 4;
}

CZoneButton::CZoneButton(int number, QWidget* parent)
    : QAbstractButton(parent), m_number(number),
      m_opener([](QMenu& menu, const QPoint& position) { menu.exec(position); })
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &CZoneButton::OnClicked);
}

void CZoneButton::SetPicture(const QString& name, const QPixmap& picture, const QColor& transparent)
{
    m_pictureName = name;
    m_picture = picture;
    // Pixels of the transparent colour are masked out and show the background, which changes on
    // hover.
    m_picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    updateGeometry();
    update();
}

QColor CZoneButton::BackgroundColour() const
{
    const QColor button = palette().color(QPalette::Button);
    return m_hovered ? Lightened(button, HoverOffset) : button;
}

QColor CZoneButton::Lightened(const QColor& colour, int offset)
{
    // Each channel stops at 255: (240, 200, 100) with an offset of 20 gives (255, 220, 120).
    return QColor(qMin(255, colour.red() + offset), qMin(255, colour.green() + offset),
                  qMin(255, colour.blue() + offset));
}

QSize CZoneButton::sizeHint() const
{
    // A 32 by 32 picture with a 40 by 12 caption needs 40 by 48, and 52 by 60 with the border.
    QSize size = m_picture.size();
    if (!text().isEmpty()) {
        const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
        size = QSize(qMax(size.width(), caption.width()), size.height() + Padding + caption.height());
    }
    return size + QSize(2 * (Bevel + Padding), 2 * (Bevel + Padding));
}

void CZoneButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColour());
    qDrawShadePanel(&painter, rect(), palette(), isDown(), Bevel);

    // Picture, caption and focus frame are all placed from inner, so they sink together by one
    // pixel.
    const QPoint pressShift = isDown() ? QPoint(1, 1) : QPoint();
    const QRect inner = rect().adjusted(Bevel + Padding, Bevel + Padding, -Bevel - Padding, -Bevel - Padding)
                            .translated(pressShift);
    int captionHeight = 0;
    if (!text().isEmpty())
        captionHeight = fontMetrics().height() + Padding;
    const QRect pictureArea = inner.adjusted(0, 0, 0, -captionHeight);
    if (!m_picture.isNull()) {
        const QRect target(QPoint(), m_picture.size());
        painter.drawPixmap(target.translated(pictureArea.center() - target.center()), m_picture);
    }
    if (captionHeight > 0) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(inner.adjusted(0, inner.height() - captionHeight, 0, 0), Qt::AlignCenter | Qt::TextShowMnemonic,
                         text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        // drawRect reaches one pixel beyond the right and bottom edges, so 1 there matches the 2
        // on the other sides.
        painter.drawRect(inner.adjusted(-2, -2, 1, 1));
    }
}

void CZoneButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CZoneButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CZoneButton::OnClicked()
{
    OpenMenu(mapToGlobal(QPoint(0, height())));
}

void CZoneButton::contextMenuEvent(QContextMenuEvent* event)
{
    // A request from the keyboard does not come from the pointer, so the menu opens below the
    // button as for a click.
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    OpenMenu(byMouse ? event->globalPos() : mapToGlobal(QPoint(0, height())));
    event->accept();
}

void CZoneButton::OpenMenu(const QPoint& globalPosition)
{
    // exec() returns only when the menu has closed, so emitting first lets directly connected
    // receivers run before it opens.
    emit Chosen(m_number);
    if (m_menu)
        m_opener(*m_menu, globalPosition);
}

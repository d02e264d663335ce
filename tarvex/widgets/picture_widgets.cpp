#include "widgets/picture_widgets.h"

#include <QMouseEvent>

CClickLabel::CClickLabel(QWidget* parent) : QLabel(parent) {}

void CClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked(event->globalPosition().toPoint());
    QLabel::mouseReleaseEvent(event);
}

CPictureLabel::CPictureLabel(QWidget* parent) : CClickLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void CPictureLabel::SetPicture(const QString& name, const QPixmap& picture)
{
    m_pictureName = name;
    setPixmap(picture);
}

CAlarmTextPanel::CAlarmTextPanel(QWidget* parent) : CClickLabel(parent)
{
    // The text is made from zone names the installer typed; a name like "<b>门</b>" is shown as typed.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 150));
    colours.setColor(QPalette::WindowText, Qt::red);
    setPalette(colours);
    FitFont();
}

void CAlarmTextPanel::resizeEvent(QResizeEvent* event)
{
    CClickLabel::resizeEvent(event);
    FitFont();
}

void CAlarmTextPanel::FitFont()
{
    QFont font(QStringLiteral("宋体"));
    const int tenthsOfPoint = 3 * contentsRect().height();
    font.setPointSizeF(qMax(1, tenthsOfPoint) / 10.0);
    setFont(font);
}

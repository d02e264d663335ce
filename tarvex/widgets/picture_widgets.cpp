#include "widgets/picture_widgets.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

CClickLabel::CClickLabel(QWidget* parent) : QLabel(parent) {}

void CClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked(event->globalPosition().toPoint());
    QLabel::mouseReleaseEvent(event);
}

void CClickLabel::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    emit Clicked(byMouse ? event->globalPos() : mapToGlobal(rect().center()));
    event->accept();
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
    // The layout gives the panel its room; neither the text nor its font asks for more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FitFont();
}

void CAlarmTextPanel::resizeEvent(QResizeEvent* event)
{
    CClickLabel::resizeEvent(event);
    FitFont();
}

void CAlarmTextPanel::ShowText(const QString& text)
{
    setText(text);
    FitFont();
}

void CAlarmTextPanel::FitFont()
{
    // The largest size that fits, searched between 1 and the size the height gives.
    int fitting = 1;
    int tooLarge = qMax(1, 3 * contentsRect().height()) + 1;
    while (tooLarge - fitting > 1) {
        const int middle = fitting + (tooLarge - fitting) / 2;
        if (Fits(middle))
            fitting = middle;
        else
            tooLarge = middle;
    }
    setFont(FontOfSize(fitting));
}

bool CAlarmTextPanel::Fits(int tenthsOfPoint) const
{
    const QSize needed = QFontMetrics(FontOfSize(tenthsOfPoint)).size(0, text());
    return needed.width() <= contentsRect().width() && needed.height() <= contentsRect().height();
}

QFont CAlarmTextPanel::FontOfSize(int tenthsOfPoint) const
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(tenthsOfPoint / 10.0);
    return font;
}

/*
 * Watches the whole application for Show events and hands each shown window or dialog to FitWithin
 * with its screen's available area. FitWithin returns at once if the framed window already lies
 * inside. Otherwise it shrinks the client area first and then moves the frame, because the limits
 * of the move depend on the new size.
 */
#include "app/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowFit {

namespace {

// The frame around the client area; before the window manager has framed the window, its title bar
// is reserved as the style draws one.
QMargins FrameOf(const QWidget& window)
{
    const QMargins known = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (!known.isNull())
        return known;
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

class CShownWindowFitter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if ((type == Qt::Window || type == Qt::Dialog) && widget->screen())
                FitWithin(*widget, widget->screen()->availableGeometry());
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FitWithin(QWidget& window, const QRect& workArea)
{
    const QMargins frame = FrameOf(window);
    const QRect framed = window.geometry().marginsAdded(frame);
    if (workArea.contains(framed))
        return;
    const QSize room = workArea.marginsRemoved(frame).size();
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize()));
    const QSize outer = window.size().grownBy(frame);
    // std::clamp needs its lower bound no greater than its upper one, so a window whose minimum
    // size exceeds the room is pinned to the left edge. QRect::right() is the last column: with
    // columns 0 to 1919 and an outer width of 800, a left of 1500 becomes 1120.
    const int left = std::clamp(framed.left(), workArea.left(),
                                std::max(workArea.left(), workArea.right() + 1 - outer.width()));
    const int top = std::clamp(framed.top(), workArea.top(),
                               std::max(workArea.top(), workArea.bottom() + 1 - outer.height()));
    window.move(left, top);
}

void InstallForEveryWindow(QApplication& application)
{
    application.installEventFilter(new CShownWindowFitter(&application));
}

} // namespace WindowFit

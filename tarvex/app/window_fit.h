#pragma once

#include <QRect>

class QApplication;
class QWidget;

// A window or dialog larger than its screen's work area (the screen less the task bar) is made to fit it,
// frame and title bar included, whatever KyAdjust.ini says: a title bar above the screen cannot be
// dragged back. Windows that fit are left where and as large as they are.
namespace WindowFit {

// Shrinks the window to the work area where it is larger and moves it so that its frame lies within.
void FitWithin(QWidget& window, const QRect& workArea);

// From now on every window and dialog of the application, Qt's own included, is fitted to the work area
// of its screen each time it is shown.
void InstallForEveryWindow(QApplication& application);

} // namespace WindowFit

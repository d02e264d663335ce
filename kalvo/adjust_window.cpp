/*
 * Scales a window and its controls from their design size to the available area of the primary
 * screen. AdjustMainWnd works out the scales and the font and keeps them in one shared state;
 * AdjustPopSubWnd and AdjustChldSubWnd reuse them and do nothing until it has succeeded. Each of
 * the three changes current geometry in place, so calling one twice on the same window scales its
 * controls twice. AdjustRelease returns the state to inactive but leaves adjusted windows as they
 * are.
 */
#include "kalvo.h"

#include "ini_document.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr QByteArrayView AdjustSection = "KyAdjust";
// In tenths of a point, so 90 is 9.0 pt.
constexpr int DesignFontTenths = 90;

// The adjustment fixed by AdjustMainWnd for the rest of the run.
struct AdjustState
{
    bool active = false;
    bool adjustFont = false;
    float horizontalScale = 1.0f;
    float verticalScale = 1.0f;
    QString settingsPath;
    std::optional<QFont> scaledFont;
};

AdjustState &state()
{
    static AdjustState adjust;
    return adjust;
}

int scaled(int value, float scale)
{
    // Truncates towards zero: 5 at scale 1.5 gives 7, and -5 gives -7.
    return int(std::trunc(double(value) * double(scale)));
}

QFont makeScaledFont(float horizontalScale, float verticalScale)
{
    // The smaller scale keeps the text within both directions: 1.25 and 1.5 give trunc(112.5) =
    // 112 tenths, an 11.2 pt font.
    const double smaller = std::min(double(horizontalScale), double(verticalScale));
    const int tenths = int(std::trunc(smaller * DesignFontTenths));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(tenths / 10.0);
    return font;
}

bool keepsFont(const QWidget *control)
{
    // A control without this dynamic property yields an invalid variant, which reads as false.
    return control->property("kalvoKeepFont").toBool();
}

void giveScaledFont(QWidget *widget)
{
    if (state().adjustFont && state().scaledFont)
        widget->setFont(*state().scaledFont);
}

// Qt hands a parent's font on to children that have none of their own; a control that keeps its font
// must hold it as its own before the window's font changes, wherever it sits (a group box hands the
// scaled font on as well).
void pinKeptFonts(QWidget *window)
{
    // findChildren searches all depths here, so controls inside nested containers are pinned too.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (keepsFont(control)) {
            QFont own = control->font();
            // Marks every font property as the control's own; properties left unmarked would still
            // be taken from the parent's new font.
            own.setResolveMask(QFont::AllPropertiesResolved);
            control->setFont(own);
        }
    }
}

void adjustControl(QWidget *control)
{
    const AdjustState &adjust = state();
    const QRect rect = control->geometry();
    // A combo box is moved and widened but keeps its height: 100×20 at scales 1.5 and 2 becomes
    // 150×20.
    const bool keepsHeight = qobject_cast<QComboBox *>(control) != nullptr;
    control->setGeometry(scaled(rect.x(), adjust.horizontalScale),
                         scaled(rect.y(), adjust.verticalScale),
                         scaled(rect.width(), adjust.horizontalScale),
                         keepsHeight ? rect.height() : scaled(rect.height(), adjust.verticalScale));
    control->update();
    if (!keepsFont(control))
        giveScaledFont(control);
}

// A window's controls are its direct child widgets; a group box only frames controls, so what it holds
// counts as the window's controls too, as in the dialog templates the layouts come from.
void adjustControls(QWidget *parent)
{
    for (QWidget *control : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A dialog owned by this window is also a direct child in Qt, but its geometry is in
        // screen coordinates and it is not part of this layout.
        if (control->isWindow())
            continue;
        adjustControl(control);
        // Child geometry is relative to the group box, so scaling both box and contents does not
        // apply the scale twice. Children of other containers keep their geometry.
        if (qobject_cast<QGroupBox *>(control))
            adjustControls(control);
    }
}

void adjustWindowContents(QWidget *window)
{
    // Must come before giveScaledFont, or the kept fonts would already have been replaced by
    // inheritance.
    if (state().adjustFont)
        pinKeptFonts(window);
    giveScaledFont(window);
    adjustControls(window);
}

QSize scaledSize(const QWidget *window)
{
    return {scaled(window->width(), state().horizontalScale),
            scaled(window->height(), state().verticalScale)};
}

bool subWindowAdjusts(QWidget *window, QByteArrayView key)
{
    if (!window || !state().active)
        return false;
    // The settings are loaded on each call, so the key is looked up when a window is adjusted, not
    // once at start. A missing key counts as 0, which means no adjustment.
    return kalvo::IniDocument::load(state().settingsPath).intValue(AdjustSection, key, 0) != 0;
}

std::optional<QRect> primaryWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

} // namespace

void AdjustMainWnd(QWidget *window, int designWidth, int designHeight, const QString &settingsPath)
{
    AdjustState &adjust = state();
    // Resetting first means that an early return below leaves adjustment inactive instead of
    // keeping the scales of a previous call.
    adjust = AdjustState{};
    adjust.settingsPath = settingsPath;
    const kalvo::IniDocument settings = kalvo::IniDocument::load(settingsPath);
    const std::optional<QRect> workArea = primaryWorkArea();
    if (!window || designWidth <= 0 || designHeight <= 0 || !workArea
        || settings.intValue(AdjustSection, "UseAdjust", 0) == 0)
        return;
    adjust.adjustFont = settings.intValue(AdjustSection, "AdjustFont", 0) == 1;
    // The division is done in double: a work area 1920 wide for a design width of 1024 gives
    // 1.875, where integers would give 1.
    adjust.horizontalScale = float(double(workArea->width()) / designWidth);
    adjust.verticalScale = float(double(workArea->height()) / designHeight);
    adjust.scaledFont = makeScaledFont(adjust.horizontalScale, adjust.verticalScale);
    adjust.active = true;
    adjustWindowContents(window);
    // The window takes the work area exactly, not its own scaled size; the top left corner need
    // not be 0, 0 when a task bar sits there.
    window->move(workArea->topLeft());
    window->resize(workArea->size());
    window->update();
}

void AdjustPopSubWnd(QWidget *window)
{
    if (!subWindowAdjusts(window, "PopAdjust"))
        return;
    adjustWindowContents(window);
    window->resize(scaledSize(window));
    window->update();
}

void AdjustChldSubWnd(QWidget *window)
{
    if (!subWindowAdjusts(window, "ChildAdjust"))
        return;
    adjustWindowContents(window);
    // Unlike a pop-up, which keeps its position, a child window is placed at its parent's top left
    // corner.
    window->setGeometry(QRect(QPoint(0, 0), scaledSize(window)));
    window->update();
}

void AdjustRelease()
{
    state() = AdjustState{};
}

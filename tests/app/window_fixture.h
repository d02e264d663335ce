#pragma once

#include "app/device_node_text.h"
#include "app/main_window.h"
#include "recording_sink.h"
#include "store/config_database.h"
#include "store_builder.h"
#include "widgets/picture_widgets.h"
#include "widgets/zone_button.h"
#include "work_folder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// The texts of a tree node's children, in order.
inline QStringList ChildTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// A device node under the parent whose text names no device of the store.
inline QTreeWidgetItem* AddStrayDeviceNode(QTreeWidgetItem* parent, const QString& text)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, DeviceNodeText::KindRole, DeviceNodeText::Device);
    return node;
}

// The pixels of the widget as it is drawn, between the given fractions of its width, whose hue lies
// within 15 degrees of the colour's; only clearly coloured pixels count, so grey and beige never do.
inline int PixelsOfHue(QWidget& widget, const QColor& colour, double fromX = 0.0, double toX = 1.0)
{
    const QImage image = widget.grab().toImage();
    const int hue = colour.hsvHue();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = int(image.width() * fromX); x < int(image.width() * toX); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = qAbs(pixel.hsvHue() - hue);
            if (pixel.hsvSaturation() > 120 && pixel.value() > 60 && qMin(distance, 360 - distance) <= 15)
                ++count;
        }
    }
    return count;
}

// The colours the pictures are drawn in: a lamp lit red, zone bulbs for condition and arm state, the
// buzzer's speaker.
namespace PictureColour {
const QColor Red(220, 30, 30);
const QColor Green(30, 180, 60);
const QColor Purple(140, 50, 190);
const QColor Orange(245, 140, 20);
const QColor Blue(40, 90, 220);
} // namespace PictureColour

inline QString ConnectFailedText()
{
    return QStringLiteral("连接数据库失败") + CConfigDatabase::DisplayPath(CConfigDatabase::DatabasePath());
}

// The main window with its popups and the restart observed instead of carried out: a popup records
// which menu would open and triggers the item chosen beforehand, as QMenu::exec would.
class CTestWindow : public CMainWindow
{
public:
    QStringList openedMenus;
    // Where each of them would have opened, on the screen.
    QList<QPoint> menuPositions;
    QString choice;
    int newInstances = 0;
    // The arguments of the last instance that would have started.
    QStringList newInstanceArguments;

    QTreeWidget* Tree() const { return findChild<QTreeWidget*>(QStringLiteral("deviceTree")); }
    CZoneButton* ZoneButton(int k) const { return findChild<CZoneButton*>(QStringLiteral("zoneButton%1").arg(k)); }
    CPictureLabel* Lamp(int point) const
    {
        return findChild<CPictureLabel*>(QStringLiteral("outputLamp%1").arg(point));
    }
    CClickLabel* AlarmText() const { return findChild<CClickLabel*>(QStringLiteral("alarmText")); }
    CPictureLabel* Buzzer() const { return findChild<CPictureLabel*>(QStringLiteral("buzzer")); }
    QPlainTextEdit* LinkageText() const { return findChild<QPlainTextEdit*>(QStringLiteral("linkageText")); }
    QMenu* Menu(const QString& name) const { return findChild<QMenu*>(name); }
    void ClickButton(const QString& caption)
    {
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->text() == caption)
                QTest::mouseClick(button, Qt::LeftButton);
    }

    void Select(const DeviceRecord& device) { Tree()->setCurrentItem(DeviceNode(device)); }
    void SelectCommunicator(int commId) { Tree()->setCurrentItem(CommunicatorNode(commId)); }

    // A right click at the middle of the node's label.
    void RightClick(const QTreeWidgetItem* node)
    {
        const QRect row = Tree()->visualItemRect(node);
        RightClickAt(QPoint(row.left() + 4, row.center().y()));
    }
    void RightClickAt(const QPoint& position)
    {
        QWidget* viewport = Tree()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
        QApplication::sendEvent(viewport, &event);
    }

    // Clicks a zone button and chooses a zone menu item.
    void ZoneCommand(int k, const QString& item)
    {
        choice = item;
        ZoneButton(k)->click();
        choice.clear();
    }
    void ClickLamp(int point, const QString& item = {})
    {
        choice = item;
        QTest::mouseClick(Lamp(point), Qt::LeftButton);
        choice.clear();
    }

protected:
    void PopupMenu(QMenu& menu, const QPoint& globalPosition) override
    {
        openedMenus << menu.objectName();
        menuPositions << globalPosition;
        for (QAction* action : menu.actions()) {
            if (!choice.isEmpty() && action->text() == choice && action->isEnabled()) {
                action->trigger();
                return;
            }
        }
    }

    bool StartNewInstance(const QStringList& arguments) override
    {
        ++newInstances;
        newInstanceArguments = arguments;
        return true;
    }
};

// A program folder with an empty database and a started, shown main window.
struct WindowFixture
{
    CWorkFolder folder;
    CRecordingSink sink;
    bool created = CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")).Ok();
    CTestWindow window;

    WindowFixture()
    {
        window.Initialise();
        window.show();
        sink.Clear();
    }

    CConfigStore& Store() { return window.Store(); }
};

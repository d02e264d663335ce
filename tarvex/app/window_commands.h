#pragma once

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The main window's popup menus and their commands: which menu holds which item, in which order, and
// what each item runs. The menus are children of the window, found by their names like its other parts;
// the window keeps this object and says what each command does.
class CWindowCommands : public QObject
{
    Q_OBJECT

public:
    enum MenuId { WindowMenu, CommunicatorMenu, DeviceMenu, OutputMenu, TextPanelMenu, BuzzerMenu, ZoneMenu };
    enum Command {
        About,
        AddDevice,
        ModifyDevice,
        DeleteDevice,
        DeviceLinks,
        ZoneList,
        ShowLinkage,
        Disconnect,
        ClearText,
        StopBuzzer,
        Arm,
        Disarm,
        Alarm,
        Fault,
        Restore,
        ZoneLinks,
        ModifyZone,
    };
    static constexpr int MenuCount = ZoneMenu + 1;
    static constexpr int CommandCount = ModifyZone + 1;

    explicit CWindowCommands(QWidget* window);

    QMenu& Menu(MenuId id) const { return *m_menus[id]; }
    // Runs the handler whenever the command's item is chosen.
    void Connect(Command command, const std::function<void()>& handler);

private:
    void AddMenu(MenuId id, const char* name, QWidget* window);
    void AddItem(MenuId id, Command command, const QString& caption);
    void AddReservedItem(MenuId id);
    void AddSeparator(MenuId id);
    void CreateDeviceMenu();
    void CreateZoneMenu();

    std::array<QMenu*, MenuCount> m_menus{};
    std::array<QAction*, CommandCount> m_actions{};
};

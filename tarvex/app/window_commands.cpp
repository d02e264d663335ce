#include "app/window_commands.h"

#include <QMenu>

CWindowCommands::CWindowCommands(QWidget* window)
{
    // The window's own menu, opened by a right click on the window's background.
    AddMenu(WindowMenu, "windowMenu", window);
    AddItem(WindowMenu, About, QStringLiteral("关于 Tarvex(&A)..."));

    AddMenu(CommunicatorMenu, "communicatorMenu", window);
    AddItem(CommunicatorMenu, AddDevice, QStringLiteral("添加设备"));

    AddMenu(DeviceMenu, "deviceMenu", window);
    CreateDeviceMenu();

    AddMenu(OutputMenu, "outputMenu", window);
    AddItem(OutputMenu, ShowLinkage, QStringLiteral("显示当前联动"));
    AddSeparator(OutputMenu);
    AddItem(OutputMenu, Disconnect, QStringLiteral("手动断开"));

    AddMenu(TextPanelMenu, "textPanelMenu", window);
    AddItem(TextPanelMenu, ClearText, QStringLiteral("清除信息"));

    AddMenu(BuzzerMenu, "buzzerMenu", window);
    AddItem(BuzzerMenu, StopBuzzer, QStringLiteral("停止"));

    AddMenu(ZoneMenu, "zoneMenu", window);
    CreateZoneMenu();
}

void CWindowCommands::Connect(Command command, const std::function<void()>& handler)
{
    connect(m_actions[command], &QAction::triggered, this, handler);
}

void CWindowCommands::AddMenu(MenuId id, const char* name, QWidget* window)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QLatin1String(name));
    m_menus[id] = menu;
}

void CWindowCommands::AddItem(MenuId id, Command command, const QString& caption)
{
    m_actions[command] = m_menus[id]->addAction(caption);
}

void CWindowCommands::AddReservedItem(MenuId id)
{
    m_menus[id]->addAction(QStringLiteral("预留"))->setEnabled(false);
}

void CWindowCommands::AddSeparator(MenuId id)
{
    m_menus[id]->addSeparator();
}

void CWindowCommands::CreateDeviceMenu()
{
    AddItem(DeviceMenu, ModifyDevice, QStringLiteral("修改设备"));
    AddSeparator(DeviceMenu);
    AddItem(DeviceMenu, DeleteDevice, QStringLiteral("删除设备"));
    AddSeparator(DeviceMenu);
    // The display linkage editor is reached from the device list only; this item is laid out but never chosen.
    AddReservedItem(DeviceMenu);
    AddSeparator(DeviceMenu);
    AddItem(DeviceMenu, DeviceLinks, QStringLiteral("联动显示/蜂鸣器信息"));
    AddSeparator(DeviceMenu);
    AddItem(DeviceMenu, ZoneList, QStringLiteral("防区信息"));
}

void CWindowCommands::CreateZoneMenu()
{
    const std::pair<Command, const char*> items[] = {
        {Arm, "布防"},         {Disarm, "撤防"},        {Alarm, "模拟报警"},      {Fault, "模拟异常"},
        {Restore, "恢复正常"}, {ZoneLinks, "联动信息"}, {ModifyZone, "修改防区"},
    };
    for (const auto& [command, caption] : items) {
        if (command != Arm)
            AddSeparator(ZoneMenu);
        AddItem(ZoneMenu, command, QString::fromUtf8(caption));
    }
}

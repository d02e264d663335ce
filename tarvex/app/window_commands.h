#pragma once

#include <QList>
#include <QObject>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class QMenu;
class QWidget;

// The main window's commands: its popup menus and command buttons, which menu holds which item in which
// order, and what each item and button runs. Menus and buttons are children of the window, found by their
// names and captions like its other parts; the window keeps this object and says what each command does.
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
        ClearLinkageText,
        BackupDefaultData,
        RestoreDefaultData,
        KeyboardSettings,
        PhoneSettings,
        DeviceList,
        SystemSettings,
        IcCardSettings,
        Write,
        PrintReport,
    };
    static constexpr int MenuCount = ZoneMenu + 1;
    static constexpr int CommandCount = PrintReport + 1;

    explicit CWindowCommands(QWidget* window);

    QMenu& Menu(MenuId id) const { return *m_menus[id]; }
    // The command buttons beside the alarm text, and the one that clears the linkage text.
    QWidget* ButtonBox() const { return m_buttonBox; }
    QWidget* ClearLinkageButton() const;
    // The box's controls in their tab order.
    QList<QWidget*> BoxControls() const;
    // "显示密码": whether the report shows the passwords.
    bool ShowsPasswords() const;
    // Runs the handler whenever the command's item is chosen or its button clicked.
    void Connect(Command command, const std::function<void()>& handler);

private:
    void AddMenu(MenuId id, const char* name, QWidget* window);
    void AddItem(MenuId id, Command command, const QString& caption);
    void AddReservedItem(MenuId id);
    void AddSeparator(MenuId id);
    void CreateDeviceMenu();
    void CreateZoneMenu();
    void AddButton(Command command, const QString& caption, QWidget* window);
    void CreateButtonBox(QWidget* window);

    std::array<QMenu*, MenuCount> m_menus{};
    std::array<QAction*, CommandCount> m_actions{};
    std::array<QPushButton*, CommandCount> m_buttons{};
    QCheckBox* m_showPasswords = nullptr;
    QWidget* m_buttonBox = nullptr;
};

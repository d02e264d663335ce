#pragma once

#include <QList>
#include <QObject>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class QMenu;
class QMenuBar;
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
        Undo,
        Redo,
        Find,
        Tour,
        NewSite,
        OpenSite,
        SiteProperties,
        SaveSiteAs,
        PackSite,
        ImportSitePackage,
        ShowWriteHistory,
    };
    static constexpr int MenuCount = ZoneMenu + 1;
    static constexpr int CommandCount = ShowWriteHistory + 1;
    // The 编辑 menu names this many steps to undo at most.
    static constexpr int ListedUndoSteps = 15;

    explicit CWindowCommands(QWidget* window);

    QMenu& Menu(MenuId id) const { return *m_menus[id]; }
    // 工程, 文件, 编辑 and 帮助, with the window's keys beside their items.
    QMenuBar* MenuBar() const { return m_menuBar; }
    // The item of a command in the menus, for its caption and its key.
    QAction* Action(Command command) const { return m_actions[command]; }
    // The 编辑 menu names the steps that can be undone, latest first ("撤销 修改设备 通讯机1 设备3"), and the
    // one to redo; an empty name disables its item.
    void ShowEditHistory(const QStringList& undoNames, const QString& redoName);
    // Choosing the n-th step of the list undoes it with every later one: handler gets how many steps.
    void ConnectUndoList(const std::function<void(int steps)>& handler);
    // 最近的工程 lists the recent sites each time it opens; choosing one runs handler with its folder.
    void ConnectRecentSites(const std::function<void(const QString& folder)>& handler);
    // The device menu's keys (F2 modifies, Delete deletes, Enter opens the zones) and the context-menu
    // keys (the Menu key, Shift+F10) act while the tree has the focus.
    void AddTreeKeys(QWidget* tree, const std::function<void()>& openMenu);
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
    void CreateMenuBar(QWidget* window);
    void AddBarItem(QMenu* menu, Command command, const QString& caption, const QKeySequence& key);
    void CreateSiteMenu();
    void ListRecentSites();

    std::array<QMenu*, MenuCount> m_menus{};
    std::array<QAction*, CommandCount> m_actions{};
    std::array<QPushButton*, CommandCount> m_buttons{};
    QCheckBox* m_showPasswords = nullptr;
    QWidget* m_buttonBox = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_editMenu = nullptr;
    QAction* m_undoListEnd = nullptr;
    QList<QAction*> m_undoList;
    std::function<void(int)> m_undoListHandler;
    QMenu* m_recentMenu = nullptr;
    std::function<void(const QString&)> m_recentHandler;
};

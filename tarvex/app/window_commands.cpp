/*
 * Creates the window's popup menus, menu bar and command buttons and files them under their
 * Command. A command may have a menu item, a button or both; Connect() attaches one handler to
 * whichever exist, so the caller need not know where a command appears. The steps of the undo list
 * and the recent sites have no Command of their own: their items are rebuilt while the program
 * runs and report through two stored handlers.
 */
#include "app/window_commands.h"

#include "app/recent_sites.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

// The popup menus come before the menu bar, because the help menu reuses the About item created
// here. Within each group the menu must exist before items are added to it.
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

    // This button is a child of the window itself, not of the button box, so it can be placed
    // apart from the others.
    AddButton(ClearLinkageText, QStringLiteral("清除"), window);
    CreateButtonBox(window);
    CreateMenuBar(window);
}

QWidget* CWindowCommands::ClearLinkageButton() const
{
    return m_buttons[ClearLinkageText];
}

// The order is the top row, then the left column, then the right one, then the bottom rows, not
// the row by row order of the grid. A control added to CreateButtonBox() has to be added here too.
QList<QWidget*> CWindowCommands::BoxControls() const
{
    QList<QWidget*> controls;
    for (Command command : {BackupDefaultData, RestoreDefaultData, KeyboardSettings, PhoneSettings, DeviceList,
                            SystemSettings, IcCardSettings, Write, PrintReport})
        controls << m_buttons[command];
    return controls << m_showPasswords << m_buttons[About];
}

bool CWindowCommands::ShowsPasswords() const
{
    return m_showPasswords->isChecked();
}

// PrintReport, for example, has both a bar item and a button, and both run the same handler. The
// arrays start out null, so a missing item or button is skipped. A second call for the same
// command adds a handler and does not replace the first.
void CWindowCommands::Connect(Command command, const std::function<void()>& handler)
{
    if (QAction* action = m_actions[command])
        connect(action, &QAction::triggered, this, handler);
    if (QPushButton* button = m_buttons[command])
        connect(button, &QPushButton::clicked, this, handler);
}

void CWindowCommands::AddMenu(MenuId id, const char* name, QWidget* window)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QLatin1String(name));
    m_menus[id] = menu;
}

// The array holds one item per command; adding a second item for the same command would overwrite
// the first, and a later Connect() would no longer reach it.
void CWindowCommands::AddItem(MenuId id, Command command, const QString& caption)
{
    m_actions[command] = m_menus[id]->addAction(caption);
}

// The item is not filed under a command, so Action() and Connect() cannot reach it.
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
        // Puts a separator before each item but the first, which gives 6 for the 7 items. It
        // relies on Arm staying first in the table.
        if (command != Arm)
            AddSeparator(ZoneMenu);
        AddItem(ZoneMenu, command, QString::fromUtf8(caption));
    }
}

void CWindowCommands::AddButton(Command command, const QString& caption, QWidget* window)
{
    auto* button = new QPushButton(caption, window);
    // The mnemonic mark is not part of the spoken name: "关于 Tarvex(&A)..." becomes "关于
    // Tarvex(A)...".
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    // Enter does nothing in the window, so no button may take it as its own.
    button->setAutoDefault(false);
    m_buttons[command] = button;
}

void CWindowCommands::CreateButtonBox(QWidget* window)
{
    m_buttonBox = new QWidget(window);
    AddButton(BackupDefaultData, QStringLiteral("将信息备份做默认数据"), m_buttonBox);
    AddButton(RestoreDefaultData, QStringLiteral("恢复默认数据"), m_buttonBox);
    AddButton(KeyboardSettings, QStringLiteral("键盘配置"), m_buttonBox);
    AddButton(PhoneSettings, QStringLiteral("电话配置"), m_buttonBox);
    AddButton(DeviceList, QStringLiteral("设备配置"), m_buttonBox);
    AddButton(SystemSettings, QStringLiteral("系统配置"), m_buttonBox);
    AddButton(IcCardSettings, QStringLiteral("IC卡/录音"), m_buttonBox);
    AddButton(Write, QStringLiteral("写入"), m_buttonBox);
    AddButton(PrintReport, QStringLiteral("打印报告"), m_buttonBox);
    m_showPasswords = new QCheckBox(QStringLiteral("显示密码"), m_buttonBox);
    AddButton(About, QStringLiteral("关于 Tarvex(&A)..."), m_buttonBox);

    // Two columns and six rows, with the cell left of About empty. The buttons must have been
    // created above, as the grid takes them from m_buttons.
    auto* grid = new QGridLayout(m_buttonBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_buttons[BackupDefaultData], 0, 0);
    grid->addWidget(m_buttons[RestoreDefaultData], 0, 1);
    grid->addWidget(m_buttons[KeyboardSettings], 1, 0);
    grid->addWidget(m_buttons[PhoneSettings], 2, 0);
    grid->addWidget(m_buttons[DeviceList], 3, 0);
    grid->addWidget(m_buttons[SystemSettings], 1, 1);
    grid->addWidget(m_buttons[IcCardSettings], 2, 1);
    grid->addWidget(m_buttons[Write], 3, 1);
    grid->addWidget(m_buttons[PrintReport], 4, 0);
    grid->addWidget(m_showPasswords, 4, 1);
    grid->addWidget(m_buttons[About], 5, 1);
}

void CWindowCommands::CreateMenuBar(QWidget* window)
{
    m_menuBar = new QMenuBar(window);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    CreateSiteMenu();
    QMenu* file = m_menuBar->addMenu(QStringLiteral("文件(&F)"));
    AddBarItem(file, PrintReport, QStringLiteral("打印报告(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P));

    m_editMenu = m_menuBar->addMenu(QStringLiteral("编辑(&E)"));
    m_editMenu->setObjectName(QStringLiteral("editMenu"));
    AddBarItem(m_editMenu, Undo, QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddBarItem(m_editMenu, Redo, QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_editMenu->addSeparator();
    // The undo list goes in before this second separator, so its items appear between the two.
    m_undoListEnd = m_editMenu->addSeparator();
    AddBarItem(m_editMenu, Find, QStringLiteral("查找(&F)..."), QKeySequence(Qt::CTRL | Qt::Key_F));

    QMenu* help = m_menuBar->addMenu(QStringLiteral("帮助(&H)"));
    AddBarItem(help, Tour, QStringLiteral("使用说明"), QKeySequence(Qt::Key_F1));
    // The same action as in the window's popup menu, so one handler serves both places and
    // m_actions[About] is not overwritten.
    help->addAction(m_actions[About]);
    // Starts with nothing to undo or redo, which disables both items and hides the second
    // separator. It needs the Undo and Redo items and m_undoListEnd, so it comes after them.
    ShowEditHistory({}, {});
}

void CWindowCommands::CreateSiteMenu()
{
    QMenu* site = m_menuBar->addMenu(QStringLiteral("工程(&S)"));
    site->setObjectName(QStringLiteral("siteMenu"));
    AddBarItem(site, NewSite, QStringLiteral("新建工程(&N)..."), {});
    AddBarItem(site, OpenSite, QStringLiteral("打开工程(&O)..."), {});
    m_recentMenu = site->addMenu(QStringLiteral("最近的工程(&R)"));
    m_recentMenu->setObjectName(QStringLiteral("recentSitesMenu"));
    // Filled on opening rather than here, so sites added to the list since the window was built
    // appear as well.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CWindowCommands::ListRecentSites);
    site->addSeparator();
    AddBarItem(site, SiteProperties, QStringLiteral("工程属性(&I)..."), {});
    AddBarItem(site, SaveSiteAs, QStringLiteral("另存为(&A)..."), {});
    site->addSeparator();
    AddBarItem(site, PackSite, QStringLiteral("打包工程(&K)..."), {});
    AddBarItem(site, ImportSitePackage, QStringLiteral("导入工程包(&M)..."), {});
    site->addSeparator();
    AddBarItem(site, ShowWriteHistory, QStringLiteral("写入记录(&H)..."), {});
}

// "客户 · 2026-03-01 10:00:00 写完成! — /home/installer/sites/甲" tells the sites apart by what the
// installer knows of them.
void CWindowCommands::ListRecentSites()
{
    // Also deletes the items of the last opening, which the menu owns, and their connections with
    // them.
    m_recentMenu->clear();
    for (const RecentSites::Entry& entry : RecentSites::List()) {
        QStringList known{entry.customer, entry.lastWrite};
        // Empty parts are dropped so that no separator dangles: with only a customer the caption
        // is "客户 — folder", with neither part just the folder.
        known.removeAll(QString());
        const QString caption = known.isEmpty()
                                    ? entry.folder
                                    : known.join(QStringLiteral(" · ")) + QStringLiteral(" — ") + entry.folder;
        connect(m_recentMenu->addAction(caption), &QAction::triggered, this, [this, folder = entry.folder] {
            // Tested on the click, not when the item is made, so the handler may be set or
            // replaced at any time.
            if (m_recentHandler)
                m_recentHandler(folder);
        });
    }
    // A disabled placeholder keeps the submenu from opening blank.
    if (m_recentMenu->isEmpty())
        m_recentMenu->addAction(QStringLiteral("（无）"))->setEnabled(false);
}

void CWindowCommands::ConnectRecentSites(const std::function<void(const QString& folder)>& handler)
{
    m_recentHandler = handler;
}

// The window is found through the menu's parent, so the menu must already hang in the menu bar or
// in one of its menus. An empty key leaves the item without a shortcut.
void CWindowCommands::AddBarItem(QMenu* menu, Command command, const QString& caption, const QKeySequence& key)
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(key);
    // The keys work whichever control has the focus, with the menu closed.
    menu->parentWidget()->window()->addAction(action);
    m_actions[command] = action;
}

// The first name goes into the Undo item itself and the others into the list below it. With three
// names the list shows the second and third, and choosing the third calls the handler with 3. The
// list is rebuilt from scratch on each call.
void CWindowCommands::ShowEditHistory(const QStringList& undoNames, const QString& redoName)
{
    QAction* undo = m_actions[Undo];
    undo->setEnabled(!undoNames.isEmpty());
    undo->setText(undoNames.isEmpty() ? QStringLiteral("撤销") : QStringLiteral("撤销 ") + undoNames.first());
    QAction* redo = m_actions[Redo];
    redo->setEnabled(!redoName.isEmpty());
    redo->setText(redoName.isEmpty() ? QStringLiteral("重做") : QStringLiteral("重做 ") + redoName);

    // Deleting an action also takes it out of the menu; the pointers are cleared at once so that
    // none is deleted twice.
    qDeleteAll(m_undoList);
    m_undoList.clear();
    // Starts at 1 because the Undo item already names step 0. With 20 names the loop adds 14
    // items, which together with the Undo item makes the 15 of ListedUndoSteps.
    for (int step = 1; step < undoNames.size() && step < ListedUndoSteps; ++step) {
        auto* item = new QAction(QStringLiteral("撤销 ") + undoNames[step], m_editMenu);
        m_editMenu->insertAction(m_undoListEnd, item);
        connect(item, &QAction::triggered, this, [this, step] {
            // The index counts from zero while the handler expects a number of steps, hence the
            // added one.
            if (m_undoListHandler)
                m_undoListHandler(step + 1);
        });
        m_undoList << item;
    }
    // Without list items the separator would have nothing to close off.
    m_undoListEnd->setVisible(!m_undoList.isEmpty());
}

void CWindowCommands::ConnectUndoList(const std::function<void(int steps)>& handler)
{
    m_undoListHandler = handler;
}

// Reuses the device menu's own actions, so a key runs the handler that Connect() gave the item,
// and the menu shows the key beside it.
void CWindowCommands::AddTreeKeys(QWidget* tree, const std::function<void()>& openMenu)
{
    const std::pair<Command, QKeySequence> keys[] = {
        {ModifyDevice, QKeySequence(Qt::Key_F2)},
        {DeleteDevice, QKeySequence(QKeySequence::Delete)},
        {ZoneList, QKeySequence(Qt::Key_Return)},
    };
    for (const auto& [command, key] : keys) {
        QAction* action = m_actions[command];
        action->setShortcut(key);
        // Limits the key to the tree and its children; with the default context, Delete or Enter
        // would also be caught while another control of the window has the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Adding the action to the tree is what makes the tree the widget its shortcut context
        // refers to.
        tree->addAction(action);
    }
    // Belongs to the tree and appears in no menu; it exists only to carry the two keys that run
    // openMenu.
    auto* menuKeys = new QAction(QStringLiteral("菜单"), tree);
    menuKeys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKeys, &QAction::triggered, this, openMenu);
    tree->addAction(menuKeys);
}

/*
 * Puts the configuration tool's main window together and routes its commands. Run loads the store
 * or has the user choose a site, and enters the event loop only if start-up has not already
 * decided to leave. Clicks in the device tree and the simulation view set the selected
 * communicator, device, zone and output, and the command handlers act on that selection. Edits go
 * through dialogs into the store, whose signals refresh the status bar and drop a stale zone.
 * Switching site or restoring data starts a second process and ends this one through Leave.
 */
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/default_data.h"
#include "app/loading_window.h"
#include "app/recent_sites.h"
#include "app/report_preview.h"
#include "app/site_commands.h"
#include "app/site_dialogs.h"
#include "app/tour_dialog.h"
#include "base/message_sink.h"
#include "editors/buzzer_link_dialog.h"
#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"
#include "editors/edit_history.h"
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "kalvo.h"
#include "settings/ic_card_dialog.h"
#include "settings/keyboard_dialog.h"
#include "settings/network_dialog.h"
#include "settings/phone_dialog.h"
#include "store/config_database.h"
#include "transfer/write_dialog.h"
#include "widgets/find_field.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTreeWidget>
#include <QVBoxLayout>

// Resources of a static library must be registered by name, outside any namespace.
static void InitPictureResources()
{
    Q_INIT_RESOURCE(tarvex);
}

namespace {

// The window itself, a box that only arranges controls, or a group's frame.
bool IsBackground(const QWidget* widget)
{
    // A null child means the click hit the window itself. Comparing meta-objects accepts plain
    // containers such as the tree column; a qobject_cast to QWidget would accept every control,
    // since they all derive from it.
    return !widget || widget->metaObject() == &QWidget::staticMetaObject || qobject_cast<const QGroupBox*>(widget);
}

} // namespace

CMainWindow::CMainWindow(QWidget* parent) : QDialog(parent)
{
    // Comes first because pictures under :/tarvex/ are found only once registered; Initialise
    // takes the window icon from there.
    InitPictureResources();
    setWindowTitle(QStringLiteral("3072防区大型通讯主机－配置工具"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(DesignWidth, DesignHeight);
    // Must exist before CreateControls, because ConnectCommands connects its Changed signal.
    m_history = new CEditHistory(m_store);
    CreateControls();
    connect(&m_deviceTree, &CDeviceTree::CurrentDeviceChanged, this, &CMainWindow::OnCurrentDeviceChanged);
    connect(&m_deviceTree, &CDeviceTree::DeviceNodeRemoving, this, &CMainWindow::OnDeviceNodeRemoving);
    connect(&m_deviceTree, &CDeviceTree::CommunicatorMenuRequested, this, &CMainWindow::OnCommunicatorMenu);
    connect(&m_deviceTree, &CDeviceTree::DeviceMenuRequested, this, &CMainWindow::OnDeviceMenu);
}

CMainWindow::~CMainWindow()
{
    // Members are destroyed after this body, so a signal sent by the tree at that time would call
    // a slot of a window already being taken apart.
    disconnect(&m_deviceTree, nullptr, this, nullptr);
    AdjustRelease();
}

int CMainWindow::Run()
{
    Initialise();
    // Initialise may have called Leave already. Its done() has no event loop to end at that point
    // and would not keep a later exec from showing the window, so the flag has to be tested here.
    if (!m_leaving)
        exec();
    return 0;
}

void CMainWindow::Initialise()
{
    AdjustMainWnd(this, DesignWidth, DesignHeight, QStringLiteral(".\\KyAdjust.ini"));
    setWindowIcon(QIcon(QStringLiteral(":/tarvex/tarvex.png")));
    m_view.Prepare();
    // False means that Leave has already run, so no tree is built and no tick is started for a
    // window that is about to go.
    if (!LoadOrOfferSites())
        return;
    BuildDeviceTree();
    m_view.StartTick();
    m_image.EnsureExists();
    ShowMessages(m_image.TakeMessages());
    // Comes after the image step, since the status bar compares the image with the panel.
    m_statusBar.Refresh();
}

// A folder without a database is no installation yet: instead of failing on every file, the start
// offers to make, open or import a site, and ends when the user chooses none.
bool CMainWindow::LoadOrOfferSites()
{
    // exists() follows symbolic links and is false for a link whose target is absent. The second
    // test makes such a folder count as an installation, so it goes to LoadStore and not to the
    // choice of a site.
    if (QFileInfo::exists(CConfigDatabase::DatabasePath()) || QFileInfo(CConfigDatabase::DatabasePath()).isSymLink()) {
        LoadStore();
        return true;
    }
    const QString folder = SiteCommands::OfferChoice(this);
    if (folder.isEmpty())
        Leave();
    else
        RestartOn(folder);
    // Both branches have ended in Leave, so the caller must not go on with the start.
    return false;
}

void CMainWindow::CreateControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setMenuBar(m_commands.MenuBar());
    auto* layout = new QHBoxLayout;
    // Only this row has a stretch factor, so extra window height goes to it while the status bar
    // keeps its own.
    outer->addLayout(layout, 1);
    outer->addWidget(&m_statusBar);
    layout->addWidget(CreateTreeColumn());
    auto* right = new QVBoxLayout;
    right->addWidget(CreateTopRow());
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_view.ZoneGroup(), 1);
    middle->addWidget(m_view.Legend());
    right->addLayout(middle);
    right->addWidget(m_view.OutputGroup(), 1);
    layout->addLayout(right, 1);
    ConnectCommands();
    ConnectSimulationView();
    // Comes last: it needs m_findField and m_linkageText, which CreateTreeColumn makes, and
    // setTabOrder works only between widgets that already sit in the same window.
    SetTabOrder();
}

QWidget* CMainWindow::CreateTreeColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    m_findField = new CFindField(this, false);
    connect(m_findField, &QLineEdit::textChanged, &m_deviceTree, &CDeviceTree::ShowOnlyMatching);
    layout->addWidget(m_findField);
    layout->addWidget(m_deviceTree.Widget(), 1);

    auto* group = new QGroupBox(QStringLiteral("单输出联动关系信息"), column);
    auto* groupLayout = new QVBoxLayout(group);
    m_linkageText = new QPlainTextEdit(group);
    m_linkageText->setObjectName(QStringLiteral("linkageText"));
    m_linkageText->setAccessibleName(group->title());
    m_linkageText->setReadOnly(true);
    m_linkageText->setFixedHeight(190);
    groupLayout->addWidget(m_linkageText);
    groupLayout->addWidget(m_commands.ClearLinkageButton(), 0, Qt::AlignRight);
    layout->addWidget(group);
    return column;
}

QWidget* CMainWindow::CreateTopRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(m_view.AlarmText(), 1);
    layout->addWidget(m_view.Buzzer());
    layout->addWidget(m_commands.ButtonBox());
    return row;
}

void CMainWindow::ConnectCommands()
{
    using Commands = CWindowCommands;
    // The handlers take no arguments and look up the selection when the command fires, so one
    // connection serves whichever device, zone or output is chosen at that moment.
    m_commands.Connect(Commands::About, [this] { OnAbout(); });
    m_commands.Connect(Commands::AddDevice, [this] { OnAddDevice(); });
    m_commands.Connect(Commands::ModifyDevice, [this] { OnModifyDevice(); });
    m_commands.Connect(Commands::DeleteDevice, [this] { OnDeleteDevice(); });
    m_commands.Connect(Commands::DeviceLinks, [this] { OnDeviceLinks(); });
    m_commands.Connect(Commands::ZoneList, [this] { OnZoneList(); });
    m_commands.Connect(Commands::ShowLinkage, [this] { OnShowCurrentLinkage(); });
    m_commands.Connect(Commands::Disconnect, [this] { OnManualDisconnect(); });
    m_commands.Connect(Commands::ClearText, [this] { OnClearDisplayText(); });
    m_commands.Connect(Commands::StopBuzzer, [this] { OnStopBuzzer(); });
    m_commands.Connect(Commands::Arm, [this] { RunZoneEvent(EventArm); });
    m_commands.Connect(Commands::Disarm, [this] { RunZoneEvent(EventDisarm); });
    m_commands.Connect(Commands::Alarm, [this] { RunZoneEvent(EventAlarm); });
    m_commands.Connect(Commands::Fault, [this] { RunZoneEvent(EventFault); });
    m_commands.Connect(Commands::Restore, [this] { RunZoneEvent(EventRestore); });
    m_commands.Connect(Commands::ZoneLinks, [this] { OnZoneLinks(); });
    m_commands.Connect(Commands::ModifyZone, [this] { OnModifyZone(); });
    m_commands.Connect(Commands::ClearLinkageText, [this] { OnClearLinkageText(); });
    m_commands.Connect(Commands::BackupDefaultData, [this] { OnBackupDefaultData(); });
    m_commands.Connect(Commands::RestoreDefaultData, [this] { OnRestoreDefaultData(); });
    m_commands.Connect(Commands::PrintReport, [this] { OnPrintReport(); });
    m_commands.Connect(Commands::DeviceList, [this] { CDeviceListDialog(m_store, this).exec(); });
    m_commands.Connect(Commands::KeyboardSettings, [this] { OpenSettingsPage<CKeyboardDialog>(m_store); });
    m_commands.Connect(Commands::PhoneSettings, [this] { OpenSettingsPage<CPhoneDialog>(); });
    m_commands.Connect(Commands::SystemSettings, [this] { OpenSettingsPage<CNetworkDialog>(); });
    m_commands.Connect(Commands::IcCardSettings, [this] { OpenSettingsPage<CIcCardDialog>(); });
    m_commands.Connect(Commands::Write, [this] { OnWrite(); });
    // The plain command goes back one step; the undo list connected below passes the number of
    // steps itself.
    m_commands.Connect(Commands::Undo, [this] { OnUndo(1); });
    m_commands.Connect(Commands::Redo, [this] { OnRedo(); });
    m_commands.Connect(Commands::Find, [this] { m_findField->StartFind(); });
    m_commands.Connect(Commands::Tour, [this] { CTourDialog(this).exec(); });
    m_commands.ConnectUndoList([this](int steps) { OnUndo(steps); });
    m_commands.AddTreeKeys(m_deviceTree.Widget(), [this] { m_deviceTree.OpenMenuOfCurrent(); });
    connect(m_history, &CEditHistory::Changed, this, &CMainWindow::ShowEditHistory);
    connect(m_history, &CEditHistory::Changed, &m_statusBar, &CSiteStatusBar::Refresh);
    ConnectSiteCommands();
}

void CMainWindow::ConnectSiteCommands()
{
    using Commands = CWindowCommands;
    // This command and the next three yield the folder to continue in, and an empty one leaves the
    // window as it is. Packing, in contrast, never changes the site.
    m_commands.Connect(Commands::NewSite, [this] { OpenSiteFolder(SiteCommands::NewSite(this)); });
    m_commands.Connect(Commands::OpenSite, [this] { OpenSiteFolder(SiteCommands::OpenSite(this)); });
    m_commands.Connect(Commands::SaveSiteAs, [this] { OpenSiteFolder(SiteCommands::SaveAs(this)); });
    m_commands.Connect(Commands::ImportSitePackage, [this] { OpenSiteFolder(SiteCommands::ImportPackage(this)); });
    m_commands.Connect(Commands::PackSite, [this] { SiteCommands::Pack(this); });
    m_commands.Connect(Commands::SiteProperties, [this] {
        if (SiteCommands::EditProperties(this))
            m_statusBar.Refresh();
    });
    m_commands.Connect(Commands::ShowWriteHistory, [this] { CWriteHistoryWindow(this).exec(); });
    m_commands.ConnectRecentSites([this](const QString& folder) { OpenSiteFolder(folder); });
    connect(&m_store, &CConfigStore::DeviceAdded, &m_statusBar, &CSiteStatusBar::Refresh);
    connect(&m_store, &CConfigStore::DeviceChanged, &m_statusBar, &CSiteStatusBar::Refresh);
    // A change of the device may have taken its chosen zone away; the next zone click chooses again.
    connect(&m_store, &CConfigStore::DeviceChanged, this, [this](DeviceRecord* device) {
        if (device == m_selectedDevice)
            m_selectedZone = nullptr;
    });
    connect(&m_store, &CConfigStore::DeviceRemoving, &m_statusBar, &CSiteStatusBar::Refresh);
}

// The settings pages change the image, which the status bar compares with the panel.
template <typename Page, typename... Extra> void CMainWindow::OpenSettingsPage(Extra&... extra)
{
    // The page is a temporary that lives until exec returns, so its edits are finished when the
    // status bar is refreshed. Extra arguments go between the image and the parent: the keyboard
    // page gets the store there, the other pages nothing.
    Page(m_image, extra..., this).exec();
    m_statusBar.Refresh();
}

void CMainWindow::OnWrite()
{
    CWriteDialog(m_transport, m_store, this).exec();
    // Refreshed however the dialog ended, as its result is not looked at.
    m_statusBar.Refresh();
}

void CMainWindow::OpenSiteFolder(const QString& folder)
{
    // Nothing happens when the user gave up the choice. Otherwise this window ends without the
    // question that reject asks, because RestartOn goes straight to Leave.
    if (!folder.isEmpty())
        RestartOn(folder);
}

void CMainWindow::SetTabOrder()
{
    // The parts are made before the window lays them out: Tab goes down the tree column, through the
    // command buttons, then along the zones.
    QList<QWidget*> order{m_findField, m_deviceTree.Widget(), m_linkageText, m_commands.ClearLinkageButton()};
    order << m_commands.BoxControls() << m_view.ZoneButtons();
    // Links neighbours pair by pair, hence the start at 1: for A, B, C the calls are (A, B) and
    // (B, C). Each call places the second widget right after the first, so they must run in list
    // order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CMainWindow::ConnectSimulationView()
{
    m_view.SetZoneMenu(&m_commands.Menu(CWindowCommands::ZoneMenu),
                       [this](QMenu& menu, const QPoint& position) { PopupMenu(menu, position); });
    connect(&m_view, &CSimulationView::ZoneChosen, this, &CMainWindow::OnZoneChosen);
    connect(&m_view, &CSimulationView::OutputLampClicked, this, &CMainWindow::OnOutputLampClicked);
    connect(&m_view, &CSimulationView::AlarmTextClicked, this, &CMainWindow::OnAlarmTextClicked);
    connect(&m_view, &CSimulationView::BuzzerClicked, this, &CMainWindow::OnBuzzerClicked);
}

void CMainWindow::LoadStore()
{
    CConfigDatabase database(m_store);
    bool loaded = false;
    // The function captures two locals by reference. That holds because exec returns only after
    // the function has run: the window ignores reject and closes itself when the load is done.
    CLoadingWindow loading(
        [&database, &loaded] {
            const CResult result = database.LoadAll();
            loaded = result.Ok();
            // Shown from within the loading window's timer handler, so that window is still open
            // behind the messages.
            ShowMessages(result);
        },
        this);
    loading.exec();
    // loaded is still false when the load failed, and the status bar is told in either case.
    m_statusBar.SetDatabaseLoaded(loaded);
    m_transport.RecallLastWrite();
}

void CMainWindow::BuildDeviceTree()
{
    m_deviceTree.Build();
}

void CMainWindow::OnDeviceNodeRemoving(DeviceRecord* device)
{
    // Removing another device leaves the selection alone. For the chosen one, both pointers and
    // the view must let go, or later commands would use a record that no longer exists.
    if (m_selectedDevice != device)
        return;
    m_selectedDevice = nullptr;
    m_selectedZone = nullptr;
    m_view.Forget();
}

void CMainWindow::OnCurrentDeviceChanged(DeviceRecord* device)
{
    // After Leave the selection must stay null and the view stopped, so late signals from the tree
    // are dropped.
    if (m_leaving)
        return;
    // The chosen zone belongs to the previous device. Choosing the same device again keeps it.
    if (device != m_selectedDevice)
        m_selectedZone = nullptr;
    m_selectedDevice = device;
    m_view.Show(device);
}

void CMainWindow::OnCommunicatorMenu(int commId, const QPoint& globalPosition)
{
    // OnAddDevice reads this number when the menu's command fires, so it is set before the menu
    // opens.
    m_selectedCommunicator = commId;
    PopupMenu(m_commands.Menu(CWindowCommands::CommunicatorMenu), globalPosition);
}

void CMainWindow::OnDeviceMenu(DeviceRecord* device, const QPoint& globalPosition)
{
    m_selectedDevice = device;
    PopupMenu(m_commands.Menu(CWindowCommands::DeviceMenu), globalPosition);
}

void CMainWindow::OnZoneChosen(int number)
{
    // The zone handlers test this pointer, so without a selected device the zone commands do
    // nothing.
    m_selectedZone = m_selectedDevice ? CConfigStore::FindZone(*m_selectedDevice, number) : nullptr;
}

void CMainWindow::OnOutputLampClicked(int index, const QPoint& globalPosition)
{
    if (!m_selectedDevice)
        return;
    // Reset before the test, so that a click on a lamp nothing drives leaves no output chosen;
    // OnShowCurrentLinkage and OnManualDisconnect then do nothing, rather than act on the output
    // clicked before.
    m_selectedOutput = -1;
    if (!m_selectedDevice->outputs[index].driver)
        return;
    m_selectedOutput = index;
    PopupMenu(m_commands.Menu(CWindowCommands::OutputMenu), globalPosition);
}

void CMainWindow::OnAlarmTextClicked(const QPoint& globalPosition)
{
    // Without an alarm text there is nothing to clear, so the menu stays shut.
    if (m_selectedDevice && !m_selectedDevice->displayText.isEmpty())
        PopupMenu(m_commands.Menu(CWindowCommands::TextPanelMenu), globalPosition);
}

void CMainWindow::OnBuzzerClicked(const QPoint& globalPosition)
{
    // A countdown of 0 means the buzzer is silent and there is nothing to stop.
    if (m_selectedDevice && m_selectedDevice->buzzerCountdown > 0)
        PopupMenu(m_commands.Menu(CWindowCommands::BuzzerMenu), globalPosition);
}

void CMainWindow::PopupMenu(QMenu& menu, const QPoint& globalPosition)
{
    // exec returns only when the menu has closed, and the handler of a chosen command runs inside
    // it. Whatever a handler reads must therefore be set before this call.
    menu.exec(globalPosition);
}

void CMainWindow::OnAddDevice()
{
    const int commId = m_selectedCommunicator;
    // Accepts 0 to CommunicatorCount - 1; any other number opens no editor.
    if (commId < 0 || commId >= CConfigStore::CommunicatorCount)
        return;
    // The editor changes the store and the database; the tree follows the store.
    CDeviceEditorDialog(m_store, EditMode::Add, commId, nullptr, this).exec();
}

void CMainWindow::OnModifyDevice()
{
    DeviceRecord* device = m_selectedDevice;
    if (!device)
        return;
    // The communicator comes from the device itself, because m_selectedCommunicator only remembers
    // the last communicator menu and may name another one.
    CDeviceEditorDialog(m_store, EditMode::Modify, device->CommID(), device, this).exec();
}

// Deleting invalidates the record that m_selectedDevice points to. The pointer is cleared in
// OnDeviceNodeRemoving, when the tree drops the device's node.
void CMainWindow::OnDeleteDevice()
{
    // The shared delete removes the store record; the tree follows the store.
    if (m_selectedDevice && AskQuestion(DeleteDeviceQuestion()))
        ShowMessages(DeleteDevice(m_store, *m_selectedDevice));
}

void CMainWindow::OnDeviceLinks()
{
    if (m_selectedDevice)
        CBuzzerLinkDialog(m_store, m_selectedDevice, this).exec();
}

void CMainWindow::OnZoneList()
{
    if (m_selectedDevice)
        CZoneListDialog(m_store, m_selectedDevice, this).exec();
}

void CMainWindow::OnZoneLinks()
{
    if (m_selectedZone)
        CZoneLinkListDialog(m_store, m_selectedZone, this).exec();
}

void CMainWindow::OnModifyZone()
{
    if (m_selectedDevice && m_selectedZone)
        CZoneEditorDialog(m_store, EditMode::Modify, m_selectedDevice, m_selectedZone, this).exec();
}

void CMainWindow::RunZoneEvent(SimulationEvent event)
{
    DeviceRecord* device = m_selectedDevice;
    ZoneRecord* zone = m_selectedZone;
    // ZoneEvent stands last because it is a change as well as a test: it must not run without a
    // selection. When it refuses, as for arming an armed zone, nothing has changed and the view
    // needs no update.
    if (!device || !zone || !CLinkageSimulation::ZoneEvent(*zone, event))
        return;
    m_view.ShowZonePicture(*zone);
    m_view.ShowOutputLamps(device);
    m_view.ShowAlarmText(*device);
    // Arming, disarming and restoring leave the buzzer display alone. A second alarm on the same
    // zone does get here, as only repeated arming and disarming are refused, so the display starts
    // afresh.
    if (event == EventAlarm || event == EventFault)
        m_view.RestartBuzzer(*device);
}

void CMainWindow::OnShowCurrentLinkage()
{
    // An index of -1 means that no driven output was clicked; the text box then keeps what it
    // shows.
    if (m_selectedDevice && m_selectedOutput >= 0)
        m_linkageText->setPlainText(CLinkageSimulation::CurrentLinkageText(*m_selectedDevice, m_selectedOutput));
}

void CMainWindow::OnManualDisconnect()
{
    if (!m_selectedDevice || m_selectedOutput < 0)
        return;
    // Only a real change redraws the lamps. An output closed by arming stays closed and the user
    // is told why, while an output with nothing to disconnect passes in silence.
    switch (CLinkageSimulation::ManualDisconnect(*m_selectedDevice, m_selectedOutput)) {
    case CLinkageSimulation::DisconnectDone:
        m_view.ShowOutputLamps(m_selectedDevice);
        break;
    case CLinkageSimulation::DisconnectRefused:
        ShowWarning(QStringLiteral("布防联动不能手动断开"));
        break;
    case CLinkageSimulation::DisconnectNothing:
        break;
    }
}

void CMainWindow::OnClearDisplayText()
{
    if (m_selectedDevice && CLinkageSimulation::ClearDisplayText(*m_selectedDevice))
        m_view.ClearAlarmText();
}

void CMainWindow::OnStopBuzzer()
{
    // The countdown can run out while the menu is open, since the menu keeps events running.
    // StopBuzzer then returns false and the view is left as it is.
    if (m_selectedDevice && CLinkageSimulation::StopBuzzer(*m_selectedDevice))
        m_view.OnBuzzerStop();
}

void CMainWindow::OnClearLinkageText()
{
    // Empties the text box only; the output and its linkage stay as they are.
    m_linkageText->clear();
}

void CMainWindow::OnBackupDefaultData()
{
    if (AskQuestion(QStringLiteral("确定要备份作默认数据吗？")))
        ShowMessages(DefaultData::Backup());
}

void CMainWindow::OnRestoreDefaultData()
{
    if (!AskQuestion(QStringLiteral("如果恢复默认数据则当前数据将丢失，且软件自动重启，确定要恢复默认数据吗？")))
        return;
    const CResult restored = DefaultData::Restore();
    ShowMessages(restored);
    // The messages appear in both cases, but only a successful restore restarts. After a failure
    // the window goes on with the store it has.
    if (restored)
        Restart();
}

void CMainWindow::OnAbout()
{
    CAboutDialog about(this);
    about.exec();
}

bool CMainWindow::StartNewInstance(const QStringList& arguments)
{
    // A detached process outlives this one. It gets the current folder as its working folder, so
    // an instance started without arguments begins in the same place.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath());
}

void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would press the default button on these keys; accepting the event here stops that.
    // Escape still reaches QDialog and leads through reject to the question about quitting.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The controls without a menu of their own pass their right clicks on to the window, which opens
    // its menu for none of them.
    if (IsBackground(childAt(event->pos())))
        PopupMenu(m_commands.Menu(CWindowCommands::WindowMenu), event->globalPos());
    // Accepted even when no menu was opened, so the click is not passed on any further.
    event->accept();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    // Once the window is leaving, the close goes through without another question.
    if (m_leaving) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignored first, because the user may still answer no and the window must then stay. On yes,
    // reject ends it through Leave.
    event->ignore();
    reject();
}

void CMainWindow::reject()
{
    // The flag is tested before the question, so a window already on its way out does not ask
    // again.
    if (m_leaving || !AskQuestion(QStringLiteral("确定要退出配置系统吗？")))
        return;
    m_store.Clear();
    Leave();
}

void CMainWindow::Restart()
{
    m_store.Clear();
    // When the new instance cannot start, this one still ends: the restored data is used next time.
    StartNewInstance({});
    Leave();
}

void CMainWindow::RestartOn(const QString& folder)
{
    // Recorded before the new process starts, so a later start from a menu can return to this
    // folder whether or not that process comes up.
    RecentSites::Add(folder);
    m_store.Clear();
    // The folder is a list entry of its own, so a path with spaces arrives whole. The new process
    // enters it before it reads any file of the installation.
    StartNewInstance({QStringLiteral("--site"), folder});
    Leave();
}

void CMainWindow::Leave()
{
    // Set before anything else, because the calls below can lead back into this window, and
    // OnCurrentDeviceChanged, closeEvent and reject all decide by this flag.
    m_leaving = true;
    m_selectedDevice = nullptr;
    m_selectedZone = nullptr;
    m_view.Stop();
    done(QDialog::Accepted);
}

void CMainWindow::OnPrintReport()
{
    ProgrammingReport::Options options;
    // Read at the moment of printing, so the report follows the current state of the command and
    // not an earlier one.
    options.showPasswords = m_commands.ShowsPasswords();
    ShowReportPreview(m_store, options, this);
}

void CMainWindow::OnUndo(int steps)
{
    for (int step = 0; step < steps; ++step) {
        const CResult undone = m_history->Undo();
        // Comes before the test, so that the messages of a failed step are shown too. With three
        // steps and a failure in the second, the first stays undone, the second reports, and the
        // third is not tried.
        AfterHistoryStep(undone);
        if (!undone)
            return;
    }
}

void CMainWindow::OnRedo()
{
    // Redo goes forward one step per command, so unlike OnUndo it needs no loop.
    AfterHistoryStep(m_history->Redo());
}

void CMainWindow::AfterHistoryStep(const CResult& result)
{
    // A step may have taken away the chosen zone, or brought back the zones the view shows.
    m_selectedZone = nullptr;
    // The device is kept, unlike the zone, and shown again. The view is brought up to date before
    // the messages, so the user reads them beside the new state.
    m_view.Show(m_selectedDevice);
    ShowMessages(result);
}

void CMainWindow::ShowEditHistory()
{
    // Undo hands over a list of names, as several steps can be taken back at once; redo needs only
    // the name of the next step.
    m_commands.ShowEditHistory(m_history->UndoNames(), m_history->RedoName());
}

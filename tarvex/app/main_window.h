#pragma once

#include "app/device_tree.h"
#include "app/simulation_view.h"
#include "app/site_status_bar.h"
#include "app/window_commands.h"
#include "image/config_image.h"
#include "store/config_store.h"
#include "transfer/write_target_memory.h"

#include <QDialog>
class CEditHistory;
class CFindField;
class QMenu;
class QPlainTextEdit;
class QTreeWidgetItem;

// The program's only top-level window: the device tree, the zones and outputs of the selected device,
// the stage of the linkage simulation and the starting point of every other dialog. It watches its store,
// so its tree follows every device the editors add, change or delete.
class CMainWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 738;
    static constexpr int ZoneButtonCount = CSimulationView::ZoneButtonCount;
    static constexpr int OutputCount = CSimulationView::OutputCount;

    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Initialises the window and runs it modally until the user leaves; 0 when it has closed.
    int Run();
    // Everything the window does before it is shown: fitting, pictures, loading the store, the tree,
    // the tick and the image file.
    void Initialise();
    // Fills the tree from the store: the root, three communicators and their devices in store order.
    void BuildDeviceTree();

    CConfigStore& Store() { return m_store; }
    CEditHistory& History() { return *m_history; }
    CConfigImage& Image() { return m_image; }
    WriteTargetMemory& Transport() { return m_transport; }
    CSiteStatusBar& StatusBar() { return m_statusBar; }

    DeviceRecord* SelectedDevice() const { return m_selectedDevice; }
    int SelectedCommunicator() const { return m_selectedCommunicator; }
    ZoneRecord* SelectedZone() const { return m_selectedZone; }
    // 0..63, or -1 for none.
    int SelectedOutput() const { return m_selectedOutput; }

    // The tree's node of a communicator (0..2) or of a device; null before the tree is built.
    QTreeWidgetItem* CommunicatorNode(int commId) const { return m_deviceTree.CommunicatorNode(commId); }
    QTreeWidgetItem* DeviceNode(const DeviceRecord& device) const { return m_deviceTree.DeviceNode(device); }

public slots:
    // What the window's timers run: the simulation's second, the buzzer's frame change and its stop.
    void OnSimulationTick() { m_view.OnSimulationTick(); }
    void OnBuzzerFrame() { m_view.OnBuzzerFrame(); }
    void OnBuzzerStop() { m_view.OnBuzzerStop(); }

    // Esc and the close box land here: the exit question, then leaving.
    void reject() override;

protected:
    // Every popup menu of the window opens through here.
    virtual void PopupMenu(QMenu& menu, const QPoint& globalPosition);
    // Starts a new instance of the program in the same working directory, with these arguments.
    virtual bool StartNewInstance(const QStringList& arguments);

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateTreeColumn();
    QWidget* CreateTopRow();
    void SetTabOrder();
    void ConnectCommands();
    void ConnectSimulationView();
    void LoadStore();

    // The selection and what it shows.
    void OnCurrentDeviceChanged(DeviceRecord* device);
    void OnDeviceNodeRemoving(DeviceRecord* device);
    void OnCommunicatorMenu(int commId, const QPoint& globalPosition);
    void OnDeviceMenu(DeviceRecord* device, const QPoint& globalPosition);
    void OnZoneChosen(int number);
    void OnOutputLampClicked(int index, const QPoint& globalPosition);
    void OnAlarmTextClicked(const QPoint& globalPosition);
    void OnBuzzerClicked(const QPoint& globalPosition);

    // The commands of the menus and buttons; those of the dialogs they open are the dialogs' own.
    void OnAddDevice();
    void OnModifyDevice();
    void OnDeleteDevice();
    void OnDeviceLinks();
    void OnZoneList();
    void OnZoneLinks();
    void OnModifyZone();
    void RunZoneEvent(SimulationEvent event);
    void OnShowCurrentLinkage();
    void OnManualDisconnect();
    void OnClearDisplayText();
    void OnStopBuzzer();
    void OnClearLinkageText();
    void OnBackupDefaultData();
    void OnRestoreDefaultData();
    // "打印报告": the programming report in a print preview, from which it prints; passwords show only
    // with "显示密码" ticked.
    void OnPrintReport();
    void OnAbout();
    // Undoes steps of the history, the latest first, stopping at the first the database refuses.
    void OnUndo(int steps);
    void OnRedo();
    void AfterHistoryStep(const CResult& result);
    void ShowEditHistory();

    // The 工程 menu: a command that leads to another site restarts the program on it.
    void ConnectSiteCommands();
    void OpenSiteFolder(const QString& folder);
    template <typename Page, typename... Extra> void OpenSettingsPage(Extra&... extra);
    void OnWrite();
    bool LoadOrOfferSites();

    void Leave();
    void Restart();
    void RestartOn(const QString& folder);

    CConfigStore m_store;
    CConfigImage m_image;
    WriteTargetMemory m_transport;
    CDeviceTree m_deviceTree{m_store, this};
    CSimulationView m_view{m_store, this};
    CWindowCommands m_commands{this};
    CSiteStatusBar m_statusBar{m_store, m_image.Path(), this};

    DeviceRecord* m_selectedDevice = nullptr;
    int m_selectedCommunicator = 0;
    ZoneRecord* m_selectedZone = nullptr;
    int m_selectedOutput = -1;
    bool m_leaving = false;

    QPlainTextEdit* m_linkageText = nullptr;
    CFindField* m_findField = nullptr;
    // A child of the store, which the editors find it through.
    CEditHistory* m_history = nullptr;
};

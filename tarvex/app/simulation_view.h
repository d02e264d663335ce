#pragma once

#include "app/linkage_simulation.h"
#include "widgets/zone_button.h"

#include <QHash>
#include <QObject>
#include <QPixmap>

#include <array>

class CAlarmTextPanel;
class CPictureLabel;
class QMenu;
class QTimer;
class QWidget;

// The stage of the linkage simulation for the device the window shows: the zone buttons, the output
// lamps, the alarm text, the buzzer and its animation, the legend, and the simulation's second. Its
// widgets and timers are children of the window, found by their names like the window's other parts; it
// is kept by the window beside the store, so it never outlives the store.
class CSimulationView : public QObject
{
    Q_OBJECT

public:
    static constexpr int ZoneButtonCount = 8;
    static constexpr int OutputCount = 64;

    CSimulationView(CConfigStore& store, QWidget* window);

    // The parts for the window to lay out.
    QWidget* ZoneGroup() const { return m_zoneGroup; }
    QWidget* Legend() const { return m_legend; }
    QWidget* OutputGroup() const { return m_outputGroup; }
    QWidget* AlarmText() const;
    QWidget* Buzzer() const;
    QList<QWidget*> ZoneButtons() const { return {m_zoneButtons.begin(), m_zoneButtons.end()}; }

    // The zone buttons open this menu, through the opener.
    void SetZoneMenu(QMenu* menu, const CZoneButton::MenuOpener& opener);
    // Loads the pictures and shows the stage with no device.
    void Prepare();
    void StartTick();
    // Stops the tick and the buzzer and forgets the device: nothing more is shown.
    void Stop();

    // The device whose simulation is shown and ticked, or none (the zones and lamps empty); Forget drops
    // it without changing what is shown, for a device about to go.
    void Show(const DeviceRecord* device);
    void Forget() { m_device = nullptr; }
    void ShowZonePicture(const ZoneRecord& zone);
    void ShowOutputLamps(const DeviceRecord* device);
    void ShowAlarmText(const DeviceRecord& device);
    void ClearAlarmText();
    void RestartBuzzer(const DeviceRecord& device);

    // What the timers run: the simulation's second, the buzzer's frame change and its stop.
    void OnSimulationTick();
    void OnBuzzerFrame();
    void OnBuzzerStop();

signals:
    void ZoneChosen(int number);
    void OutputLampClicked(int index, const QPoint& globalPosition);
    void AlarmTextClicked(const QPoint& globalPosition);
    void BuzzerClicked(const QPoint& globalPosition);

private:
    void CreateTimers(QWidget* window);
    QWidget* CreateZoneGroup(QWidget* window);
    QWidget* CreateLegend(QWidget* window);
    QWidget* CreateOutputGroup(QWidget* window);
    void CreateAlarmText(QWidget* window);
    void CreateBuzzer(QWidget* window);
    void LoadPictures();
    void ShowZoneButtons(const DeviceRecord* device);
    void StopBuzzerAnimation();
    void SetPicture(CPictureLabel& label, const QString& name);

    CLinkageSimulation m_simulation;
    const DeviceRecord* m_device = nullptr;
    int m_buzzerFrame = 1;
    QMenu* m_zoneMenu = nullptr;
    QHash<QString, QPixmap> m_pictures;

    QTimer* m_tick = nullptr;
    QTimer* m_buzzerFrameTimer = nullptr;
    QTimer* m_buzzerStopTimer = nullptr;
    QWidget* m_zoneGroup = nullptr;
    QWidget* m_legend = nullptr;
    QWidget* m_outputGroup = nullptr;
    CAlarmTextPanel* m_alarmText = nullptr;
    CPictureLabel* m_buzzer = nullptr;
    std::array<CZoneButton*, ZoneButtonCount> m_zoneButtons{};
    std::array<CPictureLabel*, OutputCount> m_outputLamps{};
    QList<CPictureLabel*> m_legendBulbs;
};

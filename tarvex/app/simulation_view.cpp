/*
 * Builds the widgets and timers of the simulation stage and keeps their pictures in step with one
 * device, which is held as a plain pointer and not owned. Prepare has to run before anything is
 * shown, because every picture is looked up in the table it loads. Show then chooses the device
 * and draws it, and the tick, once started, advances that device and redraws the lamps. The buzzer
 * runs on two timers of its own, one changing the frames and one ending the animation. Clicks are
 * not handled here but passed on as signals.
 */
#include "app/simulation_view.h"

#include "store/config_store.h"
#include "widgets/picture_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <limits>

namespace {

const QColor ZonePictureBackground(236, 233, 216);
constexpr int LampsPerRow = 12;
constexpr int TickMs = 1000;
constexpr int BuzzerFrameMs = 1000;

// Each name is both the resource file's base name and the key in m_pictures; a picture used
// elsewhere but absent from this list would come out as a null pixmap.
const char* const PictureNames[] = {
    "lamp_open",
    "lamp_closed",
    "zone_empty",
    "zone_normal_armed",
    "zone_normal_disarmed",
    "zone_alarm_armed",
    "zone_alarm_disarmed",
    "zone_fault_armed",
    "zone_fault_disarmed",
    "bulb_orange",
    "bulb_blue",
    "bulb_grey",
    "bulb_green",
    "bulb_red",
    "bulb_purple",
    "buzzer_silent",
    "buzzer_sounding",
    "buzzer_waves",
};

// Joins condition and arming into a picture name: condition 1 on an armed zone gives
// zone_alarm_armed. A condition of 3 or more is shown as normal, which keeps the index inside the
// table.
QString ZonePictureName(const ZoneRecord& zone)
{
    static const char* const conditions[] = {"normal", "alarm", "fault"};
    const char* condition = zone.condition < 3 ? conditions[zone.condition] : conditions[0];
    return QStringLiteral("zone_%1_%2")
        .arg(QLatin1String(condition), zone.armed ? QLatin1String("armed") : QLatin1String("disarmed"));
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QTimer* NewTimer(QWidget* window, const char* name)
{
    auto* timer = new QTimer(window);
    timer->setObjectName(QLatin1String(name));
    return timer;
}

} // namespace

CSimulationView::CSimulationView(CConfigStore& store, QWidget* window) : m_simulation(store)
{
    // A zone added, changed or deleted in the zone list shows on its button at once.
    connect(&store, &CConfigStore::DeviceChanged, this, [this](DeviceRecord* device) {
        // Other devices are not on the stage, so their changes are ignored. All buttons are
        // redrawn, since a deleted zone has to leave its button empty.
        if (device == m_device)
            ShowZoneButtons(device);
    });
    CreateTimers(window);
    CreateAlarmText(window);
    CreateBuzzer(window);
    m_zoneGroup = CreateZoneGroup(window);
    m_legend = CreateLegend(window);
    m_outputGroup = CreateOutputGroup(window);
}

QWidget* CSimulationView::AlarmText() const
{
    return m_alarmText;
}

QWidget* CSimulationView::Buzzer() const
{
    return m_buzzer;
}

// Only connects the timers; none runs yet. The tick and the frame timer repeat, while the stop
// timer fires once for each start.
void CSimulationView::CreateTimers(QWidget* window)
{
    m_tick = NewTimer(window, "simulationTick");
    connect(m_tick, &QTimer::timeout, this, &CSimulationView::OnSimulationTick);
    m_buzzerFrameTimer = NewTimer(window, "buzzerFrame");
    connect(m_buzzerFrameTimer, &QTimer::timeout, this, &CSimulationView::OnBuzzerFrame);
    m_buzzerStopTimer = NewTimer(window, "buzzerStop");
    m_buzzerStopTimer->setSingleShot(true);
    connect(m_buzzerStopTimer, &QTimer::timeout, this, &CSimulationView::OnBuzzerStop);
}

void CSimulationView::CreateAlarmText(QWidget* window)
{
    m_alarmText = new CAlarmTextPanel(window);
    m_alarmText->setObjectName(QStringLiteral("alarmText"));
    m_alarmText->setAccessibleName(QStringLiteral("报警信息"));
    m_alarmText->setMinimumHeight(72);
    connect(m_alarmText, &CClickLabel::Clicked, this, &CSimulationView::AlarmTextClicked);
}

void CSimulationView::CreateBuzzer(QWidget* window)
{
    m_buzzer = new CPictureLabel(window);
    m_buzzer->setObjectName(QStringLiteral("buzzer"));
    m_buzzer->setAccessibleName(QStringLiteral("蜂鸣器"));
    m_buzzer->setFixedSize(56, 56);
    connect(m_buzzer, &CClickLabel::Clicked, this, &CSimulationView::BuzzerClicked);
}

QWidget* CSimulationView::CreateZoneGroup(QWidget* window)
{
    auto* group = new QGroupBox(QStringLiteral("防区"), window);
    auto* grid = new QGridLayout(group);
    // Zones count from 1 and the array from 0, so zone k sits at k - 1 here and in
    // ShowZonePicture.
    for (int k = 1; k <= ZoneButtonCount; ++k) {
        auto* button = new CZoneButton(k, group);
        button->setObjectName(QStringLiteral("zoneButton%1").arg(k));
        button->setAccessibleName(QStringLiteral("防区%1").arg(k));
        connect(button, &CZoneButton::Chosen, this, &CSimulationView::ZoneChosen);
        m_zoneButtons[k - 1] = button;
        grid->addWidget(button, 0, k - 1);
        grid->addWidget(Caption(QString::number(k), group), 1, k - 1);
    }
    return group;
}

QWidget* CSimulationView::CreateLegend(QWidget* window)
{
    struct Entry
    {
        const char* picture;
        const char* caption;
    };
    static const Entry entries[] = {
        {"bulb_orange", "布防"}, {"bulb_blue", "撤防"}, {"bulb_grey", "未启用"},
        {"bulb_green", "正常"},  {"bulb_red", "报警"},  {"bulb_purple", "异常"},
    };
    auto* legend = new QWidget(window);
    auto* grid = new QGridLayout(legend);
    for (int i = 0; i < 6; ++i) {
        auto* bulb = new CPictureLabel(legend);
        // The object name doubles as the picture's key: Prepare reads it back to give the bulb its
        // picture.
        bulb->setObjectName(QLatin1String(entries[i].picture));
        const QString caption = QString::fromUtf8(entries[i].caption);
        bulb->setAccessibleName(caption);
        m_legendBulbs << bulb;
        // Three entries to a row, each taking a column for the bulb and one for its caption: entry
        // 4 goes to row 1, columns 2 and 3.
        grid->addWidget(bulb, i / 3, (i % 3) * 2);
        grid->addWidget(new QLabel(caption, legend), i / 3, (i % 3) * 2 + 1);
    }
    return legend;
}

QWidget* CSimulationView::CreateOutputGroup(QWidget* window)
{
    auto* group = new QGroupBox(QStringLiteral("设备输出"), window);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < OutputCount; ++i) {
        auto* lamp = new CPictureLabel(group);
        lamp->setObjectName(QStringLiteral("outputLamp%1").arg(i + 1));
        lamp->setAccessibleName(QStringLiteral("输出%1").arg(i + 1));
        connect(lamp, &CClickLabel::Clicked, this,
                [this, i](const QPoint& position) { emit OutputLampClicked(i, position); });
        m_outputLamps[i] = lamp;
        // Each row of lamps takes two grid rows, the second for the captions: index 13, output 14,
        // lands in row 2, column 1, with its number in row 3.
        const int row = (i / LampsPerRow) * 2;
        grid->addWidget(lamp, row, i % LampsPerRow);
        grid->addWidget(Caption(QString::number(i + 1), group), row + 1, i % LampsPerRow);
    }
    return group;
}

// The opener reaches the buttons at once, but the menu is only remembered; a button receives it
// when ShowZonePicture draws a zone on it, so this belongs before the first Show.
void CSimulationView::SetZoneMenu(QMenu* menu, const CZoneButton::MenuOpener& opener)
{
    m_zoneMenu = menu;
    for (CZoneButton* button : m_zoneButtons)
        button->SetMenuOpener(opener);
}

void CSimulationView::LoadPictures()
{
    for (const char* name : PictureNames) {
        const QString key = QLatin1String(name);
        m_pictures.insert(key, QPixmap(QStringLiteral(":/tarvex/%1.png").arg(key)));
    }
}

void CSimulationView::Prepare()
{
    // Has to come first: the calls below take their pictures from the table it fills.
    LoadPictures();
    ShowOutputLamps(nullptr);
    ShowZoneButtons(nullptr);
    m_alarmText->ShowText({});
    for (CPictureLabel* bulb : m_legendBulbs)
        SetPicture(*bulb, bulb->objectName());
    SetPicture(*m_buzzer, QStringLiteral("buzzer_silent"));
}

void CSimulationView::StartTick()
{
    m_tick->start(TickMs);
}

// The widgets keep their last pictures; only the timers end and the device pointer is dropped, so
// a later store change no longer matches a shown device.
void CSimulationView::Stop()
{
    m_device = nullptr;
    m_tick->stop();
    StopBuzzerAnimation();
}

void CSimulationView::Show(const DeviceRecord* device)
{
    m_device = device;
    ShowZoneButtons(device);
    ShowOutputLamps(device);
    // Without a device only the zones and lamps are emptied; the alarm text and the buzzer are
    // left as they are.
    if (!device)
        return;
    ShowAlarmText(*device);
    RestartBuzzer(*device);
}

// Empties every button and takes its menu away before drawing the device's zones, so numbers
// without a zone show empty and open no menu.
void CSimulationView::ShowZoneButtons(const DeviceRecord* device)
{
    for (CZoneButton* button : m_zoneButtons) {
        button->SetPicture(QStringLiteral("zone_empty"), m_pictures.value(QStringLiteral("zone_empty")),
                           ZonePictureBackground);
        button->SetMenu(nullptr);
    }
    if (!device)
        return;
    for (const auto& zone : device->zones)
        ShowZonePicture(*zone);
}

void CSimulationView::ShowZonePicture(const ZoneRecord& zone)
{
    // A device may hold zones beyond the eight buttons; those are skipped, which also keeps the
    // index below in range.
    if (zone.ZoneID < 1 || zone.ZoneID > ZoneButtonCount)
        return;
    CZoneButton* button = m_zoneButtons[zone.ZoneID - 1];
    const QString name = ZonePictureName(zone);
    button->SetPicture(name, m_pictures.value(name), ZonePictureBackground);
    button->SetMenu(m_zoneMenu);
}

void CSimulationView::ShowOutputLamps(const DeviceRecord* device)
{
    for (int i = 0; i < OutputCount; ++i) {
        // With no device every lamp shows open, and the outputs are not touched.
        const bool closed = device && CLinkageSimulation::ShowsClosed(device->outputs[i]);
        SetPicture(*m_outputLamps[i], closed ? QStringLiteral("lamp_closed") : QStringLiteral("lamp_open"));
    }
}

void CSimulationView::ShowAlarmText(const DeviceRecord& device)
{
    m_alarmText->ShowText(device.displayText);
}

void CSimulationView::ClearAlarmText()
{
    m_alarmText->ShowText({});
}

void CSimulationView::RestartBuzzer(const DeviceRecord& device)
{
    // Ends an animation left from an earlier device or event, which would otherwise run on when
    // the new countdown is zero or less.
    StopBuzzerAnimation();
    SetPicture(*m_buzzer, QStringLiteral("buzzer_silent"));
    if (device.buzzerCountdown <= 0)
        return;
    // The timer takes milliseconds in an int, so the seconds are capped at 2147483, whose product
    // 2147483000 still fits. A countdown of 5 gives 5000 ms.
    constexpr int LongestSeconds = std::numeric_limits<int>::max() / 1000;
    m_buzzerFrameTimer->start(BuzzerFrameMs);
    m_buzzerStopTimer->start(qMin(device.buzzerCountdown, LongestSeconds) * 1000);
}

void CSimulationView::StopBuzzerAnimation()
{
    m_buzzerFrameTimer->stop();
    m_buzzerStopTimer->stop();
}

void CSimulationView::OnSimulationTick()
{
    // Redraws the lamps only when Tick returns true, so most of the stage is left alone each
    // second.
    if (m_simulation.Tick(m_device))
        ShowOutputLamps(m_device);
}

void CSimulationView::OnBuzzerFrame()
{
    // The frame starts at 1, so the first change, a second after the start, shows the waves and
    // the next the sounding buzzer. A restart does not reset it; the alternation goes on from the
    // last frame.
    m_buzzerFrame = m_buzzerFrame == 1 ? 2 : 1;
    SetPicture(*m_buzzer, m_buzzerFrame == 1 ? QStringLiteral("buzzer_sounding") : QStringLiteral("buzzer_waves"));
}

void CSimulationView::OnBuzzerStop()
{
    // The frame timer has to stop too, or its next change would replace the silent picture.
    StopBuzzerAnimation();
    SetPicture(*m_buzzer, QStringLiteral("buzzer_silent"));
}

void CSimulationView::SetPicture(CPictureLabel& label, const QString& name)
{
    // The name goes along with the pixmap; a name not loaded yields a null pixmap rather than an
    // error.
    label.SetPicture(name, m_pictures.value(name));
}

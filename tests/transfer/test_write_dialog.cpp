/*
 * Drives the write dialog as a user would and checks what it shows, what it sends and what it
 * leaves on disk. Widgets are looked up by their visible text or accessible name, so the tests
 * need no access to the dialog's members. A typical test builds a dialog on the shared target
 * memory and a store, points it at a simulator process, presses a button and waits for the
 * session's WriteControlsEnabled signal. It then compares the texts caught by the recording sink,
 * the dialog's labels and the frames the simulator counted. Fresh files, target memory and sink
 * are set up before each test, while the store member is shared and has to be emptied by the tests
 * that fill it.
 */
#include "panel_contract.h"
#include "recording_sink.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "work_folder.h"

#include "store/config_store.h"
#include "transfer/write_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The text has to match exactly, colon included, and the first match wins. Most callers use the
// result without a null check, so a caption changed in the dialog has to be changed here too.
template <typename T>
T* Find(const QWidget& dialog, const QString& text)
{
    for (T* widget : dialog.findChildren<T*>())
        if (widget->text() == text)
            return widget;
    return nullptr;
}

// Goes from the caption to the edit field through the label's buddy, so it also depends on that
// link being set in the dialog. It gives null when no label has the caption or when the buddy is
// not a line edit.
QLineEdit* FieldOf(const QWidget& dialog, const QString& caption)
{
    QLabel* label = Find<QLabel>(dialog, caption);
    return label ? qobject_cast<QLineEdit*>(label->buddy()) : nullptr;
}

// For labels whose text changes during a test: the accessible name stays put, so it can serve as
// the key where Find() cannot.
QLabel* LabelNamed(const QWidget& dialog, const QString& name)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->accessibleName() == name)
            return label;
    return nullptr;
}

QLabel* ProgressLabel(const QWidget& dialog)
{
    return LabelNamed(dialog, QStringLiteral("帧数和剩余时间"));
}

// The lines of the frames and times the writes will take, before they start.
QStringList PlanLines(const QWidget& dialog)
{
    // The tests rely on the order of the lines: 0 is the selected items, 1 the full write, 2 the
    // changes.
    return LabelNamed(dialog, QStringLiteral("将发送的帧数和时间"))->text().split(u'\n');
}

// The path is relative, so the file lands in the current directory. Opening for writing truncates,
// so a second call replaces the settings that init() wrote instead of adding to them. A failing
// QVERIFY here leaves this helper alone; the calling test runs on, marked as failed.
void WriteSettings(const QByteArray& text)
{
    QFile file(QStringLiteral("Tarvex.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// "清除记录" is in the list although it sends no frames: it is locked and released together with the
// buttons that do.
const QStringList WriteButtons{QStringLiteral("写入汉字名称"), QStringLiteral("写入选择的配置项"), QStringLiteral("写入所有的配置"),
                               QStringLiteral("写引导文件"), QStringLiteral("写声音文件"), QStringLiteral("写入改动"),
                               QStringLiteral("清除记录")};

} // namespace

class TestWriteDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CRecordingSink> m_sink;
    // Handed to each dialog, which fills its fields from it and writes the target back when it
    // closes. init() resets it so that one test's target does not show up in the next.
    WriteTargetMemory m_memory;
    // Not reset by init(), so a test that inserts a device calls Clear() once its transfer has
    // ended.
    CConfigStore m_store;

    // The write controls are exactly the write buttons, the item check boxes and, while "串口发送" is
    // chosen, the COM list: with "UDP发送" chosen the COM list stays disabled.
    static bool WriteControlsEnabled(const QWidget& dialog, bool enabled)
    {
        for (const QString& caption : WriteButtons)
            if (Find<QPushButton>(dialog, caption)->isEnabled() != enabled)
                return false;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->isEnabled() != enabled)
                return false;
        const bool serial = Find<QRadioButton>(dialog, QStringLiteral("串口发送"))->isChecked();
        // The COM list needs both conditions. With enabled true and UDP chosen the expected state
        // is false; with enabled false it is false for either transport. The lookup takes the
        // dialog's first combo box, which has to stay the COM list.
        return dialog.findChild<QComboBox*>()->isEnabled() == (enabled && serial);
    }

    // Exactly the controls of the chosen, not started transport are enabled: the COM list for serial, the
    // target address, both ports and "启动" for UDP.
    static bool ShowsTransport(const QWidget& dialog, bool udp)
    {
        const bool chosen = Find<QRadioButton>(dialog, udp ? QStringLiteral("UDP发送") : QStringLiteral("串口发送"))->isChecked();
        // "启动" is among these controls, so the check for UDP holds only before the start: a
        // running UDP link locks the address field and the check then fails.
        const QWidget* udpControls[] = {FieldOf(dialog, QStringLiteral("目的IP:")), FieldOf(dialog, QStringLiteral("源端口:")),
                                        FieldOf(dialog, QStringLiteral("目的端口:")), Find<QPushButton>(dialog, QStringLiteral("启动"))};
        for (const QWidget* control : udpControls)
            if (control->isEnabled() != udp)
                return false;
        return chosen && dialog.findChild<QComboBox*>()->isEnabled() == !udp;
    }

    // Chooses a transport the way the row names: a mouse click, the arrow keys of the focused pair, the
    // toggle action of assistive technology, or the program setting the button.
    static void Choose(const QWidget& dialog, const QString& way, bool udp)
    {
        QRadioButton* serialRadio = Find<QRadioButton>(dialog, QStringLiteral("串口发送"));
        QRadioButton* udpRadio = Find<QRadioButton>(dialog, QStringLiteral("UDP发送"));
        QRadioButton* target = udp ? udpRadio : serialRadio;
        if (way == QStringLiteral("mouse")) {
            // On the button's circle: a radio button takes only clicks on its circle and caption.
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
        } else if (way == QStringLiteral("keyboard")) {
            QRadioButton* from = udp ? serialRadio : udpRadio;
            // Arrow keys move the focus within a group of radio buttons and check the one they
            // reach, so the key goes to the button being left. Down leads from serial to UDP and
            // Up leads back, which needs the two to be neighbours. setFocus() takes effect only in
            // an active window, so the caller waits for that first.
            from->setFocus();
            QTest::keyClick(from, udp ? Qt::Key_Down : Qt::Key_Up);
        } else if (way == QStringLiteral("assistive toggle")) {
            // Goes through the interface a screen reader uses, without any mouse or key event.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            // Takes "program" and also any other word, so a misspelt way would be tested as this
            // one.
            target->setChecked(true);
        }
    }

    // Chooses UDP towards the simulator and presses "启动".
    static void StartUdpTowards(const CWriteDialog& dialog, const CSimulatorProcess& simulator)
    {
        // The fields are still disabled while serial is chosen. setText() works on a disabled
        // field, whereas typed keys would not reach it. Source port 0 lets the system pick a free
        // port, so runs do not compete for a fixed one. "启动" has to come last, because it is
        // disabled until UDP is chosen.
        FieldOf(dialog, QStringLiteral("目的IP:"))->setText(QStringLiteral("127.0.0.1"));
        FieldOf(dialog, QStringLiteral("源端口:"))->setText(QStringLiteral("0"));
        FieldOf(dialog, QStringLiteral("目的端口:"))->setText(QString::number(simulator.UdpPort()));
        QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("UDP发送")), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("启动")), Qt::LeftButton);
    }

private slots:
    // Runs before each test and each data row. The work folder comes first because the settings
    // and the image are written after it under relative names. If a check fails here, Qt Test
    // skips the test function itself.
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_memory = {};
        WriteSettings("[Network]\nLocalAddress=127.0.0.1\n");
        QVERIFY(CConfigImage().EnsureExists());
        m_sink = std::make_unique<CRecordingSink>();
    }
    // Qt Test calls this after a failed test too, so the sink and the folder do not outlive their
    // test. They go in the reverse order of their creation.
    void cleanup()
    {
        m_sink.reset();
        m_folder.reset();
    }

    // The state of a dialog opened with a fresh memory: serial chosen on COM1, the UDP fields
    // filled but locked, no item ticked and no status text.
    void opening()
    {
        CWriteDialog dialog(m_memory, m_store);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("写入配置"));
        auto* comList = dialog.findChild<QComboBox*>();
        // The row is the port number less one: row 0 is COM1 and row 8 is COM9.
        // closingDuringTransferEndsIt() counts on this when it picks row 1 for COM2.
        QCOMPARE(comList->count(), 9);
        QCOMPARE(comList->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(comList->itemText(8), QStringLiteral("COM9"));
        QCOMPARE(comList->currentIndex(), 0);
        QVERIFY(Find<QRadioButton>(dialog, QStringLiteral("串口发送"))->isChecked());
        QCOMPARE(FieldOf(dialog, QStringLiteral("目的IP:"))->text(), QStringLiteral("10.0.0.20"));
        QCOMPARE(FieldOf(dialog, QStringLiteral("源端口:"))->text(), QStringLiteral("4017"));
        QCOMPARE(FieldOf(dialog, QStringLiteral("目的端口:"))->text(), QStringLiteral("4017"));
        QVERIFY(!FieldOf(dialog, QStringLiteral("目的IP:"))->isEnabled());
        QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("启动"))->isEnabled());
        // The dialog is not shown here, so isVisible() would be false for each of its widgets.
        // isHidden() tells whether this button itself was hidden.
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("停止"))->isHidden());
        QVERIFY(WriteControlsEnabled(dialog, true));
        QCOMPARE(dialog.findChildren<QCheckBox*>().size(), 15);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            QVERIFY(!box->isChecked());
        QVERIFY(FieldOf(dialog, QStringLiteral("状态:"))->text().isEmpty());
        QVERIFY(FieldOf(dialog, QStringLiteral("状态:"))->isReadOnly());
    }

    void everyControlHasAName()
    {
        CWriteDialog dialog(m_memory, m_store);
        // Shown so that the widgets are in the state a user meets; isVisibleTo() then leaves out
        // those that are hidden, such as "停止".
        dialog.show();
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            // Labels, hidden widgets and those that take no focus are passed over: the rule is
            // about what a keyboard user can land on.
            if (qobject_cast<QLabel*>(widget) || !widget->isVisibleTo(&dialog) || widget->focusPolicy() == Qt::NoFocus)
                continue;
            // Inner parts of a combo box are reached through the box itself, which gets its own
            // turn in the loop.
            if (!widget->isWindow() && widget->parentWidget() && qobject_cast<QComboBox*>(widget->parentWidget()))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
            // A policy of click focus alone would pass the filter above but leave the control out
            // of reach of the Tab key, so the Tab bit is tested separately.
            QVERIFY(widget->focusPolicy() & Qt::TabFocus);
        }
        // The spoken name drops the colon of the visible caption.
        QCOMPARE(FieldOf(dialog, QStringLiteral("目的端口:"))->accessibleName(), QStringLiteral("目的端口"));
        // A progress bar takes no focus by default, so the loop above passes over it and its name
        // is checked here.
        QVERIFY(!dialog.findChild<QProgressBar*>()->accessibleName().isEmpty());
        auto* comList = dialog.findChild<QComboBox*>();
        QCOMPARE(Find<QLabel>(dialog, QStringLiteral("选择:"))->buddy(), comList);
    }

    // One row for each way that Choose() knows; the words have to be the same in both places.
    void radioButtonsSwitchTheFields_data()
    {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "keyboard", "assistive toggle", "program"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void radioButtonsSwitchTheFields()
    {
        QFETCH(QString, way);
        CWriteDialog dialog(m_memory, m_store);
        dialog.show();
        // The keyboard row needs real focus, which a window gets only once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(ShowsTransport(dialog, false));
        Choose(dialog, way, true);
        QVERIFY(ShowsTransport(dialog, true));
        // The way back is tested as well, since the keyboard row then uses the other arrow key and
        // starts from the other button.
        Choose(dialog, way, false);
        QVERIFY(ShowsTransport(dialog, false));
    }

    // The transport chosen while a write runs takes effect when the write ends; the COM list stays
    // disabled until then.
    void transportChosenDuringAWriteAppliesAtItsEnd()
    {
        CWriteDialog dialog(m_memory, m_store);
        // The session emits this signal when a write ends and its controls are released. wait()
        // counts only signals that arrive after it is called, so these tests also require that the
        // end comes from the event loop and not from within the click.
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        // UDP is chosen but not started, so the write is bound to fail. That gives a short write
        // during which the transport can be changed.
        Find<QRadioButton>(dialog, QStringLiteral("UDP发送"))->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入所有的配置")), Qt::LeftButton);
        Find<QRadioButton>(dialog, QStringLiteral("串口发送"))->setChecked(true);
        // Serial is checked by now, yet the COM list is expected to be disabled, because the
        // running write outweighs the choice.
        QVERIFY(WriteControlsEnabled(dialog, false));
        QVERIFY(!FieldOf(dialog, QStringLiteral("目的IP:"))->isEnabled());
        QVERIFY(ended.wait(3000));
        // The warning is about UDP although serial is chosen by now: the write keeps the transport
        // it was started with.
        QCOMPARE(m_sink->warnings, QStringList{QStringLiteral("请先启动UDP")});
        QVERIFY(WriteControlsEnabled(dialog, true));
        QVERIFY(ShowsTransport(dialog, false));
    }

    // The same failing write without a change of transport: afterwards UDP is still chosen and its
    // fields are open for the user to press "启动".
    void udpWithoutStart()
    {
        CWriteDialog dialog(m_memory, m_store);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("UDP发送")), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入所有的配置")), Qt::LeftButton);
        QVERIFY(WriteControlsEnabled(dialog, false));
        QVERIFY(ended.wait(3000));
        QCOMPARE(m_sink->warnings, QStringList{QStringLiteral("请先启动UDP")});
        QVERIFY(WriteControlsEnabled(dialog, true));
        QVERIFY(ShowsTransport(dialog, true));
    }

    void startAndStopUdp()
    {
        CWriteDialog dialog(m_memory, m_store);
        FieldOf(dialog, QStringLiteral("目的IP:"))->setText(QStringLiteral("127.0.0.1"));
        FieldOf(dialog, QStringLiteral("源端口:"))->setText(QStringLiteral("0"));
        QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("UDP发送")), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("启动")), Qt::LeftButton);
        QVERIFY(dialog.Session().Udp().IsStarted());
        // "启动" and "停止" take turns: one is hidden while the other shows. While the link is up,
        // neither the transport nor the target may be changed.
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("启动"))->isHidden());
        QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("停止"))->isHidden());
        QVERIFY(!Find<QRadioButton>(dialog, QStringLiteral("串口发送"))->isEnabled());
        QVERIFY(!FieldOf(dialog, QStringLiteral("目的IP:"))->isEnabled());
        QVERIFY(!dialog.findChild<QComboBox*>()->isEnabled());
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("停止")), Qt::LeftButton);
        QVERIFY(!dialog.Session().Udp().IsStarted());
        QVERIFY(Find<QRadioButton>(dialog, QStringLiteral("串口发送"))->isEnabled());
        QVERIFY(FieldOf(dialog, QStringLiteral("目的IP:"))->isEnabled());
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("停止"))->isHidden());
    }

    void closingHandsBackTheTarget()
    {
        {
            // The inner block destroys the dialog before the memory is read, so what is compared
            // is what the closed dialog left behind.
            CWriteDialog dialog(m_memory, m_store);
            FieldOf(dialog, QStringLiteral("目的IP:"))->setText(QStringLiteral("192.168.1.7"));
            // An empty port is handed back as 0, and the reopened dialog shows it as "0", not as
            // an empty field.
            FieldOf(dialog, QStringLiteral("源端口:"))->setText(QString());
            FieldOf(dialog, QStringLiteral("目的端口:"))->setText(QStringLiteral("5000"));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        QCOMPARE(m_memory.address, QStringLiteral("192.168.1.7"));
        QCOMPARE(m_memory.sourcePort, 0);
        QCOMPARE(m_memory.destinationPort, 5000);
        CWriteDialog reopened(m_memory, m_store);
        QCOMPARE(FieldOf(reopened, QStringLiteral("目的IP:"))->text(), QStringLiteral("192.168.1.7"));
        QCOMPARE(FieldOf(reopened, QStringLiteral("源端口:"))->text(), QStringLiteral("0"));
    }

    // The store goes into the image before the selected items are sent.
    void selectedItemsOverUdp()
    {
        // The store takes ownership of the record, so device is null after the insert. The check
        // time of 60 is the value looked for in the simulator's memory at the end.
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = 5;
        device->CheckTime = 60;
        m_store.InsertDevice(2, std::move(device));
        // Port 0 leaves the choice of the port to the simulator; StartUdpTowards() asks for the
        // number once it is ready.
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        Find<QCheckBox>(dialog, QStringLiteral("IP参数配置"))->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入选择的配置项")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        // Emptied before the comparisons, because a failing QCOMPARE returns from the test at once
        // and would leave the device in the store for the tests that follow.
        m_store.Clear();
        QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
        QCOMPARE(FieldOf(dialog, QStringLiteral("状态:"))->text(), QStringLiteral("写完毕!"));
        auto* progress = dialog.findChild<QProgressBar*>();
        // "IP参数配置" stands for groups 11 and 12, so the expected frames and bytes are the sums over
        // both. The bar counts bytes, while the label beside it counts frames.
        const int ipFrames = PanelContract::FramesOfGroups({11, 12});
        QCOMPARE(progress->maximum(), PanelContract::BytesOfGroups({11, 12}));
        QCOMPARE(progress->value(), PanelContract::BytesOfGroups({11, 12}));
        // One arg() call replaces both places of %1, so the text says that all frames are done.
        QCOMPARE(ProgressLabel(dialog)->text(), QStringLiteral("IP参数配置 %1/%1帧 剩余0:00").arg(ipFrames));
        // The simulator is stopped before its counts and its memory are read, so both are final.
        QVERIFY(simulator.Stop());
        QCOMPARE(simulator.Count("good frames"), ipFrames);
        // 60 is 0x003c, stored in two bytes with the high byte first. The value was only in the
        // store, so finding it here shows that it passed through the image to the panel.
        QCOMPARE(simulator.Memory().mid(305900 + 10, 2), QByteArray::fromHex("003c"));
    }

    // "TCP发送" enables the server's host and port and nothing of the other links; the write connects to
    // the server typed, the copy of the panel is filed under it, and the dialog hands the server back.
    void selectedItemsOverTcp()
    {
        CSimulatorProcess simulator({QStringLiteral("--tcp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        const QString port = QString::number(simulator.TcpPort());
        {
            // The inner block ends the dialog before the memory is compared and a second dialog is
            // opened on it.
            CWriteDialog dialog(m_memory, m_store);
            QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
            QVERIFY(!FieldOf(dialog, QStringLiteral("主机:"))->isEnabled());
            QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("TCP发送")), Qt::LeftButton);
            QVERIFY(FieldOf(dialog, QStringLiteral("主机:"))->isEnabled()
                    && FieldOf(dialog, QStringLiteral("端口:"))->isEnabled());
            QVERIFY(!FieldOf(dialog, QStringLiteral("目的IP:"))->isEnabled());
            QVERIFY(!dialog.findChild<QComboBox*>()->isEnabled());
            QCOMPARE(FieldOf(dialog, QStringLiteral("端口:"))->accessibleName(), QStringLiteral("端口"));

            // With no host typed the button has no target to clear: the dialog warns at once, and
            // the sink is emptied so that the warning does not mix with what the write reports.
            QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("清除记录")), Qt::LeftButton);
            QCOMPARE(m_sink->warnings, QStringList{QStringLiteral("TCP地址或端口号不能为空")});
            m_sink->Clear();

            // Typed key by key, since setText() would get past a validator. The "x" after the port
            // has to be dropped, which leaves the digits alone. The keys can arrive because
            // "TCP发送" has already enabled the fields.
            QTest::keyClicks(FieldOf(dialog, QStringLiteral("主机:")), QStringLiteral("127.0.0.1"));
            QTest::keyClicks(FieldOf(dialog, QStringLiteral("端口:")), port + QStringLiteral("x"));
            QCOMPARE(FieldOf(dialog, QStringLiteral("端口:"))->text(), port);
            Find<QCheckBox>(dialog, QStringLiteral("密码"))->setChecked(true);
            QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入选择的配置项")), Qt::LeftButton);
            // The server fields are locked while the write runs and open again at its end, unlike
            // those of UDP, which stay locked from "启动" to "停止".
            QVERIFY(!FieldOf(dialog, QStringLiteral("主机:"))->isEnabled());
            QVERIFY(ended.wait(30000));
            QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
            QVERIFY(FieldOf(dialog, QStringLiteral("主机:"))->isEnabled());
            QVERIFY(QFileInfo::exists(CTransferSession::TcpCopyPath(QStringLiteral("127.0.0.1"), simulator.TcpPort())));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        QCOMPARE(m_memory.tcpHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(m_memory.tcpPort, int(simulator.TcpPort()));
        CWriteDialog reopened(m_memory, m_store);
        QCOMPARE(FieldOf(reopened, QStringLiteral("主机:"))->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(FieldOf(reopened, QStringLiteral("端口:"))->text(), port);
        QVERIFY(simulator.Stop());
        // All 27 frames belong to the "密码" item, so the refused "清除记录" before it sent nothing.
        QCOMPARE(simulator.Count("good frames"), 27);
    }

    // The names go out as they stand in the image: on a fresh image they are 0xFF, whatever the store holds.
    void namesAreSentWithoutAssembly()
    {
        // A device whose name would change the image if it were assembled. The test passes only if
        // this name does not reach the panel.
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = 0;
        device->TerName = QStringLiteral("大门");
        m_store.InsertDevice(0, std::move(device));
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入汉字名称")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        m_store.Clear();
        QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
        QVERIFY(simulator.Stop());
        // The count shows that the names were sent, 48 + 384 = 432 frames; the memory check below
        // shows that they carried nothing but 0xFF.
        QCOMPARE(simulator.Count("good frames"), 48 + 384);
        QVERIFY(simulator.Memory() == QByteArray(0x90000, char(0xFF)));
    }

    // A store whose load failed would clear the panel's devices and zones: nothing that assembles is sent,
    // while the names, which go out as the image holds them, still are.
    void storeNotLoadedIsNeitherAssembledNorSent()
    {
        const QString refusal = QStringLiteral("配置数据库没有正确载入，为避免清除主机中已有的设备和防区，不能写入，"
                                               "请检查数据库后重新启动程序");
        // A store of its own, so the failed mark does not reach the other tests through m_store.
        // It is declared before the dialog and therefore outlives it.
        CConfigStore notLoaded;
        notLoaded.MarkLoadFailed();
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, notLoaded);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        // With an item ticked the selected write has something to send, so the refusal can be put
        // down to the store alone.
        Find<QCheckBox>(dialog, QStringLiteral("IP参数配置"))->setChecked(true);
        for (const QString& button : {QStringLiteral("写入所有的配置"), QStringLiteral("写入选择的配置项")}) {
            // Emptied on each pass so that each button has to give the refusal itself, and exactly
            // once.
            m_sink->Clear();
            QTest::mouseClick(Find<QPushButton>(dialog, button), Qt::LeftButton);
            // Checked without waiting: the refusal comes within the click, before a transfer
            // begins, so the writer is idle and the buttons stay enabled.
            QCOMPARE(m_sink->warnings, QStringList{refusal});
            QVERIFY(!dialog.Session().Writer().IsRunning());
            for (const QString& caption : WriteButtons)
                QVERIFY(Find<QPushButton>(dialog, caption)->isEnabled());
        }
        m_sink->Clear();
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入汉字名称")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
        QVERIFY(simulator.Stop());
        QCOMPARE(simulator.Count("good frames"), 48 + 384);
        // The image still holds nothing but 0xFF, so neither the refused writes nor the sending of
        // the names assembled the store into it.
        QFile image(QStringLiteral("PanelCfgV30.pel"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        QVERIFY(image.readAll() == QByteArray(327680, char(0xFF)));
    }

    // "写入改动" sends everything to a panel it has no copy of, nothing once the panel holds it all, and
    // everything again after "清除记录".
    void writeChangesAndForgetThePanelCopy()
    {
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        auto* status = FieldOf(dialog, QStringLiteral("状态:"));
        // Empties the sink before each click, so the texts compared afterwards belong to that
        // click alone.
        const auto press = [&](const QString& caption) {
            m_sink->Clear();
            QTest::mouseClick(Find<QPushButton>(dialog, caption), Qt::LeftButton);
        };
        press(QStringLiteral("写入改动"));
        // Read right after the click, while the write is still running; at its end the status
        // changes.
        QCOMPARE(status->text(), CTransferSession::NoPanelCopyText());
        QVERIFY(ended.wait(30000));
        QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
        // The path depends on the target in use, so it is asked for while UDP is set to the
        // simulator. The boot text has a copy of its own beside it, and both have to go when the
        // record is cleared.
        const QString copy = dialog.Session().PanelCopyPath();
        QVERIFY(QFile::exists(copy));
        QVERIFY(QFile::exists(CPanelCopy::Beside(copy, CPanelCopy::Content::BootText)));

        press(QStringLiteral("写入改动"));
        // A write with nothing to send still ends with the signal, so the controls are released
        // the same way as after a real one.
        QVERIFY(ended.wait(30000));
        QCOMPARE(status->text(), QStringLiteral("没有改动"));
        QVERIFY(m_sink->warnings.isEmpty());
        QVERIFY(WriteControlsEnabled(dialog, true));
        // The bar is of this transfer, which sent nothing, not of the one before.
        QCOMPARE(dialog.findChild<QProgressBar*>()->value(), 0);
        QCOMPARE(ProgressLabel(dialog)->text(), QString());

        const QString forgetQuestion = QStringLiteral("确定要清除该目标的主机记录吗？");
        // Answers no to the next question. It is set before press(), so it has to survive the
        // Clear() in there. The second press sets no answer and is expected to go through.
        m_sink->answers = {false};
        press(QStringLiteral("清除记录"));
        QCOMPARE(m_sink->questions, QStringList{forgetQuestion});
        QVERIFY(QFile::exists(copy));
        // After a no, the plan still counts the panel as up to date, in line with the copy that
        // was kept.
        QCOMPARE(PlanLines(dialog).at(2), QStringLiteral("写入改动：没有改动"));

        press(QStringLiteral("清除记录"));
        QCOMPARE(m_sink->questions, QStringList{forgetQuestion});
        QCOMPARE(status->text(), QStringLiteral("已清除主机记录"));
        // Only the start is compared, because the time that may follow the frame count depends on
        // the pace measured earlier.
        QVERIFY2(
            PlanLines(dialog).at(2).startsWith(
                QStringLiteral("写入改动：没有主机记录，将发送%1帧").arg(PanelContract::FullWriteWithBootTextFrames)),
            qPrintable(PlanLines(dialog).at(2)));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(CPanelCopy::Beside(copy, CPanelCopy::Content::BootText)));
        press(QStringLiteral("写入改动"));
        QVERIFY(ended.wait(30000));
        QCOMPARE(m_sink->information, QStringList{QStringLiteral("写完成!")});
        QVERIFY(simulator.Stop());
        // Every region and the boot text, twice.
        QCOMPARE(simulator.Count("good frames"), 2 * PanelContract::FullWriteWithBootTextFrames);
    }

    // A full write sends no boot text: the changes still count its frames, and the plan says so.
    void planAfterAFullWriteNamesTheBootText()
    {
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入所有的配置")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        const QString plan = PlanLines(dialog).at(2);
        // The time rests on the pace of the write just made and differs from run to run, so the
        // pattern fixes just its form, such as 0:07. Both frame counts are the boot text's, as all
        // the rest is already in the copy. The full-width brackets are plain characters to the
        // expression, not a group.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^写入改动：将发送%1帧，约\\d+:\\d\\d（其中引导文件%1帧：从未写入主机）$")
                                   .arg(PanelContract::BootTextFrames))
                .match(plan)
                .hasMatch(),
            qPrintable(plan));
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入改动")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        // The boot text was the sole item left, so the label ends on its name with all of its
        // frames done.
        QCOMPARE(ProgressLabel(dialog)->text(),
                 QStringLiteral("引导文件 %1/%1帧 剩余0:00").arg(PanelContract::BootTextFrames));
        QCOMPARE(PlanLines(dialog).at(2), QStringLiteral("写入改动：没有改动"));
        QVERIFY(simulator.Stop());
        // The two writes together send each frame once: the full write leaves out the boot text,
        // and the changes add just that.
        QCOMPARE(simulator.Count("good frames"), PanelContract::FullWriteFrames + PanelContract::BootTextFrames);
    }

    // Before a write the dialog shows what each write will send to the chosen target and for how long:
    // over serial at the line rate, over UDP at the pace of the last UDP write (none before one).
    void planBeforeTheWrite()
    {
        using namespace PanelContract;
        // The line expected while serial is chosen, used again near the end. Its time is computed
        // from the bytes and the frames at the line rate, so it can be compared exactly.
        const QString noCopy = QStringLiteral("写入改动：没有主机记录，将发送%1帧，约%2")
                                   .arg(FullWriteWithBootTextFrames)
                                   .arg(LineTimeText(FullWriteBytes + BootTextBytes, FullWriteWithBootTextFrames));
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        // Serial is chosen and no item is ticked, so the first line reads 0 frames and 0:00, while
        // the other two already have their full figures.
        QCOMPARE(PlanLines(dialog), (QStringList{QStringLiteral("写入选择的配置项：将发送0帧，约0:00"),
                                                 QStringLiteral("写入所有的配置：将发送%1帧，约%2")
                                                     .arg(FullWriteFrames)
                                                     .arg(LineTimeText(FullWriteBytes, FullWriteFrames)),
                                                 noCopy}));
        // The passwords' frames, each with its header and the panel's answer, at the line rate.
        const QString selected = QStringLiteral("写入选择的配置项：将发送%1帧，约%2");
        Find<QCheckBox>(dialog, QStringLiteral("密码"))->setChecked(true);
        QCOMPARE(PlanLines(dialog).first(),
                 selected.arg(GroupFrames[0]).arg(LineTimeText(GroupBytes[0], GroupFrames[0])));
        // "密码" stays ticked, so the plan is the sum of groups 0, 11 and 12. It follows each tick
        // at once, without a button being pressed.
        Find<QCheckBox>(dialog, QStringLiteral("IP参数配置"))->setChecked(true);
        QCOMPARE(PlanLines(dialog).first(),
                 selected.arg(FramesOfGroups({0, 11, 12}))
                     .arg(LineTimeText(BytesOfGroups({0, 11, 12}), FramesOfGroups({0, 11, 12}))));

        QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
        StartUdpTowards(dialog, simulator);
        // No UDP write has been made in this dialog yet, so there is no pace to reckon with and
        // the line ends after the frame count.
        QCOMPARE(PlanLines(dialog).at(1),
                 QStringLiteral("写入所有的配置：将发送%1帧").arg(PanelContract::FullWriteFrames));
        // This write leaves two things behind: a copy of the panel, which turns the third line
        // into "没有改动", and a pace, which gives the second line its time.
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写入改动")), Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        QCOMPARE(PlanLines(dialog).at(2), QStringLiteral("写入改动：没有改动"));
        QVERIFY(QRegularExpression(
                    QStringLiteral("^写入所有的配置：将发送%1帧，约\\d+:\\d\\d$").arg(PanelContract::FullWriteFrames))
                    .match(PlanLines(dialog).at(1))
                    .hasMatch());
        // The serial port is another panel, of which there is no copy.
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("停止")), Qt::LeftButton);
        QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("串口发送")), Qt::LeftButton);
        QCOMPARE(PlanLines(dialog).at(2), noCopy);
        // Going back to UDP finds the copy again although the link is stopped, so the plan goes by
        // the target in the fields and not by an open link.
        QTest::mouseClick(Find<QRadioButton>(dialog, QStringLiteral("UDP发送")), Qt::LeftButton);
        QCOMPARE(PlanLines(dialog).at(2), QStringLiteral("写入改动：没有改动"));
    }

    // Each item box has room beside and below its neighbours: what it draws (its box and caption) stays
    // clear of the next box by a gap a reader sees.
    void itemBoxesKeepTheirDistance()
    {
        CWriteDialog dialog(m_memory, m_store);
        dialog.show();
        // Positions and sizes are settled once the window is exposed; before that the layout may
        // not have run.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // In pixels, from side to side. Above and below a third of it is asked for, 12 / 3 = 4.
        constexpr int LeastGap = 12;
        const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 15);
        for (const QCheckBox* box : boxes) {
            // The layout may stretch a box far beyond its caption, so the size hint stands for
            // what is drawn. Positions are mapped to the dialog so that boxes with different
            // parents can be compared.
            const QRect drawn(box->mapTo(&dialog, QPoint(0, 0)), box->sizeHint());
            // A box narrower than its hint would cut off its caption, and the hint would then no
            // longer describe what is drawn.
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
            for (const QCheckBox* other : boxes) {
                if (other == box)
                    continue;
                const QRect otherDrawn(other->mapTo(&dialog, QPoint(0, 0)), other->sizeHint());
                // Widens one box by the gap and asks whether it touches the other. A box 100 wide
                // at x = 10 covers 10 to 109 and is widened to 121: a neighbour in the same row
                // starting at 121 fails, one starting at 122 leaves 12 free pixels and passes.
                const QRect apart = drawn.adjusted(-LeastGap, -LeastGap / 3, LeastGap, LeastGap / 3);
                QVERIFY2(!apart.intersects(otherDrawn), qPrintable(box->text() + QStringLiteral(" / ") + other->text()));
            }
        }
    }

    void closingDuringTransferEndsIt()
    {
        CSerialPair pty;
        QVERIFY(pty.IsReady());
        // Replaces the settings from init() and ties COM2 to one end of the pair; the simulator
        // listens at the other end.
        WriteSettings("[Serial]\nCOM2=" + pty.First().toUtf8() + "\n");
        CSimulatorProcess simulator({QStringLiteral("--serial"), pty.Second(), QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator.IsReady());
        CWriteDialog dialog(m_memory, m_store);
        // Row 1 is COM2, the port just set up.
        dialog.findChild<QComboBox*>()->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("写引导文件")), Qt::LeftButton);
        // The writer starts from the event loop and not within the click, so its state is polled
        // for up to three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Session().Writer().IsRunning(), 3000);
        QVERIFY(dialog.Session().Serial().IsOpen());
        dialog.reject();
        // Checked straight after reject(), with no events handled in between: closing has to stop
        // the writer and close the port before it returns.
        QVERIFY(!dialog.Session().Writer().IsRunning());
        QVERIFY(!dialog.Session().Serial().IsOpen());
        // Gives a timer left over from the transfer time to fire. A repeated frame would raise the
        // count above 1, and a late report would show up among the warnings.
        QTest::qWait(400);
        QVERIFY(m_sink->warnings.isEmpty());
        QVERIFY(simulator.Stop());
        QCOMPARE(simulator.Count("good frames"), 1);
    }
};

// Creates the QApplication that widgets need. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestWriteDialog)
#include "test_write_dialog.moc"

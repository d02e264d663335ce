/*
 * Drives the serial and UDP links against live endpoints: a pair of joined serial devices, a
 * second process holding a device, and loopback sockets. A test that opens a link first makes its
 * work folder, then writes Tarvex.ini by a relative path, and only then opens the link, because
 * the device or local address comes from that file. Refusals are judged by return values and
 * result texts, and several tests also check that the recording sink got no warning. Incoming data
 * is awaited through the event loop, since the links announce it by signals.
 */
#include "recording_sink.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "work_folder.h"

#include "transfer/serial_link.h"
#include "transfer/udp_link.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

// Each call replaces the whole file, and the destructor closes it on return, so the text is on
// disk before a link looks for it. A failed QVERIFY here leaves only this helper; the calling test
// runs on.
void WriteSettings(const QByteArray& text)
{
    QFile file(QStringLiteral("Tarvex.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLinks : public QObject
{
    Q_OBJECT

private slots:
    void serialOpensTheConfiguredDevice()
    {
        CWorkFolder folder;
        CSerialPair pty;
        QVERIFY(pty.IsReady());
        // Ports 0 and 10 name real devices too: only the numbers refuse them.
        WriteSettings("[Serial]\nCOM0=" + pty.First().toUtf8() + "\nCOM3=" + pty.First().toUtf8()
                      + "\nCOM4=" + pty.Second().toUtf8() + "\nCOM1=" + pty.First().toUtf8()
                      + "\nCOM9=" + pty.Second().toUtf8() + "\nCOM10=" + pty.Second().toUtf8() + "\n");
        CSerialLink link;
        QVERIFY(!link.Open(0, 9600));
        QVERIFY(!link.Open(10, 9600));
        QVERIFY(link.Open(3, 9600));
        // The link is still open on COM3 here. Open reports success but keeps the device it has,
        // which the next check shows: the name is still the first device, not COM4's.
        QVERIFY(link.Open(4, 9600));
        QCOMPARE(link.DeviceName(), pty.First());
        // At ten bits on the line for each byte, 143 bytes are 1430 bits, and 1430 / 9600 s is
        // 148.96 ms, given as 149.
        QCOMPARE(link.LineTimeMs(143), 149);
        link.Close();
        QVERIFY(!link.IsOpen());
        // Closing a closed link must do no harm.
        link.Close();
        QVERIFY(!link.IsOpen());
        // The first and the last port number open their devices.
        QVERIFY(link.Open(9, 9600));
        QCOMPARE(link.DeviceName(), pty.Second());
        link.Close();
        QVERIFY(link.Open(1, 9600));
        QCOMPARE(link.DeviceName(), pty.First());
        link.Close();
    }

    void serialPortHeldByAnotherProgram()
    {
        CWorkFolder folder;
        CSerialPair pty;
        QVERIFY(pty.IsReady());
        WriteSettings("[Serial]\nCOM3=" + pty.First().toUtf8() + "\n");
        CSimulatorProcess holder({QStringLiteral("--serial"), pty.First()});
        QVERIFY(holder.IsReady());
        CSerialLink link;
        // COM3 is configured and its number is in range, so what refuses the open is the other
        // process holding the device.
        QVERIFY(!link.Open(3, 9600));
        QVERIFY(!link.IsOpen());
    }

    void serialReadsWhatHasArrived()
    {
        CWorkFolder folder;
        CSerialPair pty;
        QVERIFY(pty.IsReady());
        WriteSettings("[Serial]\nCOM1=" + pty.First().toUtf8() + "\n");
        CSerialLink link;
        char buffer[32];
        // A link that was never opened reads and writes 0 bytes and fails to send, rather than
        // reporting an error code.
        QCOMPARE(link.Read(buffer, 15), 0);
        QCOMPARE(link.Write("abc", 3), 0);
        QVERIFY(!link.Send(QByteArray("abc")));
        QVERIFY(link.Open(1, 9600));
        QCOMPARE(link.Read(buffer, 15), 0);
        QCOMPARE(link.Write("abc", 0), 0);
        // Nothing to send counts as a failed Send even on an open link, while a Write of length 0
        // just returns 0.
        QVERIFY(!link.Send(QByteArray()));

        QSerialPort panel(pty.Second());
        QVERIFY(panel.open(QIODevice::ReadWrite));
        QSignalSpy arrived(&link, &CSerialLink::BytesArrived);
        panel.write(QByteArray("0123456789abcdefghij"));
        // The 20 bytes may come in several bursts, so the test waits for the total before reading.
        // For the same reason the signal count below is only required to be above zero.
        QVERIFY(QTest::qWaitFor([&] { return link.BytesWaiting() == 20; }, 3000));
        QTRY_VERIFY(arrived.count() > 0);
        // Read takes no more than the length it is given: 15 of the 20 bytes, leaving 5 for a
        // later call.
        QCOMPARE(link.Read(buffer, 15), 15);
        QCOMPARE(QByteArray(buffer, 15), QByteArray("0123456789abcde"));
        QCOMPARE(link.BytesWaiting(), 5);

        QCOMPARE(link.Write("xyz", 3), 3);
        QVERIFY(QTest::qWaitFor([&] { return panel.bytesAvailable() >= 3; }, 3000));
        QCOMPARE(panel.readAll(), QByteArray("xyz"));
    }

    void udpStartChecksItsFields_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sourcePort");
        QTest::addColumn<bool>("started");
        QTest::newRow("no source port") << QStringLiteral("127.0.0.1") << QString() << false;
        QTest::newRow("blank address") << QStringLiteral("...") << QStringLiteral("0") << false;
        QTest::newRow("empty destination port is allowed") << QStringLiteral("127.0.0.1") << QStringLiteral("0") << true;
    }
    void udpStartChecksItsFields()
    {
        QFETCH(QString, address);
        QFETCH(QString, sourcePort);
        QFETCH(bool, started);
        CWorkFolder folder;
        WriteSettings("[Network]\nLocalAddress=127.0.0.1\n");
        CRecordingSink sink;
        CUdpLink link;
        // The destination port is empty in every row, so the address and the source port alone
        // decide. Source port "0" counts as filled in and lets the system pick a free port.
        const CResult start = link.Start(address, sourcePort, QString());
        QCOMPARE(start.Ok(), started);
        QCOMPARE(link.IsStarted(), started);
        QCOMPARE(start.Texts(), started ? QStringList() : QStringList{QStringLiteral("IP地址或端口号不能为空")});
        QVERIFY(sink.warnings.isEmpty());
        if (started)
            QCOMPARE(link.TargetPort(), quint16(0));
    }

    // A set local address that is no IPv4 address would bind any address and put 0.0.0.0 in every envelope.
    void udpRefusesALocalAddressThatIsNone_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("abc") << QStringLiteral("abc");
        QTest::newRow("short form") << QStringLiteral("127.1");
        QTest::newRow("three fields") << QStringLiteral("127.0.1");
        QTest::newRow("five fields") << QStringLiteral("127.0.0.1.1");
        QTest::newRow("field above 255") << QStringLiteral("127.0.0.300");
        QTest::newRow("field one above 255") << QStringLiteral("127.0.0.256");
    }
    void udpRefusesALocalAddressThatIsNone()
    {
        QFETCH(QString, setting);
        CWorkFolder folder;
        WriteSettings("[Network]\nLocalAddress=" + setting.toUtf8() + "\n");
        CRecordingSink sink;
        CUdpLink link;
        // Address and ports are valid here, so the refusal can be laid to the setting, whose text
        // is quoted in the message.
        const CResult start = link.Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QStringLiteral("4017"));
        QVERIFY(!start);
        QVERIFY(!link.IsStarted());
        QCOMPARE(start.Texts(), QStringList{QStringLiteral("Tarvex.ini中[Network] LocalAddress=%1不是IPv4地址").arg(setting)});
        QVERIFY(sink.warnings.isEmpty());
    }

    // An address no interface of this computer has cannot be bound on any port: the setting is named, not
    // a port in use.
    void udpRefusesAnAddressNotOfThisComputer_data()
    {
        QTest::addColumn<QString>("sourcePort");
        // Port 0 cannot be in use, so this row fails on the address alone; the fixed port must
        // give the same message.
        QTest::newRow("any port") << QStringLiteral("0");
        QTest::newRow("port 4017") << QStringLiteral("4017");
    }
    void udpRefusesAnAddressNotOfThisComputer()
    {
        QFETCH(QString, sourcePort);
        CWorkFolder folder;
        WriteSettings("[Network]\nLocalAddress=10.99.99.99\n");
        CUdpLink link;
        const CResult start = link.Start(QStringLiteral("127.0.0.1"), sourcePort, QStringLiteral("4017"));
        QVERIFY(!start);
        QVERIFY(!link.IsStarted());
        QCOMPARE(start.Texts(),
                 QStringList{QStringLiteral("Tarvex.ini中[Network] LocalAddress=10.99.99.99不是本机的地址")});
    }

    void udpPortsAreCutToSixteenBits()
    {
        // Only the low sixteen bits stay: 70000 - 65536 = 4464.
        QCOMPARE(CUdpLink::PortNumber(QStringLiteral("70000")), quint16(4464));
        QCOMPARE(CUdpLink::PortNumber(QString()), quint16(0));
        // A single empty field reads as 0, whereas an address with all four fields empty counts as
        // blank.
        QCOMPARE(Ipv4FromFields(QStringLiteral("10.0..5")), QHostAddress(QStringLiteral("10.0.0.5")));
        QVERIFY(IsBlankIpv4(QStringLiteral("...")));
    }

    void udpSourcePortInUse()
    {
        CWorkFolder folder;
        WriteSettings("[Network]\nLocalAddress=127.0.0.1\n");
        CRecordingSink sink;
        QUdpSocket other;
        // The system picks a free port, and this socket keeps it until the test ends, so the link
        // asking for the same number must collide.
        QVERIFY(other.bind(QHostAddress::LocalHost, 0));
        CUdpLink link;
        const CResult start = link.Start(QStringLiteral("127.0.0.1"), QString::number(other.localPort()), QStringLiteral("4017"));
        QVERIFY(!start);
        QVERIFY(!link.IsStarted());
        QCOMPARE(start.Texts(), QStringList{QStringLiteral("源端口号被占用，请重新输入")});
        QVERIFY(sink.warnings.isEmpty());
    }

    // Only the target's address is heard; datagrams are taken at most 256 bytes long.
    void udpHearsOnlyTheTarget()
    {
        CWorkFolder folder;
        WriteSettings("[Network]\nLocalAddress=127.0.0.1\n");
        QUdpSocket target;
        QVERIFY(target.bind(QHostAddress::LocalHost, 0));
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        CUdpLink link;
        QVERIFY(link.Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(target.localPort())));
        QCOMPARE(link.Envelope(), QByteArray::fromHex("7f00000100000000"));
        QSignalSpy received(&link, &CUdpLink::DatagramReceived);

        // The stranger sends first, so if its datagram were let through it would show up in the
        // count or as the first signal.
        stranger.writeDatagram(QByteArray("stranger"), QHostAddress::LocalHost, link.LocalPort());
        target.writeDatagram(QByteArray(1000, 'x'), QHostAddress::LocalHost, link.LocalPort());
        QVERIFY(received.wait(3000));
        // wait() returns at the first signal; the extra 50 ms lets a wrongly accepted or split
        // datagram arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray(256, 'x'));

        // Send adds nothing to the bytes: the target gets exactly what was passed, without the
        // envelope.
        link.Send(QByteArray("frame"));
        QVERIFY(QTest::qWaitFor([&] { return target.hasPendingDatagrams(); }, 3000));
        QCOMPARE(target.receiveDatagram().data(), QByteArray("frame"));
        link.Stop();
        QVERIFY(!link.IsStarted());
    }
};

// Signals, timers and the qWaitFor calls need an application event loop, but no window system.
QTEST_GUILESS_MAIN(TestLinks)
#include "test_links.moc"

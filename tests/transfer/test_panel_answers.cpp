#include "panel_contract.h"
#include "recording_sink.h"
#include "scripted_panel.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "transport_rows.h"
#include "work_folder.h"

#include "transfer/panel_frames.h"
#include "transfer/transfer_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString Completed = QStringLiteral("写完成!");
const QString Failed = QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!");
using PanelContract::BootTextFrames;

QByteArray UdpMessage(quint8 code)
{
    return PanelFrames::UdpForm(PanelFrames::Envelope(QByteArray::fromHex("7f000001")), PanelMessage(code));
}

// Random datagrams of 12 to 256 bytes with 0xEA or 0xFC at byte 11, where the loose reading finds its code.
QByteArray Noise(QRandomGenerator& random)
{
    QByteArray datagram(int(random.bounded(12, 257)), '\0');
    for (char& byte : datagram)
        byte = char(random.bounded(256));
    datagram[11] = char(random.bounded(2) == 0 ? 0xEA : 0xFC);
    return datagram;
}

// Sends datagrams from 127.0.0.1, the panel's address, as fast as it can until it is destroyed.
class CUdpFlooder
{
public:
    CUdpFlooder(quint16 port, bool noise)
        : m_thread([this, port, noise] {
              QUdpSocket socket;
              socket.bind(QHostAddress::LocalHost, 0);
              QRandomGenerator random(7);
              const QByteArray message = UdpMessage(0xE2);
              while (!m_stop)
                  socket.writeDatagram(noise ? Noise(random) : message, QHostAddress::LocalHost, port);
          })
    {
    }
    ~CUdpFlooder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

WriteRequest BootText(IPanelLink& link)
{
    WriteRequest request;
    request.mode = WriteRequest::Mode::BootText;
    request.link = &link;
    return request;
}

} // namespace

// The panel's answers as the links deliver them: noise, stray bytes, messages split over reads or read
// together, the loose reading of [Panel] StrictAnswers=0, and floods of datagrams.
class TestPanelAnswers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CSerialPair> m_pty;
    std::unique_ptr<CRecordingSink> m_sink;
    QString m_status;

    void WriteSettings(bool strict)
    {
        QFile ini(QStringLiteral("Tarvex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM1=" + m_pty->First().toUtf8() + "\n[Network]\nLocalAddress=127.0.0.1\n[Panel]\nStrictAnswers="
                  + (strict ? "1" : "0") + "\n");
    }
    // Runs one request to its end; the messages it showed, and its last status text in m_status.
    QStringList Run(CTransferSession& session, const WriteRequest& request)
    {
        QSignalSpy ended(&session, &CTransferSession::WriteControlsEnabled);
        QSignalSpy shown(&session, &CTransferSession::MessageToShow);
        connect(&session, &CTransferSession::StatusTextChanged, this, [this](const QString& text) { m_status = text; });
        m_sink->Clear();
        session.Request(request);
        if (!ended.wait(60000))
            return {QStringLiteral("the transfer did not end")};
        // What the session reports for the window to show; it shows nothing itself.
        QStringList messages = m_sink->warnings;
        for (const QList<QVariant>& arguments : shown)
            messages << arguments.at(0).toString();
        return messages;
    }
    static bool StartUdp(CTransferSession& session, quint16 panelPort)
    {
        return session.Udp().Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(panelPort)).Ok();
    }
    // The boot text's frames, each sent once, in order.
    static bool EachFrameOnce(const CScriptedPanel& panel)
    {
        std::vector<quint32> addresses;
        for (const QByteArray& bytes : panel.Received())
            if (quint8(bytes.at(3)) == PanelFrames::WriteCommand)
                addresses.push_back(CScriptedPanel::Address(bytes));
        std::vector<quint32> expected;
        for (int i = 0; i < BootTextFrames; ++i)
            expected.push_back(quint32(i * 128));
        return addresses == expected;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_pty = std::make_unique<CSerialPair>();
        QVERIFY(m_pty->IsReady());
        m_sink = std::make_unique<CRecordingSink>();
        m_status.clear();
        WriteSettings(true);
    }
    void cleanup()
    {
        m_sink.reset();
        m_pty.reset();
        m_folder.reset();
    }

    void readings_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::newRow("by framing") << true;
        QTest::newRow("StrictAnswers=0") << false;
    }

    // Random datagrams from the panel's address are no acceptance; the loose reading took them for one and
    // reported a write of which the panel stored nothing.
    void udpNoise_data() { readings_data(); }
    void udpNoise()
    {
        QFETCH(bool, strict);
        WriteSettings(strict);
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator.IsReady());
        CTransferSession session;
        QVERIFY(StartUdp(session, simulator.UdpPort()));
        QUdpSocket noiseSender;
        QVERIFY(noiseSender.bind(QHostAddress::LocalHost, 0));
        QRandomGenerator random(2024);
        QTimer noise;
        connect(&noise, &QTimer::timeout, &noiseSender, [&] {
            noiseSender.writeDatagram(Noise(random), QHostAddress::LocalHost, session.Udp().LocalPort());
        });
        noise.start(5);
        const QStringList messages = Run(session, BootText(session.Udp()));
        noise.stop();
        QVERIFY(simulator.Stop());
        QVERIFY(simulator.Memory() == QByteArray(0x90000, char(0xFF)));
        if (!strict) {
            QCOMPARE(messages, QStringList{Completed});
            return;
        }
        QCOMPARE(messages, QStringList{Failed});
        QCOMPARE(simulator.Count("good frames"), PanelContract::SilencesBeforeGivingUp);
        QVERIFY(session.Writer().IgnoredMessages() > 0);
        QCOMPARE(m_status, QStringLiteral("通讯失败!（%1）").arg(session.Writer().IgnoredMessagesText()));
    }

    void serialStreamOfEa_data() { readings_data(); }
    void serialStreamOfEa()
    {
        QFETCH(bool, strict);
        WriteSettings(strict);
        CScriptedPanel panel(m_pty->Second(), [](CScriptedPanel& panel, const QByteArray& received) {
            if (quint8(received.at(3)) == PanelFrames::WriteCommand)
                panel.Write(QByteArray(40, char(0xEA)));
        });
        QVERIFY(panel.IsOpen());
        CTransferSession session;
        const QStringList messages = Run(session, BootText(session.Serial()));
        if (!strict) {
            QCOMPARE(messages, QStringList{Completed});
            return;
        }
        QCOMPARE(messages, QStringList{Failed});
        QCOMPARE(panel.Count(PanelFrames::WriteCommand), PanelContract::SilencesBeforeGivingUp);
        for (const QByteArray& frame : panel.Received())
            QCOMPARE(frame, panel.Received().front());
    }

    void serialStrayByteBeforeAnswer()
    {
        CScriptedPanel panel(m_pty->Second(), [](CScriptedPanel& panel, const QByteArray&) {
            panel.Write(QByteArray::fromHex("13") + PanelMessage(0xEA));
        });
        QVERIFY(panel.IsOpen());
        CTransferSession session;
        QCOMPARE(Run(session, BootText(session.Serial())), QStringList{Completed});
        QVERIFY(EachFrameOnce(panel));
        QCOMPARE(panel.Count(PanelFrames::AckCommand), 0);
        QCOMPARE(m_status, QStringLiteral("写完毕!（忽略了%1个无效的主机数据）").arg(PanelContract::BootTextFrames));
    }

    // An answer arriving in two pieces is taken when its second piece arrives, by either reading: a reading
    // left to the frame's timer would make each frame wait its whole answer time.
    void serialAnswerInPiecesIsReadAsItArrives_data() { readings_data(); }
    void serialAnswerInPiecesIsReadAsItArrives()
    {
        QFETCH(bool, strict);
        WriteSettings(strict);
        const QByteArray answer = PanelMessage(0xEA);
        CScriptedPanel panel(m_pty->Second(), [&](CScriptedPanel& panel, const QByteArray&) {
            panel.Write(answer.left(3));
            QTimer::singleShot(20, [&] { panel.Write(answer.mid(3)); });
        });
        QVERIFY(panel.IsOpen());
        CTransferSession session;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Run(session, BootText(session.Serial())), QStringList{Completed});
        QVERIFY(EachFrameOnce(panel));
        // Left to the timer, each frame would wait its answer time and its line time.
        const qint64 timerPaced = BootTextFrames * CPanelWriter::FrameWaitMs
                                  + PanelContract::LineMs(PanelContract::BootTextBytes, BootTextFrames);
        QVERIFY2(clock.elapsed() < timerPaced * 3 / 4, qPrintable(QString::number(clock.elapsed())));
    }

    // A long panel message arriving in two pieces is one message: one acknowledgement once it is whole, and
    // the frame it interrupted is answered without being repeated.
    void serialLongMessageSplitAcrossReads()
    {
        const QByteArray message = PanelMessage(0x33, 100);
        bool messageSent = false;
        CScriptedPanel panel(m_pty->Second(), [&](CScriptedPanel& panel, const QByteArray& received) {
            if (quint8(received.at(3)) == PanelFrames::AckCommand) {
                if (messageSent)
                    panel.Write(PanelMessage(0xEA));
            } else if (panel.Received().size() > 1) {
                panel.Write(PanelMessage(0xEA));
            } else {
                panel.Write(message.left(60));
                QTimer::singleShot(50, [&] {
                    panel.Write(message.mid(60));
                    messageSent = true;
                });
            }
        });
        QVERIFY(panel.IsOpen());
        CTransferSession session;
        QCOMPARE(Run(session, BootText(session.Serial())), QStringList{Completed});
        QVERIFY(EachFrameOnce(panel));
        QCOMPARE(panel.Count(PanelFrames::AckCommand), 1);
        QCOMPARE(quint8(panel.Received().at(1).at(3)), PanelFrames::AckCommand);
        QCOMPARE(session.Writer().IgnoredMessages(), 0);
    }

    // A panel message and the answer in one write: the message is acknowledged before the next frame goes.
    void serialTwoMessagesInOneRead()
    {
        CScriptedPanel panel(m_pty->Second(), [](CScriptedPanel& panel, const QByteArray& received) {
            if (quint8(received.at(3)) == PanelFrames::WriteCommand)
                panel.Write(PanelMessage(0xE2) + PanelMessage(0xEA));
        });
        QVERIFY(panel.IsOpen());
        CTransferSession session;
        QCOMPARE(Run(session, BootText(session.Serial())), QStringList{Completed});
        // The last acknowledgement goes out in the step that completes, so the panel reads it afterwards.
        QTRY_COMPARE(int(panel.Received().size()), 2 * BootTextFrames);
        QVERIFY(EachFrameOnce(panel));
        for (size_t i = 0; i < panel.Received().size(); ++i)
            QCOMPARE(quint8(panel.Received()[i].at(3)), i % 2 == 0 ? PanelFrames::WriteCommand : PanelFrames::AckCommand);
        QCOMPARE(panel.Received()[1], PanelFrames::ReportAck(char(0xFF), char(0xFF)));
    }

    // However fast datagrams come, the time-outs keep their time: once the panel falls silent the failure
    // follows within the protocol's waits (bounded here at three times their sum).
    void udpFloodKeepsTheTimeOuts_data()
    {
        QTest::addColumn<bool>("noise");
        QTest::newRow("panel messages") << false;
        QTest::newRow("noise") << true;
    }
    void udpFloodKeepsTheTimeOuts()
    {
        QFETCH(bool, noise);
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--silent"), QStringLiteral("4-1000")});
        QVERIFY(simulator.IsReady());
        CTransferSession session;
        QVERIFY(StartUdp(session, simulator.UdpPort()));
        QElapsedTimer sinceLastFrame;
        sinceLastFrame.start();
        connect(&session, &CTransferSession::ProgressChanged, this, [&sinceLastFrame] { sinceLastFrame.restart(); });
        QStringList messages;
        qint64 silentMs = 0;
        {
            CUdpFlooder flooder(session.Udp().LocalPort(), noise);
            messages = Run(session, BootText(session.Udp()));
            silentMs = sinceLastFrame.elapsed();
        }
        QCOMPARE(messages, QStringList{Failed});
        const int waitsMs = CPanelWriter::FrameWaitMs + (CPanelWriter::MaxTimeouts - 1) * CPanelWriter::RepeatWaitMs;
        QVERIFY2(silentMs <= 3 * waitsMs, qPrintable(QStringLiteral("failed %1 ms after the last new frame").arg(silentMs)));
    }

    // A panel that sends a message of its own every 50 ms and answers no frame after the third: every
    // message is acknowledged, yet each wait of the fourth frame ends in its time and counts as a silence,
    // so that frame goes out ten times and the write fails within 4.5 s of the last answer.
    void chattyPanelFailsWithinTheSilences_data() { AddTransportAndReadingRows(); }
    void chattyPanelFailsWithinTheSilences()
    {
        QFETCH(bool, udp);
        QFETCH(bool, strict);
        WriteSettings(strict);
        constexpr int Answered = 3;
        CTransferSession session;
        QUdpSocket udpPanel;
        std::unique_ptr<CScriptedPanel> serialPanel;
        const auto sendToTool = [&](const QByteArray& message) {
            if (udp)
                udpPanel.writeDatagram(
                    PanelFrames::UdpForm(PanelFrames::Envelope(QByteArray::fromHex("7f000001")), message),
                    QHostAddress::LocalHost, session.Udp().LocalPort());
            else
                serialPanel->Write(message);
        };
        std::vector<quint32> frames;
        int acks = 0;
        QElapsedTimer sinceLastAnswer;
        const auto take = [&](const QByteArray& received) {
            if (quint8(received.at(3)) == PanelFrames::AckCommand) {
                ++acks;
                return;
            }
            frames.push_back(CScriptedPanel::Address(received));
            if (frames.back() < Answered * 128) {
                sendToTool(PanelMessage(0xEA));
                sinceLastAnswer.start();
            }
        };
        if (udp) {
            QVERIFY(udpPanel.bind(QHostAddress::LocalHost, 0));
            connect(&udpPanel, &QUdpSocket::readyRead, this, [&] {
                while (udpPanel.hasPendingDatagrams())
                    take(udpPanel.receiveDatagram().data().mid(PanelFrames::EnvelopeSize));
            });
            QVERIFY(StartUdp(session, udpPanel.localPort()));
        } else {
            serialPanel = std::make_unique<CScriptedPanel>(
                m_pty->Second(), [&](CScriptedPanel&, const QByteArray& received) { take(received); });
            QVERIFY(serialPanel->IsOpen());
        }
        QTimer messages;
        connect(&messages, &QTimer::timeout, this, [&] { sendToTool(PanelMessage(0xE2)); });
        messages.start(50);
        const QStringList shown = Run(session,
                                      BootText(udp ? static_cast<IPanelLink&>(session.Udp()) : session.Serial()));
        const qint64 failedAfterMs = sinceLastAnswer.elapsed();
        messages.stop();
        QCOMPARE(shown, QStringList{Failed});
        QVERIFY2(m_status.startsWith(QStringLiteral("通讯失败!")), qPrintable(m_status));
        QVERIFY(sinceLastAnswer.isValid());
        // Ten silences, with a boot-text frame's time on the serial line before each, add up to less than
        // 4.5 s; a loaded machine may take longer, but a wait the messages re-armed would never end.
        const qint64 lineMs = udp ? 0
                                  : PanelContract::LineMs(PanelContract::FrameBytes
                                                              * qint64(PanelContract::SilencesBeforeGivingUp),
                                                          PanelContract::SilencesBeforeGivingUp);
        const qint64 silencesMs = CPanelWriter::FrameWaitMs
                                  + (CPanelWriter::MaxTimeouts - 1) * CPanelWriter::RepeatWaitMs + lineMs;
        QVERIFY(silencesMs <= 4500);
        QVERIFY2(failedAfterMs <= 2 * silencesMs,
                 qPrintable(QStringLiteral("failed %1 ms after the last answer").arg(failedAfterMs)));
        QCOMPARE(std::count(frames.cbegin(), frames.cend(), quint32(Answered * 128)),
                 PanelContract::SilencesBeforeGivingUp);
        QCOMPARE(frames.back(), quint32(Answered * 128));
        QVERIFY(acks >= 20);
    }

    // An answer delivered after its wait has run out is late, even when the event loop has not run the
    // expired timer yet: the time-out comes first and the frame is repeated.
    void answerDeliveredAfterTheWaitIsLate()
    {
        QUdpSocket panel;
        QVERIFY(panel.bind(QHostAddress::LocalHost, 0));
        CTransferSession session;
        QVERIFY(StartUdp(session, panel.localPort()));
        session.Request(BootText(session.Udp()));
        QVERIFY(QTest::qWaitFor([&] { return panel.hasPendingDatagrams(); }, 5000));
        QThread::msleep(CPanelWriter::FrameWaitMs + 100);
        emit session.Udp().DatagramReceived(UdpMessage(0xEA));
        std::vector<quint32> addresses;
        QVERIFY(QTest::qWaitFor([&] {
            while (panel.hasPendingDatagrams())
                addresses.push_back(CScriptedPanel::Address(panel.receiveDatagram().data().mid(PanelFrames::EnvelopeSize)));
            return addresses.size() >= 3;
        }, 5000));
        QCOMPARE(addresses, (std::vector<quint32>{0, 0, 128}));
        session.Abort();
    }

    // The command line reports the ignored data with the failure.
    void commandLineReportsIgnoredData()
    {
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator.IsReady());
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();
        QUdpSocket noiseSender;
        QVERIFY(noiseSender.bind(QHostAddress::LocalHost, 0));
        QRandomGenerator random(99);
        QTimer noise;
        connect(&noise, &QTimer::timeout, &noiseSender,
                [&] { noiseSender.writeDatagram(Noise(random), QHostAddress::LocalHost, port); });
        noise.start(5);
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                               QStringLiteral("--sport"), QString::number(port), QStringLiteral("--dport"),
                                               QString::number(simulator.UdpPort()), QStringLiteral("--boot")});
        QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(cli.exitCode(), 1);
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("个无效的主机数据")), qPrintable(errors));
        QVERIFY(errors.contains(Failed));
    }
};

QTEST_GUILESS_MAIN(TestPanelAnswers)
#include "test_panel_answers.moc"

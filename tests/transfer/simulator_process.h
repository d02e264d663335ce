/*
 * Starts the panel simulator for a test, learns its ports from what it prints and fetches its
 * memory through a file. Everything printed is gathered in m_output, since QProcess hands out each
 * byte once, and the ports, counts and awaited lines are searched there. A test checks IsReady
 * first, and calls Stop or Snapshot before it reads Memory.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

// tarvex-panel-sim run as its own process, with its counts and memory read back when it stops.
class CSimulatorProcess
{
public:
    explicit CSimulatorProcess(QStringList arguments)
    {
        // A relative name, which the simulator and this process each resolve in their own working
        // folder; the test must not change folder between start and Stop.
        m_memoryPath = QStringLiteral("panel-memory.bin");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(TARVEX_PANEL_SIM), arguments << QStringLiteral("--memory") << m_memoryPath);
        m_ready = m_process.waitForStarted() && QTest::qWaitFor([this] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains("listening") && m_output.contains('\n');
        }, 5000);
        // A port that was not announced stays 0.
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("listening udp (\\d+)")).match(QString::fromUtf8(m_output));
        if (port.hasMatch())
            m_udpPort = port.captured(1).toUShort();
        const QRegularExpressionMatch tcpPort =
            QRegularExpression(QStringLiteral("listening tcp (\\d+)")).match(QString::fromUtf8(m_output));
        if (tcpPort.hasMatch())
            m_tcpPort = tcpPort.captured(1).toUShort();
    }
    ~CSimulatorProcess() { Stop(); }

    bool IsReady() const { return m_ready; }
    quint16 UdpPort() const { return m_udpPort; }
    quint16 TcpPort() const { return m_tcpPort; }

    // Ends the simulator and reads its counts and memory.
    bool Stop()
    {
        // A repeated call, such as the destructor's after a test's own Stop, returns the first
        // result.
        if (m_process.state() == QProcess::NotRunning)
            return m_stopped;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            return false;
        // Collects what was printed up to the exit, so that Count sees the final numbers.
        m_output += m_process.readAllStandardOutput();
        QFile file(m_memoryPath);
        m_stopped = file.open(QIODevice::ReadOnly);
        m_memory = file.readAll();
        return m_stopped;
    }

    // Waits until the running simulator has printed this line, as it prints them.
    bool WaitForLine(const QByteArray& line, int timeoutMs)
    {
        // The line breaks on both sides demand a whole line: "sent 1" does not match "sent 12". A
        // line printed before the call counts too, but the very first line of output has no break
        // before it and cannot match.
        const QByteArray wanted = QByteArray(1, '\n') + line + QByteArray(1, '\n');
        return QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains(wanted);
            },
            timeoutMs);
    }
    // The memory of the simulator while it goes on running.
    bool Snapshot()
    {
        // Counted before the signal, so that the message of an earlier snapshot does not end the
        // wait.
        const qsizetype saved = m_output.count("memory saved\n");
        // The state is checked first because processId() is 0 for a stopped process, and kill with
        // 0 would signal the test's own process group.
        if (m_process.state() != QProcess::Running || ::kill(pid_t(m_process.processId()), SIGUSR1) != 0)
            return false;
        if (!QTest::qWaitFor(
                [&] {
                    m_output += m_process.readAllStandardOutput();
                    return m_output.count("memory saved\n") > saved;
                },
                5000))
            return false;
        QFile file(m_memoryPath);
        m_memory = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return !m_memory.isEmpty();
    }

    int Count(const char* what) const
    {
        // Takes the first match in the output read so far, or gives -1 without one. The text is
        // used as a regular expression, so special characters in it need escaping.
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromLatin1(what) + QStringLiteral(" (\\d+)")).match(QString::fromUtf8(m_output));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    const QByteArray& Memory() const { return m_memory; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_memoryPath;
    QByteArray m_memory;
    quint16 m_udpPort = 0;
    quint16 m_tcpPort = 0;
    bool m_ready = false;
    bool m_stopped = false;
};

/*
 * Replaces the window and the two kinds of panel link, serial and UDP, with objects that a test
 * reads and sets through public fields. Calls are recorded in those fields, and the test plays the
 * other side by filling incoming or by setting refuseOpen and started. Nothing happens by itself:
 * no timer runs, and no port or socket is opened.
 */
#pragma once

#include "transfer/panel_frames.h"
#include "transfer/panel_writer.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

// The window side of a transfer, with a timer the test fires by hand.
class CFakeHost : public IWriterHost
{
public:
    void ArmTimer(int milliseconds) override
    {
        // armed is the interval now pending, or -1 for none, while arms keeps the history:
        // ArmTimer(200) and then CancelTimer leave armed at -1 and arms at {200}.
        armed = milliseconds;
        arms.push_back(milliseconds);
    }
    void CancelTimer() override { armed = -1; }
    void SetStatusText(const QString& text) override { statuses << text; }
    void EnableWriteControls() override { ++enables; }
    void ShowProgress(const TransferProgress& shown) override
    {
        progress = shown;
        sent = shown.sentBytes;
        total = shown.totalBytes;
    }
    void ShowMessage(const QString& text) override { messages << text; }
    void FrameAccepted(int group, quint32 address, const QByteArray& bytes) override
    {
        // Both lists grow together, so the same index in each means the same frame.
        acceptedGroups.push_back(group);
        accepted.emplace_back(address, bytes);
    }
    std::vector<int> acceptedGroups;
    std::vector<std::pair<quint32, QByteArray>> accepted;

    int armed = -1;
    std::vector<int> arms;
    QStringList statuses;
    int enables = 0;
    qint64 sent = 0;
    qint64 total = 0;
    TransferProgress progress;
    QStringList messages;
};

// A serial port whose line the test plays: what the writer wrote, and what the panel has sent.
class CFakeSerial : public IPanelLink
{
public:
    CResult Open(int lineBaudRate) override
    {
        // A refusal comes before any change, so open, openedPort and baud keep their values.
        if (refuseOpen)
            return CResult::Failure(QStringLiteral("串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序"));
        // Opening an open port succeeds but keeps the first port and speed: after Open(9600),
        // Open(19200) leaves baud at 9600.
        if (!open) {
            openedPort = portNumber;
            baud = lineBaudRate;
        }
        open = true;
        return {};
    }
    void Close() override { open = false; }
    Framing MessageFraming() const override { return Framing::Stream; }
    QByteArray Framed(const QByteArray& message) const override { return message; }
    bool Send(const QByteArray& bytes) override
    {
        if (!open || bytes.isEmpty())
            return false;
        written.push_back(bytes);
        return true;
    }
    int Read(char* buffer, int maxCount) override
    {
        // Takes at most maxCount bytes from the front and leaves the rest for the next call: with
        // 10 waiting and room for 4 it returns 4 and keeps 6. A closed port gives 0 and keeps
        // incoming.
        const int count = open ? int(std::min<qsizetype>(incoming.size(), maxCount)) : 0;
        std::copy_n(incoming.constData(), count, buffer);
        incoming.remove(0, count);
        return count;
    }
    int BytesWaiting() const override { return open ? int(incoming.size()) : 0; }
    int LineTimeMs(int count) const override { return PanelFrames::LineTimeMs(count, baud); }
    QString PanelCopyKey() const override { return QStringLiteral("fake-serial"); }

    // The port the test's request names; the session sets it on the real link.
    int portNumber = 1;
    bool refuseOpen = false;
    bool open = false;
    int openedPort = 0;
    int baud = 0;
    std::vector<QByteArray> written;
    QByteArray incoming;
};

// A started or stopped UDP socket with a chosen local address.
class CFakeUdp : public IPanelLink
{
public:
    // The line speed has no meaning here; started alone decides, and Close does not change it.
    CResult Open(int) override { return started ? CResult() : CResult::Failure(QStringLiteral("请先启动UDP")); }
    void Close() override {}
    Framing MessageFraming() const override { return Framing::Datagram; }
    QByteArray Framed(const QByteArray& message) const override { return PanelFrames::UdpForm(Envelope(), message); }
    QByteArray Envelope() const { return PanelFrames::Envelope(localAddress); }
    bool Send(const QByteArray& datagram) override
    {
        sent.push_back(datagram);
        return true;
    }
    int Read(char*, int) override { return 0; }
    int BytesWaiting() const override { return 0; }
    int LineTimeMs(int) const override { return 0; }
    QString PanelCopyKey() const override { return QStringLiteral("fake-udp"); }

    bool started = true;
    QByteArray localAddress = QByteArray::fromHex("7f000001");
    std::vector<QByteArray> sent;
};

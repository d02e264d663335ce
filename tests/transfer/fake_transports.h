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
class CFakeSerial : public ISerialTransport
{
public:
    bool Open(int portNumber, int baudRate) override
    {
        if (refuseOpen)
            return false;
        if (!open) {
            openedPort = portNumber;
            baud = baudRate;
        }
        open = true;
        return true;
    }
    bool Close() override
    {
        open = false;
        return true;
    }
    int Write(const char* bytes, int count) override
    {
        if (!open || count < 1)
            return 0;
        written.emplace_back(bytes, count);
        return count;
    }
    int Read(char* buffer, int maxCount) override
    {
        const int count = open ? int(std::min<qsizetype>(incoming.size(), maxCount)) : 0;
        std::copy_n(incoming.constData(), count, buffer);
        incoming.remove(0, count);
        return count;
    }
    int BytesWaiting() const override { return open ? int(incoming.size()) : 0; }
    int LineTimeMs(int count) const override { return PanelFrames::LineTimeMs(count, baud); }

    bool refuseOpen = false;
    bool open = false;
    int openedPort = 0;
    int baud = 0;
    std::vector<QByteArray> written;
    QByteArray incoming;
};

// A started or stopped UDP socket with a chosen local address.
class CFakeUdp : public IDatagramTransport
{
public:
    bool IsStarted() const override { return started; }
    void Send(const QByteArray& datagram) override { sent.push_back(datagram); }
    QByteArray Envelope() const override { return PanelFrames::Envelope(localAddress); }

    bool started = true;
    QByteArray localAddress = QByteArray::fromHex("7f000001");
    std::vector<QByteArray> sent;
};

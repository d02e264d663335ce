#pragma once

#include "transfer/panel_frames.h"

#include <QByteArray>
#include <QSerialPort>

#include <algorithm>
#include <functional>
#include <vector>

// A panel message as the panel frames it: FF FF, length, code, filler bytes, checksum.
inline QByteArray PanelMessage(quint8 code, int length = 5)
{
    QByteArray message;
    message.append(char(0xFF)).append(char(0xFF)).append(char(length)).append(char(code));
    for (int i = 4; i < length - 1; ++i)
        message.append(char(i * 37));
    message.append(char(PanelFrames::Checksum(message)));
    return message;
}

// The panel's end of a pseudo-terminal pair, played by a test: cuts what the tool writes into its frames
// and acknowledgements and hands each to the test's script, which answers as it likes.
class CScriptedPanel
{
public:
    using Script = std::function<void(CScriptedPanel& panel, const QByteArray& received)>;

    CScriptedPanel(const QString& device, Script script) : m_port(device), m_script(std::move(script))
    {
        m_open = m_port.open(QIODevice::ReadWrite);
        QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { Receive(); });
    }

    bool IsOpen() const { return m_open; }
    void Write(const QByteArray& bytes)
    {
        m_port.write(bytes);
        m_port.flush();
    }

    // Frames and acknowledgements in the order they came.
    const std::vector<QByteArray>& Received() const { return m_received; }
    int Count(quint8 command) const
    {
        int count = 0;
        for (const QByteArray& bytes : m_received)
            count += quint8(bytes.at(3)) == command ? 1 : 0;
        return count;
    }
    static quint32 Address(const QByteArray& frame)
    {
        quint32 address = 0;
        for (int i = 10; i < 14; ++i)
            address = (address << 8) | quint8(frame.at(i));
        return address;
    }

private:
    // The tool's output is always framed, so its length byte cuts it.
    void Receive()
    {
        m_pending += m_port.readAll();
        while (m_pending.size() >= 4 && m_pending.size() >= quint8(m_pending.at(2))) {
            const QByteArray unit = m_pending.left(std::max(4, int(quint8(m_pending.at(2)))));
            m_pending.remove(0, unit.size());
            m_received.push_back(unit);
            m_script(*this, unit);
        }
    }

    QSerialPort m_port;
    Script m_script;
    bool m_open = false;
    QByteArray m_pending;
    std::vector<QByteArray> m_received;
};

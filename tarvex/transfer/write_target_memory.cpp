/*
 * Restores the write dialog's transport and target from the key stored in the write history.
 * RecallTarget tries the TCP, UDP and serial forms in turn, and RecallLastWrite feeds it the
 * newest row.
 */
#include "transfer/write_target_memory.h"

#include "transfer/serial_link.h"
#include "transfer/tcp_link.h"
#include "transfer/udp_link.h"
#include "transfer/write_history.h"

#include <vector>

namespace {

constexpr int SerialPortCount = 9;
const QString TcpKeyPrefix = QStringLiteral("tcp_");

// The number of a port as a key writes it: 1..65535, else 0.
int PortOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

} // namespace

bool WriteTargetMemory::RecallTarget(const QString& copyKey)
{
    if (copyKey.startsWith(TcpKeyPrefix)) {
        const qsizetype split = copyKey.lastIndexOf(u'_');
        const QString host = copyKey.mid(TcpKeyPrefix.size(), split - TcpKeyPrefix.size());
        const int port = PortOf(copyKey.mid(split + 1));
        if (!IsTcpHost(host) || port == 0)
            return false;
        transport = IPanelLink::Kind::Tcp;
        tcpHost = host;
        tcpPort = port;
        return true;
    }
    const qsizetype colon = copyKey.lastIndexOf(u':');
    QHostAddress target;
    if (colon > 0 && ParseIpv4(copyKey.left(colon), target) && PortOf(copyKey.mid(colon + 1)) > 0) {
        transport = IPanelLink::Kind::Udp;
        address = target.toString();
        // The key holds only the panel's port, so sourcePort keeps its value.
        destinationPort = PortOf(copyKey.mid(colon + 1));
        return true;
    }
    // Serial keys aren't parsed but compared with the key CSerialLink builds for each port.
    for (int port = 1; port <= SerialPortCount; ++port) {
        if (CSerialLink::CopyKey(port) == copyKey) {
            transport = IPanelLink::Kind::Serial;
            serialPort = port;
            return true;
        }
    }
    return false;
}

void WriteTargetMemory::RecallLastWrite()
{
    std::vector<WriteHistory::Entry> entries;
    // Append adds at the end, so back() is the newest row. If its key isn't recognised, the
    // current values stay and older rows aren't tried.
    if (WriteHistory::Read(entries) && !entries.empty())
        RecallTarget(entries.back().target);
}

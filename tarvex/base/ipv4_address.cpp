/*
 * Converts addresses between four parts, a signed number, bytes and text, shifting as quint32 so
 * that the sign bit is not carried along.
 */
#include "base/ipv4_address.h"

namespace Ipv4 {

qint32 FromParts(const std::array<int, 4>& parts)
{
    quint32 value = 0;
    for (int part : parts)
        value = (value << 8) | quint32(part & 0xFF);
    return qint32(value);
}

std::array<int, 4> Parts(qint32 address)
{
    const quint32 value = quint32(address);
    return {int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
}

QByteArray Bytes(qint32 address)
{
    QByteArray bytes;
    for (int part : Parts(address))
        bytes.append(char(part));
    return bytes;
}

QString Text(qint32 address)
{
    const auto p = Parts(address);
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

} // namespace Ipv4

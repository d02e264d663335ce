#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// IPv4 addresses in the form the table stores them: a.b.c.d as the signed 32-bit number
// a*2^24 + b*2^16 + c*2^8 + d, so addresses from 128.0.0.0 on are negative.
namespace Ipv4 {

qint32 FromParts(const std::array<int, 4>& parts);
std::array<int, 4> Parts(qint32 address);
// The four parts in typed order, first part first, as the image holds them.
QByteArray Bytes(qint32 address);
// "a.b.c.d".
QString Text(qint32 address);

} // namespace Ipv4

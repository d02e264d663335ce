#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kalvo {

// One log line as stored: "yyyy-MM-dd HH:mm:ss mmm" and the message, every line feed as CR LF.
QByteArray logLine(const QDateTime &at, const QString &message);

} // namespace kalvo

/*
 * Turns a time and a message into the UTF-8 bytes of one log line.
 */
#include "log_line.h"

namespace kalvo {

QByteArray logLine(const QDateTime &at, const QString &message)
{
    const QString stamp = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"));
    // The final feed is added before the replacement, so it and feeds inside the message become CR
    // LF alike.
    QByteArray line = (stamp + message + QLatin1Char('\n')).toUtf8();
    return line.replace("\n", "\r\n");
}

} // namespace kalvo

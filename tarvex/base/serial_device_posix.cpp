/*
 * Turns a one-based port number into a zero-based path: 1 gives /dev/ttyS0.
 */
#include "base/serial_device.h"

QString DefaultSerialDevice(int portNumber)
{
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

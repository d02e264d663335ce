/*
 * Appends the port number unchanged to COM: 3 gives COM3.
 */
#include "base/serial_device.h"

QString DefaultSerialDevice(int portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

#pragma once

#include <QString>

// The device a port number (1..9) names when the settings name none: serial_device_posix.cpp gives
// "/dev/ttyS<n-1>", serial_device_windows.cpp "COMn".
QString DefaultSerialDevice(int portNumber);

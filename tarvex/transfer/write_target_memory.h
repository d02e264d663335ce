#pragma once

#include <QString>

// The write dialog's UDP and TCP targets, remembered by the main window for the run of the program
// (never stored).
struct WriteTargetMemory
{
    QString address = QStringLiteral("10.0.0.20");
    int sourcePort = 4017;
    int destinationPort = 4017;
    // The serial device server: none until one is typed.
    QString tcpHost;
    int tcpPort = 0;
};

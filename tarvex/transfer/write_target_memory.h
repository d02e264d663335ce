#pragma once

#include "transfer/panel_link.h"

#include <QString>

// The write dialog's transport and targets, remembered by the main window for the run of the program
// and recalled at its start from the site's last write, so the dialog reopens where the installer left it.
struct WriteTargetMemory
{
    IPanelLink::Kind transport = IPanelLink::Kind::Serial;
    // The COM number, 1..9.
    int serialPort = 1;
    QString address = QStringLiteral("10.0.0.20");
    int sourcePort = 4017;
    int destinationPort = 4017;
    // The serial device server: none until one is typed.
    QString tcpHost;
    int tcpPort = 0;

    // Takes the transport and target of a write from the key its panel copies are filed under (as the
    // write history names it); false, and nothing changed, for a key that names no target of this program.
    bool RecallTarget(const QString& copyKey);
    // RecallTarget with the target of the last row of the site's write history, when it has one.
    void RecallLastWrite();
};

#pragma once

#include <QByteArray>
#include <QString>

// The program's settings from Tarvex.ini in the working directory; a missing file or key gives the default.
namespace AppSettings {

QString SettingsPath();

// [Database] Password, default "417".
QString DatabasePassword();
// [Panel] GuardCode: the six characters of the write guard code, default "000000".
QByteArray GuardCode();
// [Panel] StrictAnswers: true (the default) to read the panel's messages by their framing, false for the
// loose reading of their first bytes. Only the number 0 turns it off.
bool StrictAnswers();
// [Serial] COMn: the device behind port number n (1..9); "COMn" on Windows, "/dev/ttyS<n-1>" elsewhere.
QString SerialDevice(int portNumber);
// [Network] LocalAddress: the PC's address for the UDP link; empty when not set.
QString LocalAddress();

} // namespace AppSettings

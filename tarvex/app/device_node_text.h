#pragma once

#include <QString>

struct CommunicatorRecord;
struct DeviceRecord;

// The texts of the device tree's nodes, and what a node is, read back from its text: the first
// character tells the root ("s") and a communicator ("c") from a device.
namespace DeviceNodeText {

enum Kind { Root, Communicator, Device };

QString RootText();
// "c通讯机 N" with N = CommID + 1.
QString CommunicatorText(const CommunicatorRecord& communicator);
// "TerID:TerName".
QString DeviceText(const DeviceRecord& device);

Kind KindOf(const QString& text);
// The last character as a digit, minus one; 0 when that is not a position.
int CommunicatorPosition(const QString& text);
// The number before the ":"; -1 when the text does not start with one.
int DeviceNumber(const QString& text);

} // namespace DeviceNodeText

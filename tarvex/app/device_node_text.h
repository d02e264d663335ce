#pragma once

#include <QString>
#include <Qt>

struct CommunicatorRecord;
struct DeviceRecord;

// The texts of the device tree's nodes, and the numbers read back from them. What a node is (the root,
// a communicator or a device) is not part of its text: the node carries it as its data in KindRole.
namespace DeviceNodeText {

enum Kind { Root, Communicator, Device };
constexpr int KindRole = Qt::UserRole;

QString RootText();
// "通讯机 N" with N = CommID + 1.
QString CommunicatorText(const CommunicatorRecord& communicator);
// "TerID:TerName".
QString DeviceText(const DeviceRecord& device);

// The last character as a digit, minus one; 0 when that is not a position.
int CommunicatorPosition(const QString& text);
// The number before the ":"; -1 when the text does not start with one.
int DeviceNumber(const QString& text);

} // namespace DeviceNodeText

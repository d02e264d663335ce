#pragma once

#include <QString>
#include <Qt>

struct CommunicatorRecord;
struct DeviceRecord;

// The texts of the device tree's nodes and the roles of the data they carry. A node's text is only shown:
// what the node is (KindRole) and which record it stands for (CommunicatorRole, DeviceNumberRole) are its
// data, so a name that reads like another node's text never changes which record a node finds.
namespace DeviceNodeText {

enum Kind { Root, Communicator, Device };
constexpr int KindRole = Qt::UserRole;
// The CommID of a communicator node, or of a device node's communicator.
constexpr int CommunicatorRole = Qt::UserRole + 1;
// The TerID of a device node.
constexpr int DeviceNumberRole = Qt::UserRole + 2;

QString RootText();
// "通讯机 N" with N = CommID + 1.
QString CommunicatorText(const CommunicatorRecord& communicator);
// "TerID:TerName".
QString DeviceText(const DeviceRecord& device);

} // namespace DeviceNodeText

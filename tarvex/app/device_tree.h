#pragma once

struct DeviceRecord;

// How the device editors keep the main window's device tree in step with the store. The main window
// installs itself while it exists; without it (tools, tests of the editors alone) nothing is shown.
class IDeviceTree
{
public:
    virtual ~IDeviceTree() = default;
    // A node "TerID:TerName" under the device's communicator: first when position is 0, otherwise right
    // after the node of the device at position - 1; the communicator is expanded and the node selected.
    virtual void InsertDeviceNode(DeviceRecord& device, int position) = 0;
    // The node text becomes "TerID:TerName" with the device's current values.
    virtual void RenameDeviceNode(DeviceRecord& device) = 0;
    // The node goes; the tree selects a neighbour, which runs the selection change.
    virtual void DeleteDeviceNode(DeviceRecord& device) = 0;
};

void SetDeviceTree(IDeviceTree* tree);
IDeviceTree* DeviceTree();

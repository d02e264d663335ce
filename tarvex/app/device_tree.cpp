#include "app/device_tree.h"

namespace {
IDeviceTree* g_tree = nullptr;
}

void SetDeviceTree(IDeviceTree* tree)
{
    g_tree = tree;
}

IDeviceTree* DeviceTree()
{
    return g_tree;
}

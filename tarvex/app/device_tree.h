#pragma once

#include "store/config_store.h"

#include <QHash>
#include <QObject>
#include <QPoint>

#include <array>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The window's device tree: the root, three communicators and their devices, each node carrying the
// identity of its record as data. It follows the store: a device added gets a node "TerID:TerName" under
// its communicator, first when position is 0, otherwise right after the node of the device at
// position - 1, expanded and selected; a changed device's node shows its new text and number; a device
// that goes takes its node with it and the tree selects a neighbour. It is no child object of its widget's
// parent: its owner keeps it, beside the store it reads, so it never outlives that store.
class CDeviceTree : public QObject
{
    Q_OBJECT

public:
    // The tree's widget is made a child of parent.
    CDeviceTree(CConfigStore& store, QWidget* parent);

    QTreeWidget* Widget() const { return m_tree; }
    // Fills the tree from the store, in store order.
    void Build();

    // The node of a communicator (0..2) or of a device; null before the tree is built.
    QTreeWidgetItem* CommunicatorNode(int commId) const;
    QTreeWidgetItem* DeviceNode(const DeviceRecord& device) const;
    // The record a device node stands for, found by the node's data; null for any other node.
    DeviceRecord* DeviceOfNode(const QTreeWidgetItem* node) const;
    DeviceRecord* CurrentDevice() const;

    // Find: only the devices that match text (by number, name or a zone's name) stay shown, with their
    // communicators; an empty text shows every node again. Devices added or changed meanwhile follow it.
    void ShowOnlyMatching(const QString& text);
    // The Menu key and Shift+F10: the menu of the current node, opened on its label.
    void OpenMenuOfCurrent();

signals:
    // The current node changed, or the tree changed under it; device is the current node's record or null.
    void CurrentDeviceChanged(DeviceRecord* device);
    // Before the node of a device that goes is deleted.
    void DeviceNodeRemoving(DeviceRecord* device);
    // A right click on the label of a communicator's or a device's node, which became current.
    void CommunicatorMenuRequested(int commId, const QPoint& globalPosition);
    void DeviceMenuRequested(DeviceRecord* device, const QPoint& globalPosition);

private:
    void OnDeviceAdded(DeviceRecord* device, int position);
    void OnDeviceChanged(DeviceRecord* device);
    void OnDeviceRemoving(DeviceRecord* device);
    void OnContextMenu(const QPoint& position);
    bool IsOnNodeLabel(const QTreeWidgetItem* node, const QPoint& position) const;
    void ApplyFind();

    CConfigStore& m_store;
    QTreeWidget* m_tree = nullptr;
    std::array<QTreeWidgetItem*, CConfigStore::CommunicatorCount> m_communicatorNodes{};
    QHash<const DeviceRecord*, QTreeWidgetItem*> m_deviceNodes;
    QString m_findText;
};

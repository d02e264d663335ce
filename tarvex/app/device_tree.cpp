/*
 * Mirrors the store's communicators and devices in a tree widget and turns clicks and selections
 * into signals that carry records. Build fills the tree; from then on the store's signals add,
 * update or delete single nodes. Two lookups run in opposite directions: m_deviceNodes leads from
 * a record's address to its node, while DeviceOfNode reads the numbers stored on a node and asks
 * the store for the record. ApplyFind runs again after a device is added or changed, so the
 * current filter still holds.
 */
#include "app/device_tree.h"

#include "app/device_node_text.h"
#include "editors/record_find.h"
#include "widgets/lined_tree_widget.h"

namespace {

using namespace DeviceNodeText;

QTreeWidgetItem* NewNode(Kind kind, const QString& text)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, KindRole, kind);
    return node;
}

Kind KindOfNode(const QTreeWidgetItem& node)
{
    return Kind(node.data(0, KindRole).toInt());
}

QTreeWidgetItem* NewCommunicatorNode(const CommunicatorRecord& communicator)
{
    QTreeWidgetItem* node = NewNode(Communicator, CommunicatorText(communicator));
    node->setData(0, CommunicatorRole, communicator.CommID);
    return node;
}

// Text and numbers are written together because DeviceOfNode finds the record by the numbers; if
// only the text changed, a renumbered device would no longer be found through its node.
void ShowDeviceOnNode(QTreeWidgetItem& node, const DeviceRecord& device)
{
    node.setText(0, DeviceText(device));
    node.setData(0, CommunicatorRole, device.CommID());
    node.setData(0, DeviceNumberRole, device.TerID);
}

QTreeWidgetItem* NewDeviceNode(const DeviceRecord& device)
{
    QTreeWidgetItem* node = NewNode(Device, {});
    ShowDeviceOnNode(*node, device);
    return node;
}

QTreeWidget* NewTreeWidget(QWidget* parent)
{
    auto* tree = new CLinedTreeWidget(parent);
    tree->setObjectName(QStringLiteral("deviceTree"));
    tree->setAccessibleName(QStringLiteral("设备树"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setMinimumWidth(220);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays as visible while another control has the focus.
    QPalette colours = tree->palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    tree->setPalette(colours);
    return tree;
}

} // namespace

CDeviceTree::CDeviceTree(CConfigStore& store, QWidget* parent) : m_store(store), m_tree(NewTreeWidget(parent))
{
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { emit CurrentDeviceChanged(DeviceOfNode(current)); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CDeviceTree::OnContextMenu);
    connect(&m_store, &CConfigStore::DeviceAdded, this, &CDeviceTree::OnDeviceAdded);
    connect(&m_store, &CConfigStore::DeviceChanged, this, &CDeviceTree::OnDeviceChanged);
    connect(&m_store, &CConfigStore::DeviceRemoving, this, &CDeviceTree::OnDeviceRemoving);
}

void CDeviceTree::Build()
{
    m_tree->clear();
    // clear() deletes the nodes, so the pointers in the hash must go too; those of the
    // communicators are overwritten in the loop below.
    m_deviceNodes.clear();
    QTreeWidgetItem* root = NewNode(Root, RootText());
    m_tree->addTopLevelItem(root);
    for (int commId = 0; commId < CConfigStore::CommunicatorCount; ++commId) {
        const CommunicatorRecord& communicator = m_store.Communicator(commId);
        QTreeWidgetItem* communicatorNode = NewCommunicatorNode(communicator);
        root->addChild(communicatorNode);
        m_communicatorNodes[commId] = communicatorNode;
        for (const auto& device : communicator.devices) {
            QTreeWidgetItem* deviceNode = NewDeviceNode(*device);
            communicatorNode->addChild(deviceNode);
            m_deviceNodes.insert(device.get(), deviceNode);
        }
    }
    root->setExpanded(true);
}

QTreeWidgetItem* CDeviceTree::CommunicatorNode(int commId) const
{
    return commId >= 0 && commId < CConfigStore::CommunicatorCount ? m_communicatorNodes[commId] : nullptr;
}

QTreeWidgetItem* CDeviceTree::DeviceNode(const DeviceRecord& device) const
{
    return m_deviceNodes.value(&device);
}

DeviceRecord* CDeviceTree::DeviceOfNode(const QTreeWidgetItem* node) const
{
    if (!node || KindOfNode(*node) != Device)
        return nullptr;
    const QVariant communicator = node->data(0, CommunicatorRole);
    const QVariant number = node->data(0, DeviceNumberRole);
    if (!communicator.isValid() || !number.isValid())
        return nullptr;
    return m_store.FindDevice(communicator.toInt(), number.toInt());
}

DeviceRecord* CDeviceTree::CurrentDevice() const
{
    return DeviceOfNode(m_tree->currentItem());
}

void CDeviceTree::OnDeviceAdded(DeviceRecord* added, int position)
{
    DeviceRecord& device = *added;
    QTreeWidgetItem* parent = CommunicatorNode(device.CommID());
    if (!parent)
        return;
    const auto& devices = device.communicator->devices;
    // The new node goes right behind that of the device listed before it: with position 2 that is
    // devices[1], and if its node is child 1 the new one gets index 2. Position 0, or one outside
    // the list, gives index 0.
    int index = 0;
    if (position > 0 && position < int(devices.size()))
        index = parent->indexOfChild(DeviceNode(*devices[position - 1])) + 1;
    QTreeWidgetItem* node = NewDeviceNode(device);
    parent->insertChild(index, node);
    // Registered before setCurrentItem, whose signal may lead listeners to ask DeviceNode for the
    // new device.
    m_deviceNodes.insert(&device, node);
    parent->setExpanded(true);
    m_tree->setCurrentItem(node);
    ApplyFind();
}

void CDeviceTree::OnDeviceChanged(DeviceRecord* device)
{
    if (QTreeWidgetItem* node = DeviceNode(*device))
        ShowDeviceOnNode(*node, *device);
    ApplyFind();
}

void CDeviceTree::OnDeviceRemoving(DeviceRecord* device)
{
    // The entry leaves the hash first, so no later lookup returns the node about to be deleted.
    // DeviceNodeRemoving then goes out while the node is still in the tree, and the last signal
    // reports whichever device is current after the deletion.
    QTreeWidgetItem* node = m_deviceNodes.take(device);
    if (!node)
        return;
    emit DeviceNodeRemoving(device);
    delete node;
    emit CurrentDeviceChanged(CurrentDevice());
}

bool CDeviceTree::IsOnNodeLabel(const QTreeWidgetItem* node, const QPoint& position) const
{
    const QRect row = m_tree->visualItemRect(node);
    constexpr int LabelMargin = 6;
    // The label is taken as the text with 6 pixels on each side: a text 60 pixels wide accepts
    // clicks in the first 72 pixels of the row, and a click further right opens no menu.
    const int labelWidth = m_tree->fontMetrics().horizontalAdvance(node->text(0)) + 2 * LabelMargin;
    return row.contains(position) && position.x() < row.left() + labelWidth;
}

void CDeviceTree::OnContextMenu(const QPoint& position)
{
    QTreeWidgetItem* node = m_tree->itemAt(position);
    if (!node || !IsOnNodeLabel(node, position))
        return;
    m_tree->setCurrentItem(node);
    const QPoint globalPosition = m_tree->viewport()->mapToGlobal(position);
    switch (KindOfNode(*node)) {
    case Root:
        break;
    case Communicator:
        emit CommunicatorMenuRequested(node->data(0, CommunicatorRole).toInt(), globalPosition);
        break;
    case Device:
        emit DeviceMenuRequested(DeviceOfNode(node), globalPosition);
        break;
    }
}

void CDeviceTree::ShowOnlyMatching(const QString& text)
{
    m_findText = text;
    ApplyFind();
}

void CDeviceTree::ApplyFind()
{
    const CRecordFind find(m_findText);
    for (QTreeWidgetItem* communicatorNode : m_communicatorNodes) {
        if (!communicatorNode)
            continue;
        // During a find a communicator stays visible only through a matching device, so one
        // without devices is hidden as well. An empty find shows it again but leaves its expansion
        // as it is.
        bool anyShown = false;
        for (int i = 0; i < communicatorNode->childCount(); ++i) {
            QTreeWidgetItem* node = communicatorNode->child(i);
            const DeviceRecord* device = DeviceOfNode(node);
            const bool shown = find.IsEmpty() || (device && find.MatchesDevice(*device));
            node->setHidden(!shown);
            anyShown = anyShown || shown;
        }
        communicatorNode->setHidden(!find.IsEmpty() && !anyShown);
        if (!find.IsEmpty() && anyShown)
            communicatorNode->setExpanded(true);
    }
}

void CDeviceTree::OpenMenuOfCurrent()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    // The find may have hidden the current node, and a hidden row has no label to open a menu on.
    if (!node || node->isHidden())
        return;
    // Scrolling comes first because visualItemRect is relative to the viewport and itemAt, called
    // in OnContextMenu, has to find the row there. Two pixels in from the left lies inside the
    // label margin, so IsOnNodeLabel accepts the point.
    m_tree->scrollToItem(node);
    const QRect row = m_tree->visualItemRect(node);
    OnContextMenu(QPoint(row.left() + 2, row.center().y()));
}

/*
 * Checks the input of a linkage form, saves it as a new linkage of a zone or as a change of an
 * existing one, and deletes linkages. The inherited Confirm first requires a zone, then calls
 * Check and then Add or Modify, so these two rely on input that has passed. A save changes the
 * store first and takes the change back when the database refuses, while a delete starts with the
 * database. RecordEdit is reached only after success.
 */
#include "editors/link_edit.h"

#include "editors/edit_history.h"
#include "store/config_database.h"
#include "store/config_store.h"

namespace {

constexpr int MaxLinksPerZone = 8;

} // namespace

CLinkEdit::CLinkEdit(CConfigStore& store, EditMode mode, ZoneRecord* zone, LinkRecord* link)
    : CRecordEdit(store, mode), m_zone(zone), m_link(link)
{
}

// Turns the two box positions into a device of the store, or null when either lies outside its
// list. Check refuses a null target, so Apply sets a real one.
DeviceRecord* CLinkEdit::Target(const LinkInput& input) const
{
    if (input.comm < 0 || input.comm >= CConfigStore::CommunicatorCount || input.device < 0)
        return nullptr;
    const auto& devices = m_store.Communicator(input.comm).devices;
    return input.device < int(devices.size()) ? devices[input.device].get() : nullptr;
}

QString CLinkEdit::Check(const LinkInput& input) const
{
    if (input.comm < 0)
        return QStringLiteral("请选择一个通讯机");
    if (!Target(input))
        return QStringLiteral("请选择一个要联动的设备");
    if (input.number < 0)
        return QStringLiteral("请选择一个联动编号");
    if (input.type < 0)
        return QStringLiteral("请选择一个联动类型");
    if (input.outputPos.isEmpty())
        return QStringLiteral("输出点不能为空");
    const int outputPos = NumberOf(input.outputPos);
    if (outputPos < EditLimits::OutputPos.lowest || outputPos > EditLimits::OutputPos.highest)
        return QStringLiteral("输出点的范围为：[1-64]，请重新输入");
    // An empty reset time reads as 0 and passes; 5001 is refused.
    if (NumberOf(input.resetTime) > EditLimits::ResetTime.highest)
        return QStringLiteral("恢复时间范围为[0-5000]，请重新输入");
    // Only an add can collide, because Modify leaves LinkID alone. Position 2 stands for linkage
    // number 3.
    if (m_mode == EditMode::Add && m_zone && CConfigStore::FindLink(*m_zone, input.number + 1))
        return QStringLiteral("该联动编号已经被引用，请重新选择");
    return {};
}

CResult CLinkEdit::Modify(const LinkInput& input)
{
    if (!m_link)
        return CResult().Fail();
    // A copy of the whole record, so that a refused save can put back all the fields Apply writes,
    // the target included.
    const LinkRecord before = *m_link;
    Apply(*m_link, input);
    const CResult saved = CConfigDatabase(m_store).SaveLink(*m_link, true);
    if (!saved) {
        *m_link = before;
        return saved;
    }
    RecordEdit(m_store, SnapshotOf(before), SnapshotOf(*m_link));
    return saved;
}

void CLinkEdit::Apply(LinkRecord& link, const LinkInput& input) const
{
    link.LinkType = input.type;
    link.OutputPos = NumberOf(input.outputPos);
    link.ResetTime = NumberOf(input.resetTime);
    link.target = Target(input);
}

CResult CLinkEdit::Add(const LinkInput& input)
{
    auto link = std::make_unique<LinkRecord>();
    link->LinkID = input.number + 1;
    Apply(*link, input);
    // Taken before link is moved from; moving the pointer leaves the record at its address, so the
    // reference stays good.
    LinkRecord& added = *link;
    const int position = CConfigStore::InsertLink(*m_zone, std::move(link));
    // A linkage the database refused leaves the store again: store and database must agree.
    const CResult saved = CConfigDatabase(m_store).SaveLink(added, false);
    if (!saved) {
        CConfigStore::RemoveLink(&added);
        return saved;
    }
    m_insertedPosition = position;
    RecordEdit(m_store, std::nullopt, SnapshotOf(added));
    return saved;
}

QString CheckLinkRoom(const ZoneRecord* zone)
{
    if (!zone || zone->linkages.size() >= MaxLinksPerZone)
        return QStringLiteral("联动数量已经达到最大值，不能再添加");
    return {};
}

CResult DeleteLink(CConfigStore& store, LinkRecord& link)
{
    // Taken before the delete, because link must not be read once it has been removed.
    LinkSnapshot snapshot = SnapshotOf(link);
    CResult deleted = DeleteRecord(
        [&](CDbConnection& connection) { return CConfigDatabase(store).DeleteLinkRow(link, connection); },
        [&] { CConfigStore::RemoveLink(&link); });
    if (deleted)
        RecordEdit(store, std::move(snapshot), std::nullopt);
    return deleted;
}

/*
 * Adds and deletes display linkages of a source device, keeping its list in the store and its
 * database rows in step. Both operations check their input first and report through CResult. An
 * add enters the linkage in the list and takes it out again if the insert fails, while a delete
 * touches the list only after the row is gone.
 */
#include "editors/display_link_edit.h"

#include "editors/editor_common.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <algorithm>

namespace {

constexpr int MaxDisplayLinks = 8;

bool HasDisplayTarget(const DeviceRecord& source, const DeviceRecord* target)
{
    return std::any_of(source.displayLinks.begin(), source.displayLinks.end(),
                       [target](const DisplayLinkRecord& link) { return link.target == target; });
}

} // namespace

QString CheckDisplayLink(const CConfigStore& store, const DeviceRecord& source, const DisplayLinkInput& input)
{
    // A source with 7 entries may take an eighth; one with 8 is refused before the label is looked
    // up.
    if (source.displayLinks.size() >= MaxDisplayLinks)
        return QStringLiteral("联动显示已经达到最大值");
    const DeviceRecord* target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    if (!target)
        return QStringLiteral("该设备不存在");
    if (HasDisplayTarget(source, target))
        return QStringLiteral("该设备已经添加过");
    return {};
}

CResult AddDisplayLink(CConfigStore& store, DeviceRecord* source, const DisplayLinkInput& input)
{
    // An incomplete choice fails without a text, unlike the checks below.
    if (!source || input.comm < 0 || input.deviceLabel.isEmpty())
        return CResult().Fail();
    const QString problem = CheckDisplayLink(store, *source, input);
    if (!problem.isEmpty())
        return CResult::Failure(problem);
    // Finds the device CheckDisplayLink has just found, as the store has not changed in between.
    DeviceRecord* target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    CConfigStore::AppendDisplayLink(*source, DisplayLinkRecord{target});
    // A linkage the database refused leaves the store again: store and database must agree.
    const CResult inserted = CConfigDatabase(store).InsertDisplayLinkRow(source, target);
    if (!inserted)
        CConfigStore::RemoveDisplayLink(*source, int(source->displayLinks.size()) - 1);
    return inserted;
}

QString CheckDisplayLinkChoice(const DeviceRecord& source, int position)
{
    if (position < 0 || position >= int(source.displayLinks.size()))
        return QStringLiteral("请选择一个设备");
    return {};
}

CResult DeleteDisplayLink(CConfigStore& store, DeviceRecord* source, int position)
{
    if (!source || !CheckDisplayLinkChoice(*source, position).isEmpty())
        return CResult().Fail();
    // The target is read while its entry is still in the list; after a removal, position would
    // name the next entry or none.
    const CResult deleted = CConfigDatabase(store).DeleteDisplayLinkRow(source, source->displayLinks[position].target);
    if (deleted)
        CConfigStore::RemoveDisplayLink(*source, position);
    return deleted;
}

#include "editors/display_link_edit.h"

#include "app/message_sink.h"
#include "editors/editor_common.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <algorithm>

namespace {

constexpr int maxDisplayLinks = 8;

bool HasDisplayTarget(const DeviceRecord& source, const DeviceRecord* target)
{
    return std::any_of(source.displayLinks.begin(), source.displayLinks.end(),
                       [target](const DisplayLinkRecord& link) { return link.target == target; });
}

} // namespace

QString CheckDisplayLink(const CConfigStore& store, const DeviceRecord& source, const DisplayLinkInput& input)
{
    if (source.displayLinks.size() >= maxDisplayLinks)
        return QStringLiteral("联动显示已经达到最大值");
    const DeviceRecord* target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    if (!target)
        return QStringLiteral("该设备不存在");
    if (HasDisplayTarget(source, target))
        return QStringLiteral("该设备已经添加过");
    return {};
}

bool AddDisplayLink(CConfigStore& store, DeviceRecord* source, const DisplayLinkInput& input)
{
    if (!source || input.comm < 0 || input.deviceLabel.isEmpty())
        return false;
    const QString problem = CheckDisplayLink(store, *source, input);
    if (!problem.isEmpty()) {
        ShowWarning(problem);
        return false;
    }
    DeviceRecord* target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    CConfigStore::AppendDisplayLink(*source, DisplayLinkRecord{target});
    // A linkage the database refused leaves the store again: store and database must agree.
    if (CConfigDatabase(store).InsertDisplayLinkRow(source, target))
        return true;
    CConfigStore::RemoveDisplayLink(*source, int(source->displayLinks.size()) - 1);
    return false;
}

bool DeleteDisplayLink(CConfigStore& store, DeviceRecord* source, int position)
{
    if (!source)
        return false;
    if (position < 0 || position >= int(source->displayLinks.size())) {
        ShowWarning(QStringLiteral("请选择一个设备"));
        return false;
    }
    if (!AskQuestion(QStringLiteral("确定要删除吗？")))
        return false;
    if (!CConfigDatabase(store).DeleteDisplayLinkRow(source, source->displayLinks[position].target))
        return false;
    CConfigStore::RemoveDisplayLink(*source, position);
    return true;
}

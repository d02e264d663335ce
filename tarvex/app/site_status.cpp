/*
 * Turns the state of a site into the short texts of the status bar. Nothing is kept between calls:
 * the name, the history and the panel copy are read anew each time, so the caller decides when
 * that cost is paid.
 */
#include "app/site_status.h"

#include "site/site_folder.h"
#include "transfer/panel_changes.h"
#include "transfer/panel_copy.h"

#include <QFileInfo>

#include <vector>

namespace SiteStatus {

namespace {

int UnwrittenItems(const QByteArray& image, const QString& target)
{
    CPanelCopy copy;
    copy.Load(CPanelCopy::PathFor(target));
    // Two captions with three indented lines between them thus count as 2 items, not 5.
    int items = 0;
    // Each item with a difference is one caption line, followed by its indented details.
    for (const QString& line : PanelChanges::Describe(image, copy))
        if (!line.startsWith(u' '))
            ++items;
    return items;
}

} // namespace

QString SiteName(const QString& folder)
{
    Site::Details details;
    // Details that cannot be read and an empty customer both fall back to the folder:
    // "/home/installer/sites/甲" shows as "甲".
    if (Site::ReadDetails(folder, details) && !details.customer.isEmpty())
        return details.customer;
    return QFileInfo(folder).fileName();
}

QString DatabaseText(bool loaded)
{
    return loaded ? QStringLiteral("数据库已加载") : QStringLiteral("数据库未加载");
}

QString LastWriteText(const std::optional<WriteHistory::Entry>& last)
{
    if (!last)
        return QStringLiteral("尚未写入主机");
    return QStringLiteral("最近写入：%1 %2 %3")
        .arg(last->target, last->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), last->result);
}

QString MatchText(const QByteArray& image, const QString& target)
{
    const int items = UnwrittenItems(image, target);
    return items == 0 ? QStringLiteral("与主机一致") : QStringLiteral("%1项未写入").arg(items);
}

std::optional<WriteHistory::Entry> LastWrite()
{
    std::vector<WriteHistory::Entry> entries;
    if (!WriteHistory::Read(entries) || entries.empty())
        return std::nullopt;
    // Rows are stored oldest first, so the last one is the latest write.
    return entries.back();
}

} // namespace SiteStatus

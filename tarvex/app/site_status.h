#pragma once

#include "transfer/write_history.h"

#include <QString>

#include <optional>

class CConfigStore;

// What the status bar tells of the open site: which site it is, whether its database loaded, its last
// write and whether the panel of that write still holds what the installation would send it.
namespace SiteStatus {

// 客户名称 of the site's details, else the name of its folder.
QString SiteName(const QString& folder);
// "数据库已加载" or "数据库未加载".
QString DatabaseText(bool loaded);
// "最近写入：<target> <time> <result>", or "尚未写入主机" for a site without a history row.
QString LastWriteText(const std::optional<WriteHistory::Entry>& last);
// "与主机一致" when the panel copy of the target holds every byte the installation sends, else
// "N项未写入", N counting the write items with a difference. The image is the one a write assembles.
QString MatchText(const QByteArray& image, const QString& target);

// The last row of the site's write history, when it has one.
std::optional<WriteHistory::Entry> LastWrite();

} // namespace SiteStatus

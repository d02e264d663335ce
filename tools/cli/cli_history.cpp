// tarvex-cli history: the site's writes to panels, oldest first, one a line.
#include "cli_command.h"

#include "transfer/write_history.h"

#include <cstdio>

namespace {

void PrintLine(const QStringList& fields)
{
    std::printf("%s\n", fields.join(u'\t').toUtf8().constData());
}

int RunHistory(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return CliUsageFail(QStringLiteral("usage: tarvex-cli [--site DIR] history"));
    std::vector<WriteHistory::Entry> entries;
    // A history that cannot be read ends with exit code 1. One that reads well but has no entries
    // is a success with a message of its own.
    if (!CliPrint(WriteHistory::Read(entries)))
        return 1;
    if (entries.empty()) {
        std::printf("%s\n", QStringLiteral("没有写入记录").toUtf8().constData());
        return 0;
    }
    // These eight captions stand in the same order as the fields of the rows below, so a change to
    // one list needs the same change in the other.
    PrintLine({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("目标"), QStringLiteral("方式"),
               QStringLiteral("项目"), QStringLiteral("帧数"), QStringLiteral("结果"),
               QStringLiteral("忽略的主机数据")});
    for (const WriteHistory::Entry& entry : entries)
        PrintLine({entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.user, entry.target, entry.mode,
                   entry.items, QStringLiteral("%1/%2").arg(entry.sentFrames).arg(entry.totalFrames), entry.result,
                   QString::number(entry.ignored)});
    return 0;
}

// Constructing this static object enters the command in the registry at program start.
const CliRegistrar registrar{CliCommand{
    "history", "history            the site's writes to panels: time, user, target, mode, items, frames, result",
    &RunHistory}};

} // namespace

// tarvex-cli --site DIR new | info: makes a new site at DIR, and tells what a site holds and when it was last
// written to a panel.
#include "cli_command.h"

#include "site/site_folder.h"
#include "store/config_database.h"
#include "transfer/write_history.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Ties an option of "new" to the caption "info" prints and to the member of Site::Details that
// both use. The pointer to member lets RunNew and RunInfo work from one table, so a further detail
// needs just one more row.
struct DetailsOption
{
    const char* option;
    const char16_t* caption;
    QString Site::Details::*field;
};

constexpr DetailsOption DetailsOptions[] = {
    {"--customer", u"客户名称", &Site::Details::customer}, {"--address", u"地址", &Site::Details::address},
    {"--contact", u"联系人", &Site::Details::contact},     {"--phone", u"电话", &Site::Details::phone},
    {"--notes", u"备注", &Site::Details::notes},
};

const char NewUsage[] = "usage: tarvex-cli --site DIR new [--demo] [--customer TEXT] [--address TEXT] [--contact TEXT] "
                        "[--phone TEXT] [--notes TEXT]";

// Compares the whole name, with case. The returned pointer leads into the static table, so it
// stays valid; null means the name is no detail option.
const DetailsOption* FindOption(const QString& name)
{
    for (const DetailsOption& option : DetailsOptions)
        if (name == QLatin1String(option.option))
            return &option;
    return nullptr;
}

int RunNew(const QStringList& arguments)
{
    // This command is registered with false as its last value, so main does not enter the folder
    // first: DIR is still to be made. The check for --site therefore has to be here.
    if (CliSiteFolder().isEmpty())
        return CliUsageFail(QString::fromLatin1(NewUsage));
    Site::Details details;
    Site::Content content = Site::Content::Empty;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--demo") {
            content = Site::Content::Demo;
            continue;
        }
        const DetailsOption* option = FindOption(arguments[i]);
        // An option in last place has no value to take. Otherwise the next argument is the value
        // whatever it looks like: "--notes --demo" stores the text --demo and leaves the content
        // empty. An option given twice keeps its later value.
        if (!option || i + 1 == arguments.size())
            return CliUsageFail(QString::fromLatin1(NewUsage));
        details.*option->field = arguments[++i];
    }
    return CliPrint(Site::Create(CliSiteFolder(), details, content)) ? 0 : 1;
}

void PrintLine(const QString& caption, const QString& value)
{
    std::printf("%s：%s\n", caption.toUtf8().constData(), value.toUtf8().constData());
}

QString DatabaseState()
{
    const QString path = CConfigDatabase::DatabasePath();
    if (!QFileInfo::exists(path))
        return QStringLiteral("没有");
    // The parts are examined once the file is known to exist, which keeps "no database" apart from
    // "damaged, with these parts missing".
    const QStringList missing = CConfigDatabase::MissingParts(path);
    return missing.isEmpty() ? QStringLiteral("完整")
                             : QStringLiteral("已损坏，缺少：") + missing.join(QStringLiteral("、"));
}

QString LastWrite()
{
    std::vector<WriteHistory::Entry> entries;
    const CResult read = WriteHistory::Read(entries);
    // A history that cannot be read gives its messages as the value of the line; the exit code of
    // "info" does not change for it.
    if (!read)
        return read.Texts().join(u' ');
    if (entries.empty())
        return QStringLiteral("没有");
    const WriteHistory::Entry& last = entries.back();
    return QStringList{last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), last.target, last.result}.join(u' ');
}

int RunInfo(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return CliUsageFail(QStringLiteral("usage: tarvex-cli [--site DIR] info"));
    Site::Details details;
    // A failed read does not end the command: the folder, database and last write are still
    // printed, and the failure shows in the exit code.
    const bool read = CliPrint(Site::ReadDetails(QDir::currentPath(), details));
    PrintLine(QStringLiteral("工程文件夹"), QDir::toNativeSeparators(QDir::currentPath()));
    for (const DetailsOption& option : DetailsOptions)
        PrintLine(QString::fromUtf16(option.caption),
                  QString(details.*option.field).replace(u'\n', QStringLiteral(" / ")));
    PrintLine(QStringLiteral("配置数据库"), DatabaseState());
    PrintLine(QStringLiteral("最近写入"), LastWrite());
    return read ? 0 : 1;
}

const CliRegistrar newRegistrar{CliCommand{
    "new",
    "--site DIR new [--demo] [--customer TEXT] [--address TEXT] [--contact TEXT] [--phone TEXT] [--notes TEXT]\n"
    "                   make a new site in DIR: an empty installation, or the sample one",
    &RunNew, false}};
const CliRegistrar infoRegistrar{CliCommand{
    "info",
    "info               the site's folder, its details from site.ini, the state of its database and its last write",
    &RunInfo}};

} // namespace

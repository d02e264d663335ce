// pack and unpack: a site folder to and from one .tvx package file.
#include "cli_command.h"

#include "site/site_package.h"

#include <QDir>

namespace {

// The site is the folder --site entered (pack FILE.tvx) or the one named (pack DIR FILE.tvx).
int RunPack(const QStringList& arguments)
{
    const bool siteEntered = !CliSiteFolder().isEmpty();
    if (arguments.size() != (siteEntered ? 1 : 2))
        return CliUsageFail(
            QStringLiteral("usage: tarvex-cli --site DIR pack FILE.tvx, or tarvex-cli pack DIR FILE.tvx"));
    const QString site = siteEntered ? QDir::currentPath() : CliCallerPath(arguments.at(0));
    return CliPrint(SitePackage::Pack(site, CliCallerPath(arguments.last()))) ? 0 : 1;
}

int RunUnpack(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return CliUsageFail(QStringLiteral("usage: tarvex-cli unpack FILE.tvx NEW-SITE-FOLDER"));
    return CliPrint(SitePackage::Unpack(CliCallerPath(arguments.at(0)), CliCallerPath(arguments.at(1)))) ? 0 : 1;
}

const CliRegistrar pack{CliCommand{
    "pack", "pack [DIR] FILE.tvx  pack the site (--site DIR, or the folder DIR) into one package file", &RunPack}};
const CliRegistrar unpack{CliCommand{
    "unpack", "unpack FILE.tvx DIR  unpack a package into the new site folder DIR (never over one)", &RunUnpack}};

} // namespace

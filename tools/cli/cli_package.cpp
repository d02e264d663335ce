// pack and unpack: a site folder to and from one .tvx package file.
#include "cli_command.h"

#include "site/site_package.h"

namespace {

int RunPack(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return CliUsageFail(QStringLiteral("usage: tarvex-cli pack SITE-FOLDER FILE.tvx"));
    return CliPrint(SitePackage::Pack(arguments.at(0), arguments.at(1))) ? 0 : 1;
}

int RunUnpack(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return CliUsageFail(QStringLiteral("usage: tarvex-cli unpack FILE.tvx NEW-SITE-FOLDER"));
    return CliPrint(SitePackage::Unpack(arguments.at(0), arguments.at(1))) ? 0 : 1;
}

const CliRegistrar pack{
    CliCommand{"pack", "pack DIR FILE.tvx  pack the site folder DIR into one package file", &RunPack}};
const CliRegistrar unpack{CliCommand{
    "unpack", "unpack FILE.tvx DIR  unpack a package into the new site folder DIR (never over one)", &RunUnpack}};

} // namespace

// tarvex-cli init-db [--demo]: makes the working database, the default data and the image where missing, and
// upgrades a database of an older version.
#include "cli_command.h"

#include "image/config_image.h"
#include "site/site_folder.h"
#include "store/config_database.h"

#include <cstdio>

namespace {

void Report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// The made flag that Site::PrepareDatabase fills in picks the line to report. When it comes back
// false the demo choice has no part in the text, so --demo on an existing database does not claim
// the sample installation.
bool PrepareDatabase(const QString& path, bool demo)
{
    bool made = false;
    const CResult prepared = Site::PrepareDatabase(path, demo ? Site::Content::Demo : Site::Content::Empty, made);
    if (!CliPrint(prepared))
        return false;
    if (!made)
        Report(CConfigDatabase::DisplayPath(path) + QStringLiteral(": exists, left as it is"));
    else
        Report(CConfigDatabase::DisplayPath(path)
               + (demo ? QStringLiteral(": made, with the sample installation") : QStringLiteral(": made, empty")));
    return true;
}

// The first start then finds an image to open.
bool PrepareImage()
{
    const QString path = CConfigImage().Path();
    bool made = false;
    if (!CliPrint(Site::PrepareImage(path, made)))
        return false;
    Report(path + (made ? QStringLiteral(": made, every byte 0xFF") : QStringLiteral(": exists, left as it is")));
    return true;
}

int RunInitDb(const QStringList& arguments)
{
    const bool demo = arguments.contains(QStringLiteral("--demo"));
    // The limit is one argument with --demo and none without it: "--demo --demo" has size 2
    // against 1 and gets the usage text, as does a lone unknown word with size 1 against 0.
    if (arguments.size() > (demo ? 1 : 0))
        return CliFail(QStringLiteral("usage: tarvex-cli init-db [--demo]"));
    // The chain stops at the first failure, so a working database that fails leaves the default
    // data and the image untried. Nothing made by an earlier step is taken back.
    const bool prepared = PrepareDatabase(CConfigDatabase::DatabasePath(), demo)
                          && PrepareDatabase(CConfigDatabase::DefaultDataPath(), demo) && PrepareImage();
    return prepared ? 0 : 1;
}

const CliRegistrar registrar{CliCommand{
    "init-db", "init-db [--demo]   make DB/VeVovoro.rev, DB/Default.mdb and PanelCfgV30.pel where missing", &RunInitDb}};

} // namespace

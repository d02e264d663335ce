// tarvex-cli export FILE / import FILE [--replace]: devices, zones and linkages to and from sheets.
#include "cli_command.h"

#include "exchange/installation_sheets.h"
#include "store/config_database.h"
#include "store/config_store.h"

namespace {

int RunExport(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return CliUsageFail(QStringLiteral("usage: tarvex-cli export FILE.xls|FILE.xlsx|FILE.csv"));
    CConfigStore store;
    // Returning on a failed load keeps Export from writing a sheet out of a store that is not
    // fully loaded.
    if (!CliPrint(CConfigDatabase(store).LoadAll()))
        return 1;
    return CliPrint(InstallationSheets::Export(store, CliCallerPath(arguments.first()))) ? 0 : 1;
}

int RunImport(const QStringList& arguments)
{
    QStringList files = arguments;
    // The switch may stand before or after the file name. It has to leave the list before the size
    // check, or "import a.csv --replace" would count as two files.
    const bool replace = files.removeAll(QStringLiteral("--replace")) > 0;
    if (files.size() != 1)
        return CliUsageFail(QStringLiteral("usage: tarvex-cli import FILE.xls|FILE.xlsx|FILE.csv [--replace]"));
    // Unlike RunExport, this does not call LoadAll: Import is handed a newly constructed store
    // along with the replace choice.
    CConfigStore store;
    return CliPrint(InstallationSheets::Import(store, CliCallerPath(files.first()), replace)) ? 0 : 1;
}

const CliRegistrar exportRegistrar{CliCommand{
    "export", "export FILE        write devices, zones and linkages to FILE.xls, FILE.xlsx or FILE_<table>.csv",
    &RunExport}};
const CliRegistrar importRegistrar{
    CliCommand{"import",
               "import FILE [--replace]  add (or with --replace: after a copy to DB/backup/, put in place of all) the "
               "devices, zones and linkages of FILE",
               &RunImport}};

} // namespace

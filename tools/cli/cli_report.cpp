// tarvex-cli report FILE.pdf [--show-passwords]: the programming report of the installation as a PDF.
#include "cli_command.h"

#include "report/programming_report.h"
#include "store/config_database.h"
#include "store/config_store.h"

namespace {

int RunReport(const QStringList& arguments)
{
    QStringList files = arguments;
    ProgrammingReport::Options options;
    // removeAll takes the switch out wherever it stands and its count sets the option. What
    // remains must be one name ending in .pdf in any letter case, so a second leftover argument
    // leads to the usage text.
    options.showPasswords = files.removeAll(QStringLiteral("--show-passwords")) > 0;
    if (files.size() != 1 || !files.first().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return CliUsageFail(QStringLiteral("usage: tarvex-cli report FILE.pdf [--show-passwords]"));
    CConfigStore store;
    // A failed load ends the command here, before WritePdf is called with a partly filled store.
    if (!CliPrint(CConfigDatabase(store).LoadAll()))
        return 1;
    return CliPrint(ProgrammingReport::WritePdf(store, CliCallerPath(files.first()), options)) ? 0 : 1;
}

const CliRegistrar registrar{CliCommand{
    "report", "report FILE.pdf [--show-passwords]  the programming report (passwords as ****** unless shown)",
    &RunReport}};

} // namespace

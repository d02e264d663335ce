#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <vector>

class CDbConnection;

// The configuration database's layout: the nine tables with their columns, the indexes of the per-device
// and per-zone lookups, and the table of the password hash.
namespace ConfigSchema {

// One table and its column definitions ("CommID INTEGER", or a numbered run "OpPsw1 TEXT,...,OpPsw8 TEXT"),
// in the order the inserts name them.
struct Table
{
    QString name;
    QStringList columns;
};

// One step of the layout's history: the statements that turn a database of the version before into one
// of version, run on its connection inside the upgrade's transaction; false when one failed.
struct UpgradeStep
{
    int version;
    std::function<bool(CDbConnection&)> run;
};

// The version of a database made before versions were kept: the layout it has is the first one.
inline constexpr int FirstVersion = 1;

// The steps from the first layout to the one this program makes, in the order of their versions.
const std::vector<UpgradeStep>& UpgradeSteps();

// The version the last of the steps leads to (FirstVersion without steps): the program's own.
int VersionAfter(const std::vector<UpgradeStep>& steps);

// The nine tables of the configuration.
const std::vector<Table>& Tables();

// The statements that make a new, empty configuration database of the program's own version.
QStringList CreateStatements();

// What the open database lacks of the nine tables: "tb_Zone" for a missing table, "tb_Ter.TerPsw" for a
// missing column; empty when the layout is complete.
QStringList MissingParts(const QSqlDatabase& db);

} // namespace ConfigSchema

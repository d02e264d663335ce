#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <vector>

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

// The nine tables of the configuration.
const std::vector<Table>& Tables();

// The statements that make a new, empty configuration database.
QStringList CreateStatements();

// What the open database lacks of the nine tables: "tb_Zone" for a missing table, "tb_Ter.TerPsw" for a
// missing column; empty when the layout is complete.
QStringList MissingParts(const QSqlDatabase& db);

} // namespace ConfigSchema

#pragma once

#include <QStringList>

// The statements that make a new, empty configuration database: the nine tables with their columns, the
// indexes of the per-device and per-zone lookups, and the table of the password hash.
namespace ConfigSchema {

QStringList CreateStatements();

} // namespace ConfigSchema

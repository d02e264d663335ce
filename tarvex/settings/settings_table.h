#pragma once

#include "base/result.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

class CConfigImage;
class CDbConnection;
class QSqlQuery;

// One statement with the values of its placeholders, in their order.
struct SqlStatement
{
    QString text;
    QVariantList values;

    bool operator==(const SqlStatement&) const = default;
};

// "?,?,...,?" with count placeholders.
QString Placeholders(int count);

enum class TableWrite { Written, NotConnected, Failed };

// Runs the statements of one save in one transaction over a new connection: either all of them take
// effect or none does. What failed goes into result, which then fails.
TableWrite WriteTable(const QList<SqlStatement>& statements, CResult& result);

// Opens a connection, runs the select and calls readRow with the query on its first row; fails (nothing
// read) when the connection or the query failed (with the warning) or there was no row (without one).
CResult ReadFirstRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow);
// The same for every row, in the order the query returns them.
CResult ReadEveryRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow);

// Opens the image, runs the region writes and closes it; succeeds only when the image opened, every
// write succeeded and the content was stored. The image's messages come with it.
CResult WriteImageBatch(CConfigImage& image, const std::function<bool(CConfigImage&)>& writes);

// Ends a save: "保存成功" follows the save's messages only when the save (the table and the image) has
// succeeded.
CResult ReportSave(CResult save);
// The save of a settings page (the dialog has asked): the statements in one transaction, then the image
// regions whatever the table did, and "保存成功" only when both were written.
CResult SaveTableAndImage(const QList<SqlStatement>& statements, const std::function<CResult()>& writeImage);

// The value of a digits edit: the decimal number at its start, 0 when it is empty.
int EditNumber(const QString& text);
// The column name stem followed by n ("OpPsw" and 3 give "OpPsw3").
QString NumberedColumn(const char* stem, int n);
// A check box as the table and the image store it.
int FlagValue(bool on);
// A list position as stored; a stored value outside 0..count-1 chooses no item (-1).
int ListPosition(int stored, int count);

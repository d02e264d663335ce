/*
 * Runs the database and image work of the settings pages and gathers success and messages into a
 * CResult. Each table read or write uses a new connection, and each image batch opens and closes
 * the image around its callback. A page's save commits the table before it touches the image, so a
 * failed image write does not undo the new row.
 */
#include "settings/settings_table.h"

#include "base/ini_file.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

bool RunAll(CDbConnection& connection, const QList<SqlStatement>& statements)
{
    // Stopping at the first failure hands false to RunInTransaction, so later statements do not
    // run.
    for (const SqlStatement& statement : statements) {
        if (!CConfigDatabase::Execute(connection, statement.text, statement.values))
            return false;
    }
    return true;
}

bool ReadRows(CDbConnection& connection, const QString& select, bool firstOnly,
              const std::function<void(const QSqlQuery&)>& readRow)
{
    if (!CConfigDatabase::Connect(connection))
        return false;
    QSqlQuery query(connection.Database());
    if (CConfigDatabase::OpenQuery(connection, query, select) != CConfigDatabase::QueryRows)
        return false;
    // The query already stands on its first row here; calling next() before readRow would skip it.
    do {
        readRow(query);
    } while (!firstOnly && query.next());
    return true;
}

CResult ReadRows(const QString& select, bool firstOnly, const std::function<void(const QSqlQuery&)>& readRow)
{
    CDbConnection connection;
    const bool read = ReadRows(connection, select, firstOnly, readRow);
    // Messages are taken whether or not the read worked, so a failure keeps its warning.
    CResult result = connection.TakeMessages();
    return read ? result : result.Fail();
}

} // namespace

QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

TableWrite WriteTable(const QList<SqlStatement>& statements, CResult& result)
{
    CDbConnection connection;
    // This value survives only when Connect fails, which lets callers tell that case from a failed
    // statement.
    TableWrite outcome = TableWrite::NotConnected;
    if (CConfigDatabase::Connect(connection))
        outcome = CConfigDatabase::RunInTransaction(connection, [&] { return RunAll(connection, statements); })
                      ? TableWrite::Written
                      : TableWrite::Failed;
    result.Add(connection.TakeMessages());
    if (outcome != TableWrite::Written)
        result.Fail();
    return outcome;
}

CResult ReadFirstRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow)
{
    return ReadRows(select, true, readRow);
}

CResult ReadEveryRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow)
{
    return ReadRows(select, false, readRow);
}

CResult WriteImageBatch(CConfigImage& image, const std::function<bool(CConfigImage&)>& writes)
{
    bool written = image.OpenForWrite();
    if (written) {
        written = writes(image);
        // Close() stands on the left so that it runs even after a failed write; the other way
        // round, && would skip it.
        written = image.Close() && written;
    }
    CResult result = image.TakeMessages();
    return written ? result : result.Fail();
}

CResult ReportSave(CResult save)
{
    if (save)
        save.Inform(QStringLiteral("保存成功"));
    return save;
}

CResult SaveTableAndImage(const QList<SqlStatement>& statements, const std::function<CResult()>& writeImage)
{
    CResult save;
    // The returned outcome is not needed, since a failure has already marked save as failed. That
    // mark also keeps ReportSave from announcing success when only the image was written.
    WriteTable(statements, save);
    return ReportSave(save.Add(writeImage()));
}

int EditNumber(const QString& text)
{
    return LeadingNumber(text);
}

int ListPosition(int stored, int count)
{
    // With 6 items, 5 stays 5, while 6 and -3 both become -1.
    return stored >= 0 && stored < count ? stored : -1;
}

QString NumberedColumn(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

int FlagValue(bool on)
{
    return on ? 1 : 0;
}

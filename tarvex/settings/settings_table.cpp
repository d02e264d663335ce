#include "settings/settings_table.h"

#include "app/ini_file.h"
#include "app/message_sink.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

bool RunAll(CDbConnection& connection, const QList<SqlStatement>& statements)
{
    for (const SqlStatement& statement : statements) {
        if (!CConfigDatabase::Execute(connection, statement.text, statement.values))
            return false;
    }
    return true;
}

bool ReadRows(const QString& select, bool firstOnly, const std::function<void(const QSqlQuery&)>& readRow)
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return false;
    QSqlQuery query(connection.Database());
    if (CConfigDatabase::OpenQuery(query, select) != CConfigDatabase::QueryRows)
        return false;
    do {
        readRow(query);
    } while (!firstOnly && query.next());
    return true;
}

} // namespace

QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

TableWrite WriteTable(const QList<SqlStatement>& statements)
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return TableWrite::NotConnected;
    const bool written = CConfigDatabase::RunInTransaction(connection, [&] { return RunAll(connection, statements); });
    return written ? TableWrite::Written : TableWrite::Failed;
}

bool ReadFirstRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow)
{
    return ReadRows(select, true, readRow);
}

bool ReadEveryRow(const QString& select, const std::function<void(const QSqlQuery&)>& readRow)
{
    return ReadRows(select, false, readRow);
}

bool WriteImageBatch(CConfigImage& image, const std::function<bool(CConfigImage&)>& writes)
{
    if (!image.OpenForWrite())
        return false;
    const bool written = writes(image);
    const bool stored = image.Close();
    return written && stored;
}

bool ReportSave(bool tableWritten, bool imageWritten)
{
    const bool saved = tableWritten && imageWritten;
    if (saved)
        ShowWarning(QStringLiteral("保存成功"));
    return saved;
}

int EditNumber(const QString& text)
{
    return LeadingNumber(text);
}

int ListPosition(int stored, int count)
{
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

#pragma once

#include "base/result.h"
#include "store/config_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

class CConfigStore;
struct DeviceRecord;
struct ZoneRecord;
struct LinkRecord;
struct BuzzerLinkRecord;

// One named database connection, closed and removed when it goes away. What fails on it is noted on it,
// in order, for the operation that used it to hand on in its result.
class CDbConnection
{
public:
    CDbConnection();
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    QSqlDatabase Database() const;
    bool IsOpen() const;
    void Close();

    // Runs every statement of a change in one transaction: Begin, the statements, then Commit;
    // a failed statement's caller calls Rollback.
    bool Begin();
    bool Commit();
    void Rollback();

    void Note(const QString& warning);
    void Inform(const QString& information);
    // The warnings noted so far, in order; the connection starts afresh. Whether the operation failed is
    // for the operation to say.
    CResult TakeMessages();

private:
    QString m_name;
    CResult m_messages;
};

// The configuration database: connections, queries and the row statements that keep its tables in
// step with the store, and the load of the store at start-up.
class CConfigDatabase
{
public:
    // The working database and the default data, relative to the working directory.
    static QString DatabasePath();
    static QString DefaultDataPath();
    // A path as the user sees it, in the platform's separators (".\DB\VeVovoro.rev" on Windows).
    static QString DisplayPath(const QString& path);

    // Opens the database at path with the password of the settings; on failure the connection is
    // closed and notes "连接数据库失败" followed by the path.
    static bool Connect(CDbConnection& connection, const QString& path = DatabasePath());

    enum QueryResult { QueryRows = 0, QueryEmpty = 1, QueryFailed = 2 };
    // Runs a SELECT in query (made on the connection); on failure the connection notes "打开数据库表失败"
    // followed by the statement.
    static QueryResult OpenQuery(CDbConnection& connection, QSqlQuery& query, const QString& statement,
                                 const QVariantList& values = {});

    // Column values of the current row by name; NULL and missing columns read as 0 or empty text.
    static int ColumnInt(const QSqlQuery& query, const QString& column);
    static QString ColumnText(const QSqlQuery& query, const QString& column);

    // Runs one insert, update or delete with bound values; a failure is noted on the connection with its
    // statement and the engine's words, and returned.
    static bool Execute(CDbConnection& connection, const QString& statement, const QVariantList& values = {});

    // Runs statements between BEGIN and COMMIT; a failed BEGIN or COMMIT is noted as "数据库操作失败" with the
    // step and the engine's words. False (everything rolled back) when any step failed.
    static bool RunInTransaction(CDbConnection& connection, const std::function<bool()>& statements);

    explicit CConfigDatabase(CConfigStore& store);

    // Fills the store from the database. A failed connection or a database that lacks a table or column
    // (one warning) leaves the store empty and marked as not loaded; rows holding numbers that are no
    // 32-bit integers are left out, with one warning naming them. Succeeds unless the store was not loaded.
    CResult LoadAll();

    // Each runs on its own connection and in one transaction: with replace the old row goes first.
    // Fails (with the warning) when the connection or a statement failed; the table is then unchanged.
    CResult SaveDevice(const DeviceRecord& device, bool replace);
    CResult SaveZone(const ZoneRecord& zone, bool replace);
    CResult SaveLink(const LinkRecord& link, bool replace);

    // The cascades run on the caller's connection, in one transaction; false leaves every row in place
    // (the connection has noted why).
    bool DeleteDeviceRows(const DeviceRecord& device, CDbConnection& connection);
    bool DeleteZoneRows(const ZoneRecord& zone, CDbConnection& connection);
    bool DeleteLinkRow(const LinkRecord& link, CDbConnection& connection);

    // Own connection each; nothing (and success) when a device is missing.
    CResult InsertDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target);
    CResult DeleteDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target);
    CResult InsertBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link);
    CResult DeleteBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link);

    // A new database with all nine tables, its indexes and the password hash, and the rows fill writes on
    // its connection, all in one transaction. The file appears only complete; false (and no file) when it
    // exists already or cannot be made (with the warnings of the statements that failed).
    static CResult CreateEmpty(const QString& path, const std::function<bool(CDbConnection&)>& fill = {});
    // What the database file at path lacks of the configuration's tables and columns (everything when it
    // is no database); empty for a complete one. Needs no password.
    static QStringList MissingParts(const QString& path);

    // Brings the database at path to the version the last of steps leads to: after a copy of the file in
    // backup/ beside it (named by its old version and the time), each step above the file's version runs in
    // a transaction of its own. A database without a version has the first layout. One newer than the
    // program is refused with its version named, and so is one whose copy could not be made: both are left
    // as they are. A failed step is rolled back, and the file keeps the version of the step before it.
    static CResult Upgrade(const QString& path,
                           const std::vector<ConfigSchema::UpgradeStep>& steps = ConfigSchema::UpgradeSteps());

    // Writes the rows of every device of the store, with its zones, linkages, buzzer and display linkages,
    // on the caller's connection (inside the caller's transaction).
    bool InsertAllRows(CDbConnection& connection);

    // Single rows on the caller's connection (inside the caller's transaction), for putting back what a
    // delete took: a device's rows bring its zones, linkages, buzzer and display linkages with them.
    static bool InsertDeviceRow(CDbConnection& connection, const DeviceRecord& device);
    static bool InsertZoneRow(CDbConnection& connection, const ZoneRecord& zone);
    static bool InsertLinkRow(CDbConnection& connection, const LinkRecord& link);
    static bool InsertBuzzerRow(CDbConnection& connection, const DeviceRecord& source, const BuzzerLinkRecord& link);
    static bool InsertDisplayRow(CDbConnection& connection, const DeviceRecord& source, const DeviceRecord& target);
    static bool InsertDeviceRows(CDbConnection& connection, const DeviceRecord& device);

private:
    class CLoadQueries;
    CResult FillStore();
    void LoadDevices(CLoadQueries& queries);
    void LoadZones(CLoadQueries& queries, DeviceRecord& device);
    void LoadLinks(CLoadQueries& queries, ZoneRecord& zone);
    void LoadBuzzerLinks(CLoadQueries& queries, DeviceRecord& device);
    static bool UpgradeOn(CDbConnection& connection, const QString& path,
                          const std::vector<ConfigSchema::UpgradeStep>& steps);
    static CResult RunOnOwnConnection(const std::function<bool(CDbConnection&)>& statements);
    bool DeleteZoneStatements(const ZoneRecord& zone, CDbConnection& connection);
    bool DeleteDeviceStatements(const DeviceRecord& device, CDbConnection& connection);

    CConfigStore& m_store;
};

#pragma once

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

// One named database connection, closed and removed when it goes away.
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

private:
    QString m_name;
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
    // closed and "连接数据库失败" followed by the path is shown.
    static bool Connect(CDbConnection& connection, const QString& path = DatabasePath());

    enum QueryResult { QueryRows = 0, QueryEmpty = 1, QueryFailed = 2 };
    // Runs a SELECT on the connection; on failure "打开数据库表失败" followed by the statement is shown.
    static QueryResult OpenQuery(QSqlQuery& query, const QString& statement, const QVariantList& values = {});

    // Column values of the current row by name; NULL and missing columns read as 0 or empty text.
    static int ColumnInt(const QSqlQuery& query, const QString& column);
    static QString ColumnText(const QSqlQuery& query, const QString& column);

    // Runs one insert, update or delete with bound values; a failure is shown with its statement and the
    // engine's words and returned.
    static bool Execute(CDbConnection& connection, const QString& statement, const QVariantList& values = {});

    explicit CConfigDatabase(CConfigStore& store);

    // Fills the store from the database; a failed connection leaves it empty. True unless the connection
    // failed.
    bool LoadAll();

    // Each runs on its own connection and in one transaction: with replace the old row goes first.
    // False (after a message) when the connection or a statement failed; the table is then unchanged.
    bool SaveDevice(const DeviceRecord& device, bool replace);
    bool SaveZone(const ZoneRecord& zone, bool replace);
    bool SaveLink(const LinkRecord& link, bool replace);

    // The cascades run on the caller's connection, in one transaction; false leaves every row in place.
    bool DeleteDeviceRows(const DeviceRecord& device, CDbConnection& connection);
    bool DeleteZoneRows(const ZoneRecord& zone, CDbConnection& connection);
    bool DeleteLinkRow(const LinkRecord& link, CDbConnection& connection);

    // Own connection each; nothing (and true) when a device is missing.
    bool InsertDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target);
    bool DeleteDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target);
    bool InsertBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link);
    bool DeleteBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link);

    // A new empty database with all nine tables, its indexes and the password hash; false when the file
    // exists already or cannot be made.
    static bool CreateEmpty(const QString& path);

private:
    class CLoadQueries;
    void LoadDevices(CLoadQueries& queries);
    void LoadZones(CLoadQueries& queries, DeviceRecord& device);
    void LoadLinks(CLoadQueries& queries, ZoneRecord& zone);
    void LoadBuzzerLinks(CLoadQueries& queries, DeviceRecord& device);
    static bool RunInTransaction(CDbConnection& connection, const std::function<bool()>& statements);
    static bool RunOnOwnConnection(const std::function<bool(CDbConnection&)>& statements);
    bool DeleteZoneStatements(const ZoneRecord& zone, CDbConnection& connection);
    bool DeleteDeviceStatements(const DeviceRecord& device, CDbConnection& connection);

    CConfigStore& m_store;
};

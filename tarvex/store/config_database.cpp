#include "store/config_database.h"

#include "app/app_settings.h"
#include "app/message_sink.h"
#include "store/config_schema.h"
#include "store/config_store.h"
#include "store/password_hash.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

#include <optional>

namespace {

QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tarvex-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The statement as the user reads it: each placeholder shows its value.
QString StatementText(const QString& statement, const QVariantList& values)
{
    QString text;
    int next = 0;
    for (const QChar c : statement) {
        if (c == u'?' && next < values.size()) {
            const QVariant& v = values[next++];
            text += v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\'' : v.toString();
        } else {
            text += c;
        }
    }
    return text;
}

bool BindAndExec(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

bool HasValidPassword(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT Salt, Hash, Iterations FROM tb_DbAuth")) || !query.next())
        return false;
    const QByteArray salt = QByteArray::fromHex(query.value(0).toString().toLatin1());
    const QByteArray hash = query.value(1).toString().toLatin1();
    const int iterations = query.value(2).toInt();
    if (salt.isEmpty() || iterations <= 0)
        return false;
    return PasswordHash::Derive(AppSettings::DatabasePassword(), salt, iterations) == hash;
}

QVariantList DeviceKey(const DeviceRecord& device)
{
    return {device.CommID(), device.TerID};
}

QVariantList ZoneKey(const ZoneRecord& zone)
{
    return DeviceKey(*zone.device) << zone.ZoneID;
}

QVariantList LinkKey(const LinkRecord& link)
{
    return ZoneKey(*link.zone) << link.LinkID;
}

const QString DeleteTer = QStringLiteral("DELETE FROM tb_Ter WHERE CommID=? AND TerID=?");
const QString DeleteZone = QStringLiteral("DELETE FROM tb_Zone WHERE CommID=? AND TerID=? AND ZoneID=?");
const QString DeleteLink = QStringLiteral("DELETE FROM tb_Link WHERE CommID=? AND TerID=? AND ZoneID=? AND LinkID=?");

} // namespace

CDbConnection::CDbConnection() : m_name(NewConnectionName())
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

CDbConnection::~CDbConnection()
{
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase CDbConnection::Database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool CDbConnection::IsOpen() const
{
    return Database().isOpen();
}

void CDbConnection::Close()
{
    QSqlDatabase db = Database();
    if (db.isOpen())
        db.close();
}

bool CDbConnection::Begin()
{
    return Database().transaction();
}

bool CDbConnection::Commit()
{
    return Database().commit();
}

void CDbConnection::Rollback()
{
    Database().rollback();
}

QString CConfigDatabase::DatabasePath()
{
    return QStringLiteral("./DB/VeVovoro.rev");
}

QString CConfigDatabase::DefaultDataPath()
{
    return QStringLiteral("./DB/Default.mdb");
}

QString CConfigDatabase::DisplayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool CConfigDatabase::Connect(CDbConnection& connection, const QString& path)
{
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    // The file must exist: SQLite would otherwise make an empty one.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    const bool opened = QFileInfo(path).isFile() && db.open() && HasValidPassword(db);
    if (!opened) {
        connection.Close();
        ShowWarning(QStringLiteral("连接数据库失败") + DisplayPath(path));
    }
    return opened;
}

CConfigDatabase::QueryResult CConfigDatabase::OpenQuery(QSqlQuery& query, const QString& statement,
                                                        const QVariantList& values)
{
    query.setForwardOnly(true);
    if (!BindAndExec(query, statement, values)) {
        ShowWarning(QStringLiteral("打开数据库表失败") + StatementText(statement, values));
        return QueryFailed;
    }
    return query.next() ? QueryRows : QueryEmpty;
}

int CConfigDatabase::ColumnInt(const QSqlQuery& query, const QString& column)
{
    return query.value(column).toInt();
}

QString CConfigDatabase::ColumnText(const QSqlQuery& query, const QString& column)
{
    return query.value(column).toString();
}

bool CConfigDatabase::Execute(CDbConnection& connection, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(connection.Database());
    if (BindAndExec(query, statement, values))
        return true;
    ShowWarning(QStringLiteral("数据库操作失败") + StatementText(statement, values) + u'\n' +
                query.lastError().text());
    return false;
}

CConfigDatabase::CConfigDatabase(CConfigStore& store) : m_store(store) {}

namespace {

// Column positions of a result, found by name; a missing column reads as 0 or empty text.
class CColumns
{
public:
    CColumns(const QSqlQuery& query, std::initializer_list<const char*> names)
    {
        const QSqlRecord record = query.record();
        for (const char* name : names)
            m_index.push_back(record.indexOf(QLatin1String(name)));
    }
    int Int(const QSqlQuery& query, int column) const
    {
        return m_index[column] < 0 ? 0 : query.value(m_index[column]).toInt();
    }
    QString Text(const QSqlQuery& query, int column) const
    {
        return m_index[column] < 0 ? QString() : query.value(m_index[column]).toString();
    }

private:
    std::vector<int> m_index;
};

} // namespace

// The load runs the same few statements thousands of times: each is prepared once and its columns are
// looked up once, by name, when its first rows arrive.
class CConfigDatabase::CLoadQueries
{
public:
    explicit CLoadQueries(const QSqlDatabase& db) : devices(db), zones(db), links(db), buzzers(db)
    {
        for (QSqlQuery* q : {&devices, &zones, &links, &buzzers})
            q->setForwardOnly(true);
        zones.prepare(ZonesOfDevice);
        links.prepare(LinksOfZone);
        buzzers.prepare(BuzzersOfDevice);
    }

    static QueryResult Run(QSqlQuery& query, const QString& statement, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec()) {
            ShowWarning(QStringLiteral("打开数据库表失败") + StatementText(statement, values));
            return QueryFailed;
        }
        return query.next() ? QueryRows : QueryEmpty;
    }

    static inline const QString ZonesOfDevice = QStringLiteral("SELECT * FROM tb_Zone WHERE CommID=? AND TerID=?");
    static inline const QString LinksOfZone =
        QStringLiteral("SELECT * FROM tb_Link WHERE CommID=? AND TerID=? AND ZoneID=?");
    static inline const QString BuzzersOfDevice = QStringLiteral("SELECT * FROM tb_LinkFeng WHERE CommID=? AND TerID=?");

    QSqlQuery devices, zones, links, buzzers;
    std::optional<CColumns> zoneColumns, linkColumns, buzzerColumns;
};

bool CConfigDatabase::LoadAll()
{
    CDbConnection connection;
    if (!Connect(connection))
        return false;
    // One read transaction: SQLite then takes its file lock once, not for each of the thousands of queries.
    connection.Begin();
    {
        CLoadQueries queries(connection.Database());
        LoadDevices(queries);
        for (int commId = 0; commId < CConfigStore::CommunicatorCount; ++commId) {
            for (const auto& device : m_store.Communicator(commId).devices) {
                LoadZones(queries, *device);
                LoadBuzzerLinks(queries, *device);
            }
        }
    }
    connection.Rollback();
    return true;
}


void CConfigDatabase::LoadDevices(CLoadQueries& queries)
{
    QSqlQuery& query = queries.devices;
    if (OpenQuery(query, QStringLiteral("SELECT * FROM tb_Ter")) != QueryRows)
        return;
    const CColumns col(query, {"CommID", "TerID", "TerName", "TerType", "OutputNum", "CheckTime", "TerPsw"});
    do {
        const int commId = col.Int(query, 0);
        if (commId < 0 || commId >= CConfigStore::CommunicatorCount)
            continue;
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = col.Int(query, 1);
        device->TerName = col.Text(query, 2);
        device->TerType = col.Int(query, 3);
        device->OutputNum = col.Int(query, 4);
        device->CheckTime = col.Int(query, 5);
        device->TerPsw = col.Text(query, 6);
        m_store.InsertDevice(commId, std::move(device));
    } while (query.next());
}

void CConfigDatabase::LoadZones(CLoadQueries& queries, DeviceRecord& device)
{
    QSqlQuery& query = queries.zones;
    if (CLoadQueries::Run(query, CLoadQueries::ZonesOfDevice, DeviceKey(device)) != QueryRows)
        return;
    if (!queries.zoneColumns)
        queries.zoneColumns.emplace(query, std::initializer_list<const char*>{"ZoneID", "ZoneName", "ZoneType", "Sound"});
    const CColumns& col = *queries.zoneColumns;
    do {
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = col.Int(query, 0);
        zone->ZoneName = col.Text(query, 1);
        zone->ZoneType = col.Int(query, 2);
        zone->Sound = col.Int(query, 3);
        CConfigStore::InsertZone(device, std::move(zone));
    } while (query.next());
    for (const auto& zone : device.zones)
        LoadLinks(queries, *zone);
}

void CConfigDatabase::LoadLinks(CLoadQueries& queries, ZoneRecord& zone)
{
    QSqlQuery& query = queries.links;
    if (CLoadQueries::Run(query, CLoadQueries::LinksOfZone, ZoneKey(zone)) != QueryRows)
        return;
    if (!queries.linkColumns)
        queries.linkColumns.emplace(query, std::initializer_list<const char*>{"LinkCommID", "LinkTerID", "LinkID",
                                                                              "LinkType", "OutputPos", "ResetTime"});
    const CColumns& col = *queries.linkColumns;
    do {
        const int linkCommId = col.Int(query, 0);
        if (linkCommId < 0 || linkCommId >= CConfigStore::CommunicatorCount)
            continue;
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = col.Int(query, 2);
        link->LinkType = col.Int(query, 3);
        link->OutputPos = col.Int(query, 4);
        link->ResetTime = col.Int(query, 5);
        link->target = m_store.FindDevice(linkCommId, col.Int(query, 1));
        CConfigStore::InsertLink(zone, std::move(link));
    } while (query.next());
}

void CConfigDatabase::LoadBuzzerLinks(CLoadQueries& queries, DeviceRecord& device)
{
    QSqlQuery& query = queries.buzzers;
    if (CLoadQueries::Run(query, CLoadQueries::BuzzersOfDevice, DeviceKey(device)) != QueryRows)
        return;
    if (!queries.buzzerColumns)
        queries.buzzerColumns.emplace(query, std::initializer_list<const char*>{"FCommID", "FTerID", "ResetTime",
                                                                                "CanShow"});
    const CColumns& col = *queries.buzzerColumns;
    do {
        DeviceRecord* target = m_store.FindDevice(col.Int(query, 0), col.Int(query, 1));
        if (!target)
            continue;
        auto link = std::make_unique<BuzzerLinkRecord>();
        link->target = target;
        link->ResetTime = col.Int(query, 2);
        link->CanShow = col.Int(query, 3);
        CConfigStore::AppendBuzzerLink(device, std::move(link));
    } while (query.next());
}

bool CConfigDatabase::RunInTransaction(CDbConnection& connection, const std::function<bool()>& statements)
{
    if (!connection.Begin()) {
        ShowWarning(QStringLiteral("数据库操作失败") + connection.Database().lastError().text());
        return false;
    }
    if (statements() && connection.Commit())
        return true;
    connection.Rollback();
    return false;
}

bool CConfigDatabase::RunOnOwnConnection(const std::function<bool(CDbConnection&)>& statements)
{
    CDbConnection connection;
    if (!Connect(connection))
        return false;
    return RunInTransaction(connection, [&] { return statements(connection); });
}

bool CConfigDatabase::SaveDevice(const DeviceRecord& device, bool replace)
{
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteTer, DeviceKey(device))) &&
               Execute(c,
                       QStringLiteral("INSERT INTO tb_Ter(CommID,TerID,TerName,TerType,OutputNum,CheckTime,TerPsw) "
                                      "VALUES(?,?,?,?,?,?,?)"),
                       {device.CommID(), device.TerID, device.TerName, device.TerType, device.OutputNum,
                        device.CheckTime, device.TerPsw});
    });
}

bool CConfigDatabase::SaveZone(const ZoneRecord& zone, bool replace)
{
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteZone, ZoneKey(zone))) &&
               Execute(c,
                       QStringLiteral("INSERT INTO tb_Zone(CommID,TerID,ZoneID,Sound,ZoneName,ZoneType) "
                                      "VALUES(?,?,?,?,?,?)"),
                       ZoneKey(zone) << zone.Sound << zone.ZoneName << zone.ZoneType);
    });
}

bool CConfigDatabase::SaveLink(const LinkRecord& link, bool replace)
{
    if (!link.target)
        return false;
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteLink, LinkKey(link))) &&
               Execute(c,
                       QStringLiteral("INSERT INTO tb_Link(CommID,TerID,ZoneID,LinkID,LinkCommID,LinkTerID,"
                                      "LinkType,OutputPos,ResetTime) VALUES(?,?,?,?,?,?,?,?,?)"),
                       LinkKey(link) << link.target->CommID() << link.target->TerID << link.LinkType
                                     << link.OutputPos << link.ResetTime);
    });
}

bool CConfigDatabase::DeleteZoneStatements(const ZoneRecord& zone, CDbConnection& connection)
{
    for (auto it = zone.linkages.rbegin(); it != zone.linkages.rend(); ++it)
        if (!Execute(connection, DeleteLink, LinkKey(**it)))
            return false;
    return Execute(connection, DeleteZone, ZoneKey(zone));
}

bool CConfigDatabase::DeleteDeviceStatements(const DeviceRecord& device, CDbConnection& connection)
{
    const QVariantList key = DeviceKey(device);
    const QString statements[] = {
        QStringLiteral("DELETE FROM tb_Link WHERE LinkCommID=? AND LinkTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkShow WHERE ShowCommID=? AND ShowTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkShow WHERE CommID=? AND TerID=?"),
        QStringLiteral("DELETE FROM tb_LinkFeng WHERE FCommID=? AND FTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkFeng WHERE CommID=? AND TerID=?"),
    };
    for (const QString& statement : statements)
        if (!Execute(connection, statement, key))
            return false;
    for (auto it = device.zones.rbegin(); it != device.zones.rend(); ++it)
        if (!DeleteZoneStatements(**it, connection))
            return false;
    return Execute(connection, DeleteTer, key);
}

bool CConfigDatabase::DeleteDeviceRows(const DeviceRecord& device, CDbConnection& connection)
{
    return RunInTransaction(connection, [&] { return DeleteDeviceStatements(device, connection); });
}

bool CConfigDatabase::DeleteZoneRows(const ZoneRecord& zone, CDbConnection& connection)
{
    return RunInTransaction(connection, [&] { return DeleteZoneStatements(zone, connection); });
}

bool CConfigDatabase::DeleteLinkRow(const LinkRecord& link, CDbConnection& connection)
{
    return Execute(connection, DeleteLink, LinkKey(link));
}

bool CConfigDatabase::InsertDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target)
{
    if (!source || !target)
        return true;
    return RunOnOwnConnection([&](CDbConnection& c) {
        return Execute(c, QStringLiteral("INSERT INTO tb_LinkShow(CommID,TerID,ShowCommID,ShowTerID) VALUES(?,?,?,?)"),
                       DeviceKey(*source) + DeviceKey(*target));
    });
}

bool CConfigDatabase::DeleteDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target)
{
    if (!source || !target)
        return true;
    return RunOnOwnConnection([&](CDbConnection& c) {
        return Execute(c,
                       QStringLiteral("DELETE FROM tb_LinkShow WHERE CommID=? AND TerID=? AND ShowCommID=? AND "
                                      "ShowTerID=?"),
                       DeviceKey(*source) + DeviceKey(*target));
    });
}

bool CConfigDatabase::InsertBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link)
{
    if (!source || !link || !link->target)
        return true;
    return RunOnOwnConnection([&](CDbConnection& c) {
        return Execute(c,
                       QStringLiteral("INSERT INTO tb_LinkFeng(CommID,TerID,FCommID,FTerID,ResetTime,CanShow) "
                                      "VALUES(?,?,?,?,?,?)"),
                       DeviceKey(*source) + DeviceKey(*link->target) << link->ResetTime << link->CanShow);
    });
}

bool CConfigDatabase::DeleteBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link)
{
    if (!source || !link || !link->target)
        return true;
    return RunOnOwnConnection([&](CDbConnection& c) {
        return Execute(c,
                       QStringLiteral("DELETE FROM tb_LinkFeng WHERE CommID=? AND TerID=? AND FCommID=? AND FTerID=?"),
                       DeviceKey(*source) + DeviceKey(*link->target));
    });
}

bool CConfigDatabase::CreateEmpty(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool created = false;
    {
        CDbConnection connection;
        QSqlDatabase db = connection.Database();
        db.setDatabaseName(path);
        if (db.open()) {
            const QByteArray salt = PasswordHash::NewSalt();
            const int iterations = PasswordHash::DefaultIterations;
            created = Execute(connection, QStringLiteral("PRAGMA journal_mode=DELETE")) &&
                      RunInTransaction(connection, [&] {
                          for (const QString& statement : ConfigSchema::CreateStatements())
                              if (!Execute(connection, statement))
                                  return false;
                          return Execute(connection,
                                         QStringLiteral("INSERT INTO tb_DbAuth(Salt,Hash,Iterations) VALUES(?,?,?)"),
                                         {QString::fromLatin1(salt.toHex()),
                                          QString::fromLatin1(PasswordHash::Derive(AppSettings::DatabasePassword(),
                                                                                   salt, iterations)),
                                          iterations});
                      });
        }
    }
    if (!created)
        QFile::remove(path);
    return created;
}

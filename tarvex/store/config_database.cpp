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

bool CConfigDatabase::LoadAll()
{
    CDbConnection connection;
    if (!Connect(connection))
        return false;
    QSqlQuery query(connection.Database());
    LoadDevices(query);
    for (int commId = 0; commId < CConfigStore::CommunicatorCount; ++commId) {
        for (const auto& device : m_store.Communicator(commId).devices) {
            LoadZones(query, *device);
            LoadBuzzerLinks(query, *device);
        }
    }
    return true;
}

void CConfigDatabase::LoadDevices(QSqlQuery& query)
{
    if (OpenQuery(query, QStringLiteral("SELECT * FROM tb_Ter")) != QueryRows)
        return;
    do {
        const int commId = ColumnInt(query, QStringLiteral("CommID"));
        if (commId < 0 || commId >= CConfigStore::CommunicatorCount)
            continue;
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = ColumnInt(query, QStringLiteral("TerID"));
        device->TerName = ColumnText(query, QStringLiteral("TerName"));
        device->TerType = ColumnInt(query, QStringLiteral("TerType"));
        device->OutputNum = ColumnInt(query, QStringLiteral("OutputNum"));
        device->CheckTime = ColumnInt(query, QStringLiteral("CheckTime"));
        device->TerPsw = ColumnText(query, QStringLiteral("TerPsw"));
        m_store.InsertDevice(commId, std::move(device));
    } while (query.next());
}

void CConfigDatabase::LoadZones(QSqlQuery& query, DeviceRecord& device)
{
    if (OpenQuery(query, QStringLiteral("SELECT * FROM tb_Zone WHERE CommID=? AND TerID=?"), DeviceKey(device)) !=
        QueryRows)
        return;
    do {
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = ColumnInt(query, QStringLiteral("ZoneID"));
        zone->ZoneName = ColumnText(query, QStringLiteral("ZoneName"));
        zone->ZoneType = ColumnInt(query, QStringLiteral("ZoneType"));
        zone->Sound = ColumnInt(query, QStringLiteral("Sound"));
        CConfigStore::InsertZone(device, std::move(zone));
    } while (query.next());
    for (const auto& zone : device.zones)
        LoadLinks(query, *zone);
}

void CConfigDatabase::LoadLinks(QSqlQuery& query, ZoneRecord& zone)
{
    if (OpenQuery(query, QStringLiteral("SELECT * FROM tb_Link WHERE CommID=? AND TerID=? AND ZoneID=?"),
                  ZoneKey(zone)) != QueryRows)
        return;
    do {
        const int linkCommId = ColumnInt(query, QStringLiteral("LinkCommID"));
        if (linkCommId < 0 || linkCommId >= CConfigStore::CommunicatorCount)
            continue;
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = ColumnInt(query, QStringLiteral("LinkID"));
        link->LinkType = ColumnInt(query, QStringLiteral("LinkType"));
        link->OutputPos = ColumnInt(query, QStringLiteral("OutputPos"));
        link->ResetTime = ColumnInt(query, QStringLiteral("ResetTime"));
        link->target = m_store.FindDevice(linkCommId, ColumnInt(query, QStringLiteral("LinkTerID")));
        CConfigStore::InsertLink(zone, std::move(link));
    } while (query.next());
}

void CConfigDatabase::LoadBuzzerLinks(QSqlQuery& query, DeviceRecord& device)
{
    if (OpenQuery(query, QStringLiteral("SELECT * FROM tb_LinkFeng WHERE CommID=? AND TerID=?"),
                  DeviceKey(device)) != QueryRows)
        return;
    do {
        DeviceRecord* target = m_store.FindDevice(ColumnInt(query, QStringLiteral("FCommID")),
                                                  ColumnInt(query, QStringLiteral("FTerID")));
        if (!target)
            continue;
        auto link = std::make_unique<BuzzerLinkRecord>();
        link->target = target;
        link->ResetTime = ColumnInt(query, QStringLiteral("ResetTime"));
        link->CanShow = ColumnInt(query, QStringLiteral("CanShow"));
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

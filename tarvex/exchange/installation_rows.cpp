/*
 * Writes devices, zones and linkages as table rows through four statements prepared once in the
 * constructor. Each insert method only lines up its record's fields with the placeholders and
 * leaves binding, running and reporting to Run. A false return means the database refused
 * something, and the caller must then give up its transaction.
 */
#include "exchange/installation_rows.h"

#include "store/config_database.h"
#include "store/config_store.h"

#include <QSqlError>

CInstallationRows::CInstallationRows(CDbConnection& connection)
    : m_connection(connection), m_device(connection.Database()), m_zone(connection.Database()),
      m_link(connection.Database()), m_buzzer(connection.Database())
{
    // The column order here is the contract with the Insert methods: values are bound by position,
    // so a column moved in one place must move in the other.
    m_device.prepare(QStringLiteral(
        "INSERT INTO tb_Ter(CommID,TerID,TerName,TerType,OutputNum,CheckTime,TerPsw) VALUES(?,?,?,?,?,?,?)"));
    m_zone.prepare(
        QStringLiteral("INSERT INTO tb_Zone(CommID,TerID,ZoneID,Sound,ZoneName,ZoneType) VALUES(?,?,?,?,?,?)"));
    m_link.prepare(QStringLiteral("INSERT INTO tb_Link(CommID,TerID,ZoneID,LinkID,LinkCommID,LinkTerID,LinkType,"
                                  "OutputPos,ResetTime) VALUES(?,?,?,?,?,?,?,?,?)"));
    m_buzzer.prepare(
        QStringLiteral("INSERT INTO tb_LinkFeng(CommID,TerID,FCommID,FTerID,ResetTime,CanShow) VALUES(?,?,?,?,?,?)"));
}

bool CInstallationRows::Run(QSqlQuery& query, const QVariantList& values)
{
    // Every placeholder is bound anew, so nothing of the previous row is left in the statement.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (query.exec())
        return true;
    // The statement without its values: a password must not reach the message.
    m_connection.Note(QStringLiteral("数据库操作失败") + query.lastQuery() + u'\n' + query.lastError().text());
    return false;
}

bool CInstallationRows::DeleteAll()
{
    // Dependents go before what they refer to: linkages, then zones, then devices. The first
    // failure ends the loop.
    for (const char* table : {"tb_LinkShow", "tb_LinkFeng", "tb_Link", "tb_Zone", "tb_Ter"})
        if (!CConfigDatabase::Execute(m_connection, QStringLiteral("DELETE FROM ") + QLatin1String(table)))
            return false;
    return true;
}

bool CInstallationRows::InsertDevice(const DeviceRecord& device)
{
    return Run(m_device, {device.CommID(), device.TerID, device.TerName, device.TerType, device.OutputNum,
                          device.CheckTime, device.TerPsw});
}

bool CInstallationRows::InsertZone(const ZoneRecord& zone)
{
    return Run(m_zone,
               {zone.device->CommID(), zone.device->TerID, zone.ZoneID, zone.Sound, zone.ZoneName, zone.ZoneType});
}

bool CInstallationRows::InsertLink(const LinkRecord& link)
{
    // Success, so that the import carries on with the next linkage.
    if (!link.target)
        return true;
    const DeviceRecord& owner = *link.zone->device;
    return Run(m_link, {owner.CommID(), owner.TerID, link.zone->ZoneID, link.LinkID, link.target->CommID(),
                        link.target->TerID, link.LinkType, link.OutputPos, link.ResetTime});
}

bool CInstallationRows::InsertBuzzer(const DeviceRecord& source, const BuzzerLinkRecord& link)
{
    return Run(m_buzzer, {source.CommID(), source.TerID, link.target->CommID(), link.target->TerID, link.ResetTime,
                          link.CanShow});
}

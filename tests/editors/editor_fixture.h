#pragma once

#include "store/config_database.h"
#include "store/config_store.h"

#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <vector>

// Records what the store tells a view of its devices, as the main window's tree hears it; watches the
// store for its lifetime.
class CFakeDeviceTree
{
public:
    explicit CFakeDeviceTree(CConfigStore& store) : m_store(store)
    {
        QObject::connect(&store, &CConfigStore::DeviceAdded, &m_listening,
                         [this](DeviceRecord* device, int position) { inserted.push_back({device, position}); });
        QObject::connect(&store, &CConfigStore::DeviceChanged, &m_listening,
                         [this](DeviceRecord* device) { renamed.push_back({device, device->TerName}); });
        QObject::connect(&store, &CConfigStore::DeviceRemoving, &m_listening, [this](DeviceRecord* device) {
            deleted.push_back(device);
            deletedWhileInStore.push_back(m_store.FindDevice(device->CommID(), device->TerID) == device);
        });
    }

    std::vector<std::pair<DeviceRecord*, int>> inserted;
    std::vector<std::pair<DeviceRecord*, QString>> renamed;
    std::vector<DeviceRecord*> deleted;
    // The node must go while its device still exists, so the tree can still read it.
    std::vector<bool> deletedWhileInStore;

private:
    CConfigStore& m_store;
    // Its end ends the listening.
    QObject m_listening;
};

// A working folder with an empty configuration database, a recording message sink and a store.
struct CEditorFixture
{
    CEditorFixture() { CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")); }

    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
};

// Runs raw statements on the working database, as another tool would.
inline bool Sql(const QString& statement)
{
    CDbConnection connection;
    return CConfigDatabase::Connect(connection) && CConfigDatabase::Execute(connection, statement);
}

// The number of rows of a table of the working database that match a condition; -1 on failure.
inline int Rows(const QString& table, const QString& where = QStringLiteral("1=1"))
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return -1;
    QSqlQuery query(connection.Database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// What a device needs for the device editor to accept it unchanged.
inline StoreBuilder::DeviceFields EditableDevice(int type = 1, const QString& name = QStringLiteral("dev"))
{
    return {.name = name, .type = type, .password = QStringLiteral("123"), .outputs = 8};
}

// Everything the editors can change in the store, as text.
inline QString StoreText(const CConfigStore& store)
{
    QStringList lines;
    store.ForEachDevice([&lines](const DeviceRecord& d) {
        lines << QStringLiteral("device %1.%2 %3 %4 %5 %6 %7")
                     .arg(d.CommID())
                     .arg(d.TerID)
                     .arg(d.TerName, d.TerPsw)
                     .arg(d.TerType)
                     .arg(d.OutputNum)
                     .arg(d.CheckTime);
        for (const auto& z : d.zones) {
            lines << QStringLiteral(" zone %1 %2 %3 %4").arg(z->ZoneID).arg(z->ZoneName).arg(z->ZoneType).arg(z->Sound);
            for (const auto& l : z->linkages)
                lines << QStringLiteral("  link %1 -> %2 %3 %4 %5")
                             .arg(l->LinkID)
                             .arg(l->target ? DeviceIndex(*l->target) : -1)
                             .arg(l->LinkType)
                             .arg(l->OutputPos)
                             .arg(l->ResetTime);
        }
        for (const auto& b : d.buzzerLinks)
            lines
                << QStringLiteral(" buzzer -> %1 %2 %3").arg(DeviceIndex(*b->target)).arg(b->ResetTime).arg(b->CanShow);
        for (const DisplayLinkRecord& s : d.displayLinks)
            lines << QStringLiteral(" display -> %1").arg(DeviceIndex(*s.target));
    });
    return lines.join(u'\n');
}

// Every row of the editors' tables, as text.
inline QString DatabaseText()
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return QStringLiteral("no connection");
    QStringList lines;
    for (const char* table : {"tb_Ter", "tb_Zone", "tb_Link", "tb_LinkFeng", "tb_LinkShow"}) {
        QSqlQuery query(connection.Database());
        query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1,2,3,4").arg(QLatin1String(table)));
        while (query.next()) {
            QStringList values{QLatin1String(table)};
            for (int c = 0; c < query.record().count(); ++c)
                values << query.value(c).toString();
            lines << values.join(u' ');
        }
    }
    return lines.join(u'\n');
}

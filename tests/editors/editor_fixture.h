#pragma once

#include "store/config_database.h"
#include "store/config_store.h"

#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QSqlQuery>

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

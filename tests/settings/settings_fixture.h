#pragma once

#include "image/config_image.h"
#include "image/memory_map.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "recording_sink.h"
#include "work_folder.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>
#include <QtTest>

// A program folder with an empty database with all tables, a fresh image of 0xFF bytes, an empty store
// and a recording message sink that answers every question with OK.
class CSettingsFolder
{
public:
    CSettingsFolder()
    {
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        image.EnsureExists();
        image.TakeMessages();
        sink.Clear();
    }

    // The bytes of the image file at a panel address.
    QByteArray ImageBytes(quint32 address, int length) const
    {
        QFile file(image.Path());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(address))
            return {};
        return file.read(length);
    }

    // The bytes of element [i][j] of a region; a region of one row takes its single index as i or j.
    QByteArray Element(const QString& region, int i, int j = 0) const
    {
        MemoryRegion r;
        if (!CMemoryMap::Find(region, r))
            return {};
        const quint32 element = r.count1 == 1 ? quint32(i + j) : quint32(i) * r.count2 + quint32(j);
        return ImageBytes(r.address + element * r.size, r.size);
    }

    // Runs raw statements on the database, as another tool would fill it.
    static void Sql(const QStringList& statements)
    {
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        for (const QString& s : statements)
            QVERIFY2(CConfigDatabase::Execute(connection, s), qPrintable(s));
    }

    // Every row of a table, columns by name, NULL kept as a null variant.
    static QList<QVariantMap> Rows(const QString& table, const QString& order = {})
    {
        QList<QVariantMap> rows;
        CDbConnection connection;
        if (!CConfigDatabase::Connect(connection))
            return rows;
        QSqlQuery query(connection.Database());
        query.exec(QStringLiteral("SELECT * FROM ") + table + (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int c = 0; c < record.count(); ++c)
                row.insert(record.fieldName(c), query.value(c));
            rows << row;
        }
        return rows;
    }

    // Makes the database unreachable, so a save cannot connect.
    static void RemoveDatabase() { QVERIFY(QFile::remove(QStringLiteral("DB/VeVovoro.rev"))); }

    CWorkFolder folder;
    CRecordingSink sink;
    CConfigImage image;
    CConfigStore store;
};

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

/*
 * Builds a temporary database at full size for benchmarks and checks that it really got its rows.
 * The constructor moves the process into the temporary folder, creates the database there and
 * fills it through AddDevice in one transaction. Holds then counts the rows over a new connection,
 * so it has to run while a fixture object is alive.
 */
#pragma once

#include "store/config_database.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <utility>

// A working folder with a full-capacity database: 384 devices, 3072 zones, 24576 zone linkages and 3072
// buzzer linkages.
class FullDatabaseFolder
{
public:
    FullDatabaseFolder()
    {
        // The "DB" folder is created by a relative name, so the working folder has to change
        // first; the change applies to the whole process.
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(QStringLiteral("DB"));
        CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath());
        CDbConnection connection;
        CConfigDatabase::Connect(connection);
        // One transaction spans 384 devices × 81 rows = 31104 inserts, which avoids a commit for
        // each row.
        connection.Begin();
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 128; ++t)
                AddDevice(connection, c, t);
        connection.Commit();
    }

    QString Path() const { return m_dir.path(); }

    // True when every table holds the rows the constructor meant to write.
    static bool Holds()
    {
        CDbConnection connection;
        if (!CConfigDatabase::Connect(connection))
            return false;
        const std::pair<const char*, int> expected[] = {{"tb_Ter", 384}, {"tb_Zone", 3072}, {"tb_Link", 24576},
                                                         {"tb_LinkFeng", 3072}};
        for (const auto& [table, rows] : expected) {
            QSqlQuery query(connection.Database());
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)) || !query.next()
                || query.value(0).toInt() != rows)
                return false;
        }
        return true;
    }

private:
    static void AddDevice(CDbConnection& connection, int c, int t)
    {
        CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Ter VALUES(?,?,?,?,?,?,?)"),
                                 {c, t, QStringLiteral("设备%1").arg(t), t % 8, 64, 60, QStringLiteral("123456")});
        for (int z = 1; z <= 8; ++z) {
            CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Zone VALUES(?,?,?,?,?,?)"),
                                     {c, t, z, z % 5, QStringLiteral("防区名称%1").arg(z), z % 7});
            // Targets wrap round: c = 2, t = 127, l = 1 links to 0, 0.
            for (int l = 1; l <= 8; ++l)
                CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Link VALUES(?,?,?,?,?,?,?,?,?)"),
                                         {c, t, z, l, (c + 1) % 3, (t + l) % 128, l % 8, l * 8, l * 100});
        }
        CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_LinkFeng VALUES(?,?,?,?,?,?)"),
                                 {c, t, (c + 2) % 3, (t + 1) % 128, 10, 1});
        // With the row above this makes eight per device; at t = 127 the loop's targets run from 1
        // to 7.
        for (int b = 1; b < 8; ++b)
            CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_LinkFeng VALUES(?,?,?,?,?,?)"),
                                     {c, t, c, (t + b + 1) % 128, 10 + b, 0});
    }

    // Deletes the folder, database included, when the fixture is destroyed.
    QTemporaryDir m_dir;
};

#pragma once

#include "store/config_database.h"

#include <QSqlQuery>

// Another program reading the working database: its open read transaction holds the file's shared lock,
// so a writer's COMMIT cannot take the file until this reader ends (after the busy wait it fails).
class CDatabaseReader
{
public:
    CDatabaseReader()
    {
        CConfigDatabase::Connect(m_connection);
        m_connection.Begin();
        m_query = QSqlQuery(m_connection.Database());
        m_holding = m_query.exec(QStringLiteral("SELECT COUNT(*) FROM tb_Ter")) && m_query.next();
    }
    ~CDatabaseReader() { End(); }

    bool Holding() const { return m_holding; }
    void End()
    {
        m_query = QSqlQuery();
        m_connection.Rollback();
        m_connection.Close();
        m_holding = false;
    }

private:
    CDbConnection m_connection;
    QSqlQuery m_query;
    bool m_holding = false;
};

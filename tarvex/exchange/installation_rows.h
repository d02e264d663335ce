#pragma once

#include <QSqlQuery>

class CDbConnection;
struct BuzzerLinkRecord;
struct DeviceRecord;
struct LinkRecord;
struct ZoneRecord;

// The rows of imported records, written on the caller's connection inside its transaction. An import
// writes tens of thousands of rows, so each statement is prepared once and only bound anew per row. A
// statement the database refuses is noted on the connection with the engine's words.
class CInstallationRows
{
public:
    explicit CInstallationRows(CDbConnection& connection);

    // Empties the device, zone and linkage tables, display linkages included.
    bool DeleteAll();
    bool InsertDevice(const DeviceRecord& device);
    bool InsertZone(const ZoneRecord& zone);
    // A linkage without a target has no row.
    bool InsertLink(const LinkRecord& link);
    bool InsertBuzzer(const DeviceRecord& source, const BuzzerLinkRecord& link);

private:
    bool Run(QSqlQuery& query, const QVariantList& values);

    CDbConnection& m_connection;
    QSqlQuery m_device, m_zone, m_link, m_buzzer;
};

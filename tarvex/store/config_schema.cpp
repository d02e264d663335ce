/*
 * Keeps the SQLite layout of the configuration in one table list and derives both the CREATE
 * statements and the completeness check from it. CreateStatements() turns each entry into a CREATE
 * TABLE, then adds the authentication table, the indexes and the version number. MissingParts()
 * reads the columns an open database has and compares them by name with the same list. A column
 * added to the list therefore appears in new databases at once, while an existing database is
 * reported as incomplete until it gains the column.
 */
#include "store/config_schema.h"

#include <QSqlQuery>

namespace {

// A run of numbered columns of one type ("OpPsw1 TEXT,...,OpPsw8 TEXT").
QString Numbered(const QString& stem, int count, const QString& type)
{
    // The whole run becomes one string and so one entry of a columns list: stem cIP with count 3
    // gives "cIP1 INTEGER,cIP2 INTEGER,cIP3 INTEGER". A count of zero would give an empty string
    // and leave a stray comma in the CREATE TABLE text.
    QStringList columns;
    for (int i = 1; i <= count; ++i)
        columns << QStringLiteral("%1%2 %3").arg(stem).arg(i).arg(type);
    return columns.join(u',');
}

const QString Int = QStringLiteral("INTEGER");
const QString Text = QStringLiteral("TEXT");

QStringList ColumnNames(const ConfigSchema::Table& table)
{
    // Joining and splitting again takes the numbered runs apart, so that each column stands alone
    // before its first word is taken as its name. No definition may hold a comma of its own, as in
    // DECIMAL(5,2), since it would be cut in two.
    QStringList names;
    for (const QString& definition : table.columns.join(u',').split(u','))
        names << definition.section(u' ', 0, 0);
    return names;
}

QStringList ColumnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

} // namespace

namespace ConfigSchema {

const std::vector<Table>& Tables()
{
    // Built at the first call and kept until the program ends, so the returned reference can be
    // held.
    static const std::vector<Table> tables{
        {QStringLiteral("tb_Ter"),
         {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("TerName TEXT"),
                  QStringLiteral("TerType INTEGER"), QStringLiteral("OutputNum INTEGER"),
                  QStringLiteral("CheckTime INTEGER"), QStringLiteral("TerPsw TEXT")}},
        {QStringLiteral("tb_Zone"),
         {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("ZoneID INTEGER"),
                  QStringLiteral("Sound INTEGER"), QStringLiteral("ZoneName TEXT"), QStringLiteral("ZoneType INTEGER")}},
        {QStringLiteral("tb_Link"),
         {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("ZoneID INTEGER"),
                  QStringLiteral("LinkID INTEGER"), QStringLiteral("LinkCommID INTEGER"),
                  QStringLiteral("LinkTerID INTEGER"), QStringLiteral("LinkType INTEGER"),
                  QStringLiteral("OutputPos INTEGER"), QStringLiteral("ResetTime INTEGER")}},
        {QStringLiteral("tb_LinkFeng"),
         {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("FCommID INTEGER"),
                  QStringLiteral("FTerID INTEGER"), QStringLiteral("ResetTime INTEGER"), QStringLiteral("CanShow INTEGER")}},
        {QStringLiteral("tb_LinkShow"),
         {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"),
                  QStringLiteral("ShowCommID INTEGER"), QStringLiteral("ShowTerID INTEGER")}},
        {QStringLiteral("tb_KeyBoard"),
         {QStringLiteral("KeyBoardID INTEGER"), QStringLiteral("AlarmTime INTEGER"),
                  QStringLiteral("EnterTime INTEGER"), QStringLiteral("QuitTime INTEGER"),
                  QStringLiteral("FollowArm INTEGER"), QStringLiteral("FollowOp INTEGER"),
                  Numbered(QStringLiteral("AlowPsw"), 8, Int), QStringLiteral("PgPsw TEXT"),
                  Numbered(QStringLiteral("OpPsw"), 8, Text), Numbered(QStringLiteral("SynSelTer"), 3, Text)}},
        {QStringLiteral("tb_Phone"),
         {QStringLiteral("CenterID INTEGER"), QStringLiteral("Ringing INTEGER"),
                  QStringLiteral("FollowLay INTEGER"), QStringLiteral("Reset INTEGER"),
                  QStringLiteral("OnlineTime INTEGER"), QStringLiteral("NFollowLay INTEGER"),
                  QStringLiteral("NReset INTEGER"), QStringLiteral("NOnlineTime INTEGER"),
                  QStringLiteral("SelAlarm INTEGER"), QStringLiteral("SelLay INTEGER"),
                  Numbered(QStringLiteral("CenterPhpne"), 3, Text), Numbered(QStringLiteral("UserPhone"), 8, Text),
                  Numbered(QStringLiteral("NotesPhone"), 8, Text)}},
        {QStringLiteral("tb_NetWork"),
         {QStringLiteral("AdminPsw TEXT"), Numbered(QStringLiteral("CenterAddr"), 3, Int),
                  QStringLiteral("MasterIP INTEGER"), QStringLiteral("Gateway INTEGER"),
                  QStringLiteral("SubMask INTEGER"), Numbered(QStringLiteral("OpPsw"), 8, Int),
                  QStringLiteral("AlowPrint INTEGER"), QStringLiteral("ArmPrint INTEGER"),
                  QStringLiteral("FaultPrint INTEGER"), QStringLiteral("OpPrint INTEGER"),
                  QStringLiteral("PrintOnline INTEGER"), QStringLiteral("Rs232 INTEGER"),
                  QStringLiteral("Battery INTEGER"), Numbered(QStringLiteral("cIP"), 6, Int),
                  Numbered(QStringLiteral("sPort"), 6, Int), Numbered(QStringLiteral("dPort"), 6, Int),
                  Numbered(QStringLiteral("Protocol"), 6, Int)}},
        {QStringLiteral("tb_IcCard"),
         {Numbered(QStringLiteral("Start"), 15, Int), Numbered(QStringLiteral("End"), 15, Int)}},
    };
    return tables;
}

const std::vector<UpgradeStep>& UpgradeSteps()
{
    // With no steps listed, VersionAfter() gives FirstVersion and a new database is stamped with
    // version 1.
    static const std::vector<UpgradeStep> steps;
    return steps;
}

int VersionAfter(const std::vector<UpgradeStep>& steps)
{
    // Only the last entry is looked at, so the steps must stay in ascending order: versions 2 and
    // 3 give 3.
    return steps.empty() ? FirstVersion : steps.back().version;
}

QStringList CreateStatements()
{
    QStringList statements;
    for (const Table& table : Tables())
        statements << QStringLiteral("CREATE TABLE %1(%2)").arg(table.name, table.columns.join(u','));
    // The indexes come after the tables because SQLite refuses an index on a table that does not
    // exist. tb_DbAuth is created here but is not in Tables(), so MissingParts() does not look for
    // it. The version is set last, once the layout it stands for has been made.
    return statements << QStringList{
               QStringLiteral("CREATE TABLE tb_DbAuth(Salt TEXT, Hash TEXT, Iterations INTEGER)"),
               QStringLiteral("CREATE INDEX ix_Ter ON tb_Ter(CommID,TerID)"),
               QStringLiteral("CREATE INDEX ix_Zone ON tb_Zone(CommID,TerID,ZoneID)"),
               QStringLiteral("CREATE INDEX ix_Link ON tb_Link(CommID,TerID,ZoneID,LinkID)"),
               QStringLiteral("CREATE INDEX ix_LinkTarget ON tb_Link(LinkCommID,LinkTerID)"),
               QStringLiteral("CREATE INDEX ix_LinkFeng ON tb_LinkFeng(CommID,TerID)"),
               QStringLiteral("CREATE INDEX ix_LinkFengTarget ON tb_LinkFeng(FCommID,FTerID)"),
               QStringLiteral("CREATE INDEX ix_LinkShow ON tb_LinkShow(CommID,TerID)"),
               QStringLiteral("CREATE INDEX ix_LinkShowTarget ON tb_LinkShow(ShowCommID,ShowTerID)"),
               QStringLiteral("PRAGMA user_version=%1").arg(VersionAfter(UpgradeSteps())),
           };
}

// Checks names only: a column of another type passes, and extra columns are ignored. The
// comparison is case-sensitive, so a column made as terpsw is reported as tb_Ter.TerPsw.
QStringList MissingParts(const QSqlDatabase& db)
{
    QStringList missing;
    for (const Table& table : Tables()) {
        const QStringList present = ColumnsOf(db, table.name);
        // A missing table is reported once by its name; without the continue, all of its columns
        // would follow.
        if (present.isEmpty()) {
            missing << table.name;
            continue;
        }
        for (const QString& column : ColumnNames(table))
            if (!present.contains(column))
                missing << table.name + u'.' + column;
    }
    return missing;
}

} // namespace ConfigSchema

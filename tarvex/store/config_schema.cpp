#include "store/config_schema.h"

namespace {

QString Numbered(const QString& stem, int count, const QString& type)
{
    QStringList columns;
    for (int i = 1; i <= count; ++i)
        columns << QStringLiteral("%1%2 %3").arg(stem).arg(i).arg(type);
    return columns.join(u',');
}

QString Table(const QString& name, const QStringList& columns)
{
    return QStringLiteral("CREATE TABLE %1(%2)").arg(name, columns.join(u','));
}

const QString Int = QStringLiteral("INTEGER");
const QString Text = QStringLiteral("TEXT");

} // namespace

namespace ConfigSchema {

QStringList CreateStatements()
{
    return {
        Table(QStringLiteral("tb_Ter"),
              {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("TerName TEXT"),
               QStringLiteral("TerType INTEGER"), QStringLiteral("OutputNum INTEGER"),
               QStringLiteral("CheckTime INTEGER"), QStringLiteral("TerPsw TEXT")}),
        Table(QStringLiteral("tb_Zone"),
              {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("ZoneID INTEGER"),
               QStringLiteral("Sound INTEGER"), QStringLiteral("ZoneName TEXT"), QStringLiteral("ZoneType INTEGER")}),
        Table(QStringLiteral("tb_Link"),
              {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("ZoneID INTEGER"),
               QStringLiteral("LinkID INTEGER"), QStringLiteral("LinkCommID INTEGER"),
               QStringLiteral("LinkTerID INTEGER"), QStringLiteral("LinkType INTEGER"),
               QStringLiteral("OutputPos INTEGER"), QStringLiteral("ResetTime INTEGER")}),
        Table(QStringLiteral("tb_LinkFeng"),
              {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"), QStringLiteral("FCommID INTEGER"),
               QStringLiteral("FTerID INTEGER"), QStringLiteral("ResetTime INTEGER"), QStringLiteral("CanShow INTEGER")}),
        Table(QStringLiteral("tb_LinkShow"),
              {QStringLiteral("CommID INTEGER"), QStringLiteral("TerID INTEGER"),
               QStringLiteral("ShowCommID INTEGER"), QStringLiteral("ShowTerID INTEGER")}),
        Table(QStringLiteral("tb_KeyBoard"),
              {QStringLiteral("KeyBoardID INTEGER"), QStringLiteral("AlarmTime INTEGER"),
               QStringLiteral("EnterTime INTEGER"), QStringLiteral("QuitTime INTEGER"),
               QStringLiteral("FollowArm INTEGER"), QStringLiteral("FollowOp INTEGER"),
               Numbered(QStringLiteral("AlowPsw"), 8, Int), QStringLiteral("PgPsw TEXT"),
               Numbered(QStringLiteral("OpPsw"), 8, Text), Numbered(QStringLiteral("SynSelTer"), 3, Text)}),
        Table(QStringLiteral("tb_Phone"),
              {QStringLiteral("CenterID INTEGER"), QStringLiteral("Ringing INTEGER"),
               QStringLiteral("FollowLay INTEGER"), QStringLiteral("Reset INTEGER"),
               QStringLiteral("OnlineTime INTEGER"), QStringLiteral("NFollowLay INTEGER"),
               QStringLiteral("NReset INTEGER"), QStringLiteral("NOnlineTime INTEGER"),
               QStringLiteral("SelAlarm INTEGER"), QStringLiteral("SelLay INTEGER"),
               Numbered(QStringLiteral("CenterPhpne"), 3, Text), Numbered(QStringLiteral("UserPhone"), 8, Text),
               Numbered(QStringLiteral("NotesPhone"), 8, Text)}),
        Table(QStringLiteral("tb_NetWork"),
              {QStringLiteral("AdminPsw TEXT"), Numbered(QStringLiteral("CenterAddr"), 3, Int),
               QStringLiteral("MasterIP INTEGER"), QStringLiteral("Gateway INTEGER"),
               QStringLiteral("SubMask INTEGER"), Numbered(QStringLiteral("OpPsw"), 8, Int),
               QStringLiteral("AlowPrint INTEGER"), QStringLiteral("ArmPrint INTEGER"),
               QStringLiteral("FaultPrint INTEGER"), QStringLiteral("OpPrint INTEGER"),
               QStringLiteral("PrintOnline INTEGER"), QStringLiteral("Rs232 INTEGER"),
               QStringLiteral("Battery INTEGER"), Numbered(QStringLiteral("cIP"), 6, Int),
               Numbered(QStringLiteral("sPort"), 6, Int), Numbered(QStringLiteral("dPort"), 6, Int),
               Numbered(QStringLiteral("Protocol"), 6, Int)}),
        Table(QStringLiteral("tb_IcCard"),
              {Numbered(QStringLiteral("Start"), 15, Int), Numbered(QStringLiteral("End"), 15, Int)}),
        QStringLiteral("CREATE TABLE tb_DbAuth(Salt TEXT, Hash TEXT, Iterations INTEGER)"),
        QStringLiteral("CREATE INDEX ix_Ter ON tb_Ter(CommID,TerID)"),
        QStringLiteral("CREATE INDEX ix_Zone ON tb_Zone(CommID,TerID,ZoneID)"),
        QStringLiteral("CREATE INDEX ix_Link ON tb_Link(CommID,TerID,ZoneID,LinkID)"),
        QStringLiteral("CREATE INDEX ix_LinkTarget ON tb_Link(LinkCommID,LinkTerID)"),
        QStringLiteral("CREATE INDEX ix_LinkFeng ON tb_LinkFeng(CommID,TerID)"),
        QStringLiteral("CREATE INDEX ix_LinkFengTarget ON tb_LinkFeng(FCommID,FTerID)"),
        QStringLiteral("CREATE INDEX ix_LinkShow ON tb_LinkShow(CommID,TerID)"),
        QStringLiteral("CREATE INDEX ix_LinkShowTarget ON tb_LinkShow(ShowCommID,ShowTerID)"),
    };
}

} // namespace ConfigSchema

#pragma once

#include "settings/setting_fields.h"
#include "settings/settings_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CConfigImage;

constexpr int IpCenterCount = 6;
constexpr int CenterAddressCount = 3;
constexpr int NetworkDisarmCount = 8;

// The communicator address of one alarm centre, as typed.
struct CenterAddressForm
{
    QString address;
};

// Whether one operation password may disarm, as the keyboards set it.
struct DisarmForm
{
    bool allowed = false;
};

// One IP alarm center as its row of the system dialog holds it.
struct IpCenterForm
{
    qint32 address = 0;
    QString sourcePort;
    QString destinationPort;
    int protocol = 0;
};

// What the system dialog's controls hold: texts as typed, addresses in their signed integer form (a
// blank address control gives 0), list positions (-1 when no item is chosen).
struct NetworkForm
{
    QString adminPassword;
    std::array<CenterAddressForm, CenterAddressCount> centerAddresses;
    qint32 masterIp = 0;
    qint32 gateway = 0;
    qint32 subMask = 0;
    std::array<DisarmForm, NetworkDisarmCount> allowDisarm{};
    bool allowPrint = false;
    bool alarmPrint = false;
    bool faultPrint = false;
    bool operationPrint = false;
    QString printOnline;
    int rs232 = 0;
    bool battery = false;
    std::array<IpCenterForm, IpCenterCount> centers;
};

// The system and network settings: the one row of tb_NetWork and the network, printer and centre
// regions of the image.
namespace NetworkSettings {

QStringList IpCenterProtocolNames();
QStringList Rs232ProtocolNames();

// The settings of the page that are each a single value: the administrator password, the panel's
// addresses, the printer, RS232 and battery settings.
const std::vector<SettingField<NetworkForm>>& Fields();

using CenterAddressRows = RepeatedRows<NetworkForm, CenterAddressForm, CenterAddressCount>;
using DisarmRows = RepeatedRows<NetworkForm, DisarmForm, NetworkDisarmCount>;
using IpCenterRows = RepeatedRows<NetworkForm, IpCenterForm, IpCenterCount>;

// The communicator address of each alarm centre; an empty one but the first keeps its column.
const CenterAddressRows& CenterAddresses();
// The eight disarm permissions of the operation passwords, which the keyboards set and this page shows.
const DisarmRows& Disarm();
// The six IP alarm centres: address, ports and protocol; an empty port keeps its column.
const IpCenterRows& IpCenters();

// Reads the first row of tb_NetWork into form; fails (form untouched) when there is none or the database
// could not be read (with the warning).
CResult Load(NetworkForm& form);

// The UPDATE of the fields the INSERT leaves out; a field marked optional is left out when empty.
SqlStatement UpdateStatement(const NetworkForm& form);
QList<SqlStatement> SaveStatements(const NetworkForm& form);
CResult WriteImage(const NetworkForm& form, CConfigImage& image);

// Writes the row and the regions (the dialog has asked), and ends with "保存成功" only when both were
// written. A number typed beyond what its region holds is refused, and nothing is written.
CResult Save(const NetworkForm& form, CConfigImage& image);

} // namespace NetworkSettings

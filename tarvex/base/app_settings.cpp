/*
 * Looks up each setting through SettingValue, which loads the file afresh, so an edit to the file
 * counts from the next call on.
 */
#include "base/app_settings.h"

#include "base/ini_file.h"
#include "base/serial_device.h"

namespace {

QString SettingValue(const QString& section, const QString& key, const QString& fallback)
{
    CIniFile ini(AppSettings::SettingsPath());
    ini.Load();
    return ini.Value(section, key, fallback);
}

} // namespace

namespace AppSettings {

QString SettingsPath()
{
    return QStringLiteral("Tarvex.ini");
}

QString DatabasePassword()
{
    return SettingValue(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("417"));
}

QByteArray GuardCode()
{
    QByteArray code = SettingValue(QStringLiteral("Panel"), QStringLiteral("GuardCode"), QStringLiteral("000000"))
                          .toLatin1()
                          .left(6);
    // The code is cut or filled to exactly six bytes: "12" becomes two digits and four zero bytes.
    return code.leftJustified(6, '\0');
}

bool StrictAnswers()
{
    bool number = false;
    const int value = SettingValue(QStringLiteral("Panel"), QStringLiteral("StrictAnswers"), {}).trimmed().toInt(&number);
    // Missing or non-numeric text fails toInt and so keeps the strict reading; "00" parses as 0
    // and turns it off.
    return !number || value != 0;
}

QString SerialDevice(int portNumber)
{
    return SettingValue(QStringLiteral("Serial"), QStringLiteral("COM%1").arg(portNumber),
                        DefaultSerialDevice(portNumber));
}

QString LocalAddress()
{
    return SettingValue(QStringLiteral("Network"), QStringLiteral("LocalAddress"), {});
}

} // namespace AppSettings

// tarvex-cli show: the store as the program loads it, as JSON in store order.
#include "cli_command.h"

#include "store/config_database.h"
#include "store/config_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Lets Qt do the JSON escaping: the text is put in a one-element array and the brackets are cut
// off again. For a"b the compact form is ["a\"b"], and dropping its first and last byte leaves
// "a\"b" with its quotes.
QString Quoted(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString Field(const char* name, int value)
{
    return QStringLiteral("\"%1\":%2").arg(QLatin1String(name)).arg(value);
}

QString Field(const char* name, const QString& value)
{
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls a name holding the text %1 could be taken for a marker and overwritten.
    return QStringLiteral("\"%1\":%2").arg(QLatin1String(name), Quoted(value));
}

// A record without a target still gets the key, with null as its value, so a reader of the JSON
// finds "target" in linkages and buzzer links alike.
QString Target(const DeviceRecord* target)
{
    if (!target)
        return QStringLiteral("\"target\":null");
    return QStringLiteral("\"target\":{%1,%2}").arg(Field("CommID", target->CommID()), Field("TerID", target->TerID));
}

// Joins the entries in list order, and an empty list gives []. Entries are dereferenced without a
// check, so the lists must hold no null pointers.
template <typename List, typename F>
QString Array(const List& list, F&& item)
{
    QStringList items;
    for (const auto& entry : list)
        items << item(*entry);
    return u'[' + items.join(u',') + u']';
}

QString LinkJson(const LinkRecord& l)
{
    return u'{' +
           QStringList{Field("LinkID", l.LinkID), Field("LinkType", l.LinkType), Field("OutputPos", l.OutputPos),
                       Field("ResetTime", l.ResetTime), Target(l.target)}
               .join(u',') +
           u'}';
}

QString ZoneJson(const ZoneRecord& z)
{
    return u'{' +
           QStringList{Field("ZoneID", z.ZoneID), Field("ZoneName", z.ZoneName), Field("ZoneType", z.ZoneType),
                       Field("Sound", z.Sound), QStringLiteral("\"links\":") + Array(z.linkages, LinkJson)}
               .join(u',') +
           u'}';
}

QString BuzzerJson(const BuzzerLinkRecord& b)
{
    return u'{' + QStringList{Target(b.target), Field("ResetTime", b.ResetTime), Field("CanShow", b.CanShow)}.join(u',') +
           u'}';
}

QString DeviceJson(const DeviceRecord& d)
{
    return u'{' +
           QStringList{Field("TerID", d.TerID), Field("TerName", d.TerName), Field("TerType", d.TerType),
                       Field("OutputNum", d.OutputNum), Field("CheckTime", d.CheckTime), Field("TerPsw", d.TerPsw),
                       QStringLiteral("\"zones\":") + Array(d.zones, ZoneJson),
                       QStringLiteral("\"buzzerLinks\":") + Array(d.buzzerLinks, BuzzerJson)}
               .join(u',') +
           u'}';
}

QString StoreJson(const CConfigStore& store)
{
    QStringList communicators;
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c) {
        const CommunicatorRecord& comm = store.Communicator(c);
        // CommID is the loop index, and a communicator without devices is still printed, with an
        // empty array. The single arg call again keeps percent signs in device data from being
        // read as markers.
        communicators << QStringLiteral("{%1,\"devices\":%2}").arg(Field("CommID", c), Array(comm.devices, DeviceJson));
    }
    return QStringLiteral("{\"communicators\":[") + communicators.join(u',') + QStringLiteral("]}");
}

int RunShow(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return CliFail(QStringLiteral("usage: tarvex-cli show"));
    CConfigStore store;
    if (!CliPrint(CConfigDatabase(store).LoadAll()))
        return 1;
    // The JSON goes to stdout while CliPrint writes to stderr, so load messages do not mix into
    // piped output.
    std::printf("%s\n", StoreJson(store).toUtf8().constData());
    return 0;
}

const CliRegistrar registrar{CliCommand{"show", "show               print the store as JSON", &RunShow}};

} // namespace

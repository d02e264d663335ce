/*
 * Keeps the configuration held by a CConfigStore in a SQLite file: loads it, writes and deletes
 * records, creates new database files and upgrades old ones. A CDbConnection owns one named Qt
 * connection and gathers the messages of the work done on it, which then become the CResult of the
 * operation. An existing file goes through Connect before the load or a save uses it; the load
 * then upgrades it, checks its schema and reads devices before links, because links point at
 * devices. Saves open their own connection and transaction, while deleting a device, zone or link
 * uses the caller's connection.
 */
#include "store/config_database.h"

#include "base/app_settings.h"
#include "base/file_errors.h"
#include "base/gbk_text.h"
#include "store/config_schema.h"
#include "store/config_store.h"
#include "store/password_hash.h"

#include "regular_file.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Qt keeps connections in a process-wide registry by name, and adding a name again replaces the
// earlier connection, so each object needs its own: tarvex-db-0, tarvex-db-1 and so on. Relaxed
// order is enough because only the number has to be unique.
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tarvex-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Columns whose values are passwords: a message shows them as "******".
bool IsPasswordColumn(const QString& column)
{
    // The match covers the whole name and minds case: OpPsw12 is masked, OpPsw and oppsw1 are not.
    // A new password column must be added here, or its value appears in error messages.
    static const QRegularExpression passwords(QStringLiteral("^(TerPsw|PgPsw|AdminPsw|OpPsw\\d+)$"));
    return passwords.match(column).hasMatch();
}

// The column each placeholder stands for: the n-th of an INSERT's column list, otherwise the name in front
// of its "=".
QStringList PlaceholderColumns(const QString& statement)
{
    // Matches only an INSERT that lists its columns in parentheses; the text between them is
    // captured for splitting.
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\s+INTO\\s+\\w+\\s*\\(([^)]*)\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression assigned(QStringLiteral("(\\w+)\\s*=\\s*\\?"));
    QStringList columns;
    // The n-th column belongs to the n-th placeholder only while VALUES holds nothing but
    // placeholders, as the INSERT statements here do.
    if (const QRegularExpressionMatch m = insert.match(statement); m.hasMatch()) {
        for (const QString& column : m.captured(1).split(u','))
            columns << column.trimmed();
        return columns;
    }
    // "DELETE FROM tb_Ter WHERE CommID=? AND TerID=?" gives CommID, TerID, in the order in which
    // the values are bound.
    for (auto it = assigned.globalMatch(statement); it.hasNext();)
        columns << it.next().captured(1);
    return columns;
}

// Quotes mark text apart from numbers for the reader; nothing is escaped, so the result is for
// messages and not for execution.
QString ValueText(const QVariant& value, const QString& column)
{
    if (IsPasswordColumn(column))
        return QStringLiteral("'******'");
    return value.typeId() == QMetaType::QString ? u'\'' + value.toString() + u'\'' : value.toString();
}

// The statement as the user reads it: each placeholder shows its value, passwords masked.
QString StatementText(const QString& statement, const QVariantList& values)
{
    const QStringList columns = PlaceholderColumns(statement);
    QString text;
    int next = 0;
    // Walks the statement once and uses up one value per question mark: "CommID=? AND TerID=?"
    // with 1 and 5 becomes "CommID=1 AND TerID=5". When the values run out, a remaining question
    // mark stays as it is.
    for (const QChar c : statement) {
        if (c == u'?' && next < values.size()) {
            text += ValueText(values[next], columns.value(next));
            ++next;
        } else {
            text += c;
        }
    }
    return text;
}

// Values are bound by position, so the list must follow the order of the placeholders. After a
// failure the reason is in the query's lastError(), which Execute puts in its message.
bool BindAndExec(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// Reads the connection's last error, so it has to run before a rollback, whose own failure would
// replace that error.
void ReportTransactionFailure(CDbConnection& connection, const QString& step)
{
    connection.Note(QStringLiteral("数据库操作失败") + step + u'\n' + connection.Database().lastError().text());
}

// Derives a hash from the program's password with the stored salt and count and compares it with
// the stored hash, the counterpart of what WriteSchema writes. SQLite reads a file only when first
// asked for data, so this query is also where a file that is no database is found out.
bool HasValidPassword(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT Salt, Hash, Iterations FROM tb_DbAuth")) || !query.next())
        return false;
    const QByteArray salt = QByteArray::fromHex(query.value(0).toString().toLatin1());
    const QByteArray hash = query.value(1).toString().toLatin1();
    // A damaged or hostile count would keep the derivation (and the loading window) busy for hours.
    constexpr qlonglong MaxIterations = 1000000;
    const qlonglong iterations = query.value(2).toLongLong();
    // A NULL or non-numeric count reads as 0 and is refused here. The upper bound also keeps the
    // later cast to int exact.
    if (salt.isEmpty() || iterations < 1 || iterations > MaxIterations)
        return false;
    return PasswordHash::Derive(AppSettings::DatabasePassword(), salt, int(iterations)) == hash;
}

// The key builders give values in the order CommID, TerID, ZoneID, LinkID, and the statements that
// use them must name their key columns in that order. Link 3 in zone 2 of device 5 on communicator
// 1 has the key 1, 5, 2, 3.
QVariantList DeviceKey(const DeviceRecord& device)
{
    return {device.CommID(), device.TerID};
}

// Reaches the device through the zone's back pointer, so the zone must already belong to a device,
// even when it is only being saved.
QVariantList ZoneKey(const ZoneRecord& zone)
{
    return DeviceKey(*zone.device) << zone.ZoneID;
}

QVariantList LinkKey(const LinkRecord& link)
{
    return ZoneKey(*link.zone) << link.LinkID;
}

// Each of these removes a row of one table only; what hangs below it has to be deleted by separate
// statements, as DeleteZoneStatements and DeleteDeviceStatements do.
const QString DeleteTer = QStringLiteral("DELETE FROM tb_Ter WHERE CommID=? AND TerID=?");
const QString DeleteZone = QStringLiteral("DELETE FROM tb_Zone WHERE CommID=? AND TerID=? AND ZoneID=?");
const QString DeleteLink = QStringLiteral("DELETE FROM tb_Link WHERE CommID=? AND TerID=? AND ZoneID=? AND LinkID=?");

} // namespace

// Only registers the connection with Qt; the file name and options are set later, by whoever opens
// it.
CDbConnection::CDbConnection() : m_name(NewConnectionName())
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

// Qt requires that no QSqlDatabase copy or QSqlQuery of a connection is left when it is removed.
// Code using this class therefore declares them after the CDbConnection, so that they are
// destroyed first.
CDbConnection::~CDbConnection()
{
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase CDbConnection::Database() const
{
    // The false stops Qt from opening the database merely because it is looked up; otherwise
    // IsOpen and Close could open it themselves.
    return QSqlDatabase::database(m_name, false);
}

bool CDbConnection::IsOpen() const
{
    return Database().isOpen();
}

void CDbConnection::Close()
{
    QSqlDatabase db = Database();
    if (db.isOpen())
        db.close();
}

bool CDbConnection::Begin()
{
    return Database().transaction();
}

bool CDbConnection::Commit()
{
    return Database().commit();
}

// Gives no result, as its callers have already settled theirs: they are either reporting a failure
// or ending a transaction that only read.
void CDbConnection::Rollback()
{
    Database().rollback();
}

void CDbConnection::Note(const QString& warning)
{
    m_messages.Warn(warning);
}

void CDbConnection::Inform(const QString& information)
{
    m_messages.Inform(information);
}

CResult CDbConnection::TakeMessages()
{
    return m_messages.Take();
}

QString CConfigDatabase::DatabasePath()
{
    // Relative to the process's current directory, so the program has to run with the installation
    // folder as its working directory.
    return QStringLiteral("./DB/VeVovoro.rev");
}

QString CConfigDatabase::DefaultDataPath()
{
    return QStringLiteral("./DB/Default.mdb");
}

// For messages only: on Windows "./DB/VeVovoro.rev" is shown with backslashes.
QString CConfigDatabase::DisplayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Opens an existing database and proves its password; on any failure the connection is closed
// again and a note is left on it. Options and file name take effect only when set before open().
// The busy timeout lets a statement wait up to 2000 ms for another holder's lock before it fails.
bool CConfigDatabase::Connect(CDbConnection& connection, const QString& path)
{
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    // The file must exist: SQLite would otherwise make an empty one.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    // The engine writes the file in place, and its journal beside the path: through a link it would
    // change a file that is not the installation's.
    const kalvo::FileError refused = kalvo::checkReplaceable(path);
    // The order matters: path and file are checked before open() touches anything, and the
    // password can be read only from an open database.
    const bool opened = refused == kalvo::FileError::None && QFileInfo(path).isFile() && db.open()
                        && HasValidPassword(db);
    if (!opened) {
        connection.Close();
        connection.Note(QStringLiteral("连接数据库失败") + DisplayPath(path));
        // Adds the particular reason when the path itself was refused; a wrong password or a
        // missing file leaves just the general message.
        if (refused != kalvo::FileError::None)
            connection.Note(FileErrorText(refused, path));
    }
    return opened;
}

// On QueryRows the query already stands on its first row. Callers must therefore read with do ...
// while (query.next()); a plain while loop would skip that row.
CConfigDatabase::QueryResult CConfigDatabase::OpenQuery(CDbConnection& connection, QSqlQuery& query,
                                                        const QString& statement, const QVariantList& values)
{
    // Has to be set before the statement is prepared; rows can then be read once in order, and Qt
    // need not cache them.
    query.setForwardOnly(true);
    if (!BindAndExec(query, statement, values)) {
        connection.Note(QStringLiteral("打开数据库表失败") + StatementText(statement, values));
        return QueryFailed;
    }
    return query.next() ? QueryRows : QueryEmpty;
}

// Looks the column up by name on every call and gives 0 for NULL or a text that is no number. The
// load uses CColumns instead, which looks names up once and notices bad values.
int CConfigDatabase::ColumnInt(const QSqlQuery& query, const QString& column)
{
    return query.value(column).toInt();
}

QString CConfigDatabase::ColumnText(const QSqlQuery& query, const QString& column)
{
    return query.value(column).toString();
}

// Runs one statement in whatever transaction the connection has open, or in SQLite's automatic
// one. A failure is noted with the statement and its values, so callers only pass the false on.
bool CConfigDatabase::Execute(CDbConnection& connection, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(connection.Database());
    if (BindAndExec(query, statement, values))
        return true;
    connection.Note(QStringLiteral("数据库操作失败") + StatementText(statement, values) + u'\n' +
                    query.lastError().text());
    return false;
}

CConfigDatabase::CConfigDatabase(CConfigStore& store) : m_store(store) {}

namespace {

// A stored integer as the program holds it: NULL reads as 0; a value outside 32 bits, a text that is not a
// whole number or a real with a fraction has no value.
std::optional<qint32> StoredInt(const QVariant& value)
{
    // This returns the value 0 and not an empty optional, so NULL in a number column does not make
    // a row invalid.
    if (value.isNull())
        return 0;
    bool ok = false;
    qlonglong number = 0;
    if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        // SQLite may hold a real in any ordinary column: 3.0 is taken as 3, 2.5 has no value. The
        // range is tested before the cast because converting a double that does not fit an integer
        // type is undefined.
        ok = real == std::floor(real) && real >= std::numeric_limits<qint32>::min() &&
             real <= std::numeric_limits<qint32>::max();
        number = ok ? qlonglong(real) : 0;
    } else {
        // Text is accepted with blanks around it: " 12 " gives 12, while "1.0" and an empty text
        // give no value.
        number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok)
                                                      : value.toLongLong(&ok);
    }
    // 4294967298 fits into 64 bits but would become 2 if cut to 32, and so name another device; it
    // is refused instead.
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// Column positions of a result, found by name; a missing column reads as 0 or empty text. A value that is
// no 32-bit integer marks the row as invalid.
class CColumns
{
public:
    // The order of the names fixes the numbers passed to Int and Text: the first name is column 0.
    // The query must have been executed, since its record supplies the positions.
    CColumns(const QSqlQuery& query, std::initializer_list<const char*> names)
    {
        const QSqlRecord record = query.record();
        for (const char* name : names) {
            m_names.push_back(QLatin1String(name));
            m_index.push_back(record.indexOf(QLatin1String(name)));
        }
    }
    // Starts a new row: clears what the previous row's reading found wrong.
    void NextRow() { m_problem.clear(); }
    // Gives 0 for a bad value so that the reader can go on to the end of the row. The caller has
    // to look at Problem before it keeps what it read.
    int Int(const QSqlQuery& query, int column)
    {
        if (m_index[column] < 0)
            return 0;
        const QVariant value = query.value(m_index[column]);
        const std::optional<qint32> number = StoredInt(value);
        // Only the first bad value is kept, written as column=value.
        if (!number && m_problem.isEmpty())
            m_problem = m_names[column] + u'=' + value.toString();
        return number.value_or(0);
    }
    // A row without any value names nothing: it is invalid rather than device 0 of communicator 0.
    void CheckNotEmpty(const QSqlQuery& query)
    {
        // Looks at all columns of the result, not just the named ones. Without this check a row of
        // NULLs would read as CommID 0 and TerID 0, because NULL counts as 0.
        const int count = query.record().count();
        for (int i = 0; i < count; ++i)
            if (!query.value(i).isNull())
                return;
        Reject(QStringLiteral("空行"));
    }
    // Marks the row as invalid for another reason found by its reader.
    void Reject(const QString& problem)
    {
        // An earlier problem stays. A bad TerID reads as 0 and may then look like a duplicate of
        // device 0, and the report should still show the bad value.
        if (m_problem.isEmpty())
            m_problem = problem;
    }
    QString Text(const QSqlQuery& query, int column) const
    {
        return m_index[column] < 0 ? QString() : query.value(m_index[column]).toString();
    }
    // The first bad value of the row ("TerID=4294967298"), empty when every value read was sound.
    QString Problem() const { return m_problem; }

private:
    // m_names and m_index run in parallel: the same position holds a column's name and its place
    // in the result, or -1 when the result lacks it.
    std::vector<QString> m_names;
    std::vector<int> m_index;
    QString m_problem;
};

} // namespace

// The load runs the same few statements thousands of times: each is prepared once and its columns are
// looked up once, by name, when its first rows arrive.
class CConfigDatabase::CLoadQueries
{
public:
    explicit CLoadQueries(CDbConnection& connection)
        : connection(connection), devices(connection.Database()), zones(connection.Database()),
          links(connection.Database()), buzzers(connection.Database())
    {
        // Forward-only mode must be set before the statements are prepared. The devices query is
        // not prepared here because LoadDevices runs it once, through OpenQuery.
        for (QSqlQuery* q : {&devices, &zones, &links, &buzzers})
            q->setForwardOnly(true);
        zones.prepare(ZonesOfDevice);
        links.prepare(LinksOfZone);
        buzzers.prepare(BuzzersOfDevice);
    }

    // Runs one of the prepared queries again with new values; like OpenQuery it leaves the query
    // on the first row. The statement text serves only the message and must be the one the query
    // was prepared with. Running a query again discards its previous rows, so one result has to be
    // read before the next starts.
    QueryResult RunQuery(QSqlQuery& query, const QString& statement, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec()) {
            connection.Note(QStringLiteral("打开数据库表失败") + StatementText(statement, values));
            return QueryFailed;
        }
        return query.next() ? QueryRows : QueryEmpty;
    }

    static inline const QString ZonesOfDevice = QStringLiteral("SELECT * FROM tb_Zone WHERE CommID=? AND TerID=?");
    static inline const QString LinksOfZone =
        QStringLiteral("SELECT * FROM tb_Link WHERE CommID=? AND TerID=? AND ZoneID=?");
    static inline const QString BuzzersOfDevice = QStringLiteral("SELECT * FROM tb_LinkFeng WHERE CommID=? AND TerID=?");

    // True when the row just read holds only sound numbers; otherwise it is noted to be left out.
    bool Accept(const CColumns& columns, const QString& table)
    {
        // Adds the table in front, for example "tb_Ter: TerID=4294967298". Call it after the whole
        // row is read and checked, since it judges by the problem collected so far.
        if (columns.Problem().isEmpty())
            return true;
        rejected << table + QStringLiteral(": ") + columns.Problem();
        return false;
    }

    // Notes a text of the row the panel cannot show; the record is kept, the text stays out of the image.
    void CheckShowable(const QString& where, const char* column, const QString& text, bool secret = false)
    {
        // The secret flag hides the value because this list ends up in a message shown to the
        // user; passwords are passed with it set.
        if (!Gbk::CanEncode(text))
            unshowable << where + u' ' + QLatin1String(column) + u'=' + (secret ? QStringLiteral("******") : text);
    }

    CDbConnection& connection;
    QSqlQuery devices, zones, links, buzzers;
    std::optional<CColumns> zoneColumns, linkColumns, buzzerColumns;
    // Rows in rejected are left out of the store, whereas those in unshowable are loaded and only
    // reported.
    QStringList rejected, unshowable;
};

namespace {

// One warning for a list of rows, naming the first few.
void ReportRows(const QString& heading, const QStringList& rows, CResult& result)
{
    // With 7 rows the heading's %1 shows 7, five rows are listed, and the dots stand for the other
    // two.
    constexpr int Shown = 5;
    if (rows.isEmpty())
        return;
    QString text = heading.arg(rows.size());
    for (const QString& row : rows.mid(0, Shown))
        text += u'\n' + row;
    if (rows.size() > Shown)
        text += QStringLiteral("\n……");
    result.Warn(text);
}

QString DeviceWhere(int commId, int terId)
{
    return QStringLiteral("CommID=%1 TerID=%2").arg(commId).arg(terId);
}

// Compares record addresses, which works because targets come from FindDevice and so refer to the
// store's own records. The caller rules out a null target first.
bool HasBuzzerLinkTo(const DeviceRecord& device, const DeviceRecord* target)
{
    return std::any_of(device.buzzerLinks.begin(), device.buzzerLinks.end(),
                       [target](const auto& link) { return link->target == target; });
}

QString Duplicate(const QString& where)
{
    return where + QStringLiteral(" 重复");
}

// A table or column missing is a damaged database, not an empty one: loading it would leave out whole
// parts of the installation.
bool HasCompleteSchema(CDbConnection& connection)
{
    const QStringList missing = ConfigSchema::MissingParts(connection.Database());
    if (missing.isEmpty())
        return true;
    connection.Note(QStringLiteral("配置数据库已损坏，缺少：") + missing.join(QStringLiteral("、")));
    return false;
}

} // namespace

// Marks the store as failed only when the database could not be opened, upgraded or recognised as
// complete. Left-out rows give warnings and still count as a successful load.
CResult CConfigDatabase::LoadAll()
{
    const CResult loaded = FillStore();
    if (!loaded)
        m_store.MarkLoadFailed();
    return loaded;
}

CResult CConfigDatabase::FillStore()
{
    CDbConnection connection;
    // The upgrade comes before the schema check so that an older layout is first brought up to
    // date and not taken for a damaged one. It also has to come before Begin, because each upgrade
    // step opens a transaction and SQLite does not nest them.
    if (!Connect(connection) || !UpgradeOn(connection, DatabasePath(), ConfigSchema::UpgradeSteps())
        || !HasCompleteSchema(connection))
        return connection.TakeMessages().Fail();
    // One read transaction: SQLite then takes its file lock once, not for each of the thousands of queries.
    connection.Begin();
    // These lists outlive the block below, whose end destroys the prepared queries. That must
    // happen before the transaction is ended and the connection removed.
    QStringList rejected, unshowable;
    {
        CLoadQueries queries(connection);
        // All devices are loaded before any link, because a link finds its target with FindDevice:
        // device 3 may link to device 7, which must already be in the store.
        LoadDevices(queries);
        for (int commId = 0; commId < CConfigStore::CommunicatorCount; ++commId) {
            for (const auto& device : m_store.Communicator(commId).devices) {
                LoadZones(queries, *device);
                LoadBuzzerLinks(queries, *device);
            }
        }
        rejected = queries.rejected;
        unshowable = queries.unshowable;
    }
    // Nothing was written in this transaction, so rolling back merely ends it and releases the
    // lock.
    connection.Rollback();
    // A query that failed leaves its rows out, with its warning; the load itself has succeeded.
    CResult loaded = connection.TakeMessages();
    ReportRows(QStringLiteral("数据库中有%1行数据无效，没有载入："), rejected, loaded);
    ReportRows(QStringLiteral("数据库中有%1个文字含有控制器不能显示的字符，不会写入配置文件："), unshowable, loaded);
    return loaded;
}

void CConfigDatabase::LoadDevices(CLoadQueries& queries)
{
    QSqlQuery& query = queries.devices;
    if (OpenQuery(queries.connection, query, QStringLiteral("SELECT * FROM tb_Ter")) != QueryRows)
        return;
    // The numbers used in the loop are positions in this list, so a name added in the middle
    // shifts those after it.
    CColumns col(query, {"CommID", "TerID", "TerName", "TerType", "OutputNum", "CheckTime", "TerPsw"});
    do {
        col.NextRow();
        col.CheckNotEmpty(query);
        // A fresh record for each row; a rejected row's record is freed by continue, an accepted
        // one is moved into the store.
        auto device = std::make_unique<DeviceRecord>();
        const int commId = col.Int(query, 0);
        device->TerID = col.Int(query, 1);
        device->TerName = col.Text(query, 2);
        device->TerType = col.Int(query, 3);
        device->OutputNum = col.Int(query, 4);
        device->CheckTime = col.Int(query, 5);
        device->TerPsw = col.Text(query, 6);
        const QString where = DeviceWhere(commId, device->TerID);
        // Checks the store and not the table, so of two rows with the same key the first one read
        // is kept and the later one is reported.
        if (m_store.FindDevice(commId, device->TerID))
            col.Reject(Duplicate(where));
        // Accept comes first so that an invalid row is reported; past this line commId is a valid
        // communicator index.
        if (!queries.Accept(col, QStringLiteral("tb_Ter")) || commId < 0 || commId >= CConfigStore::CommunicatorCount)
            continue;
        queries.CheckShowable(QStringLiteral("tb_Ter: ") + where, "TerName", device->TerName);
        queries.CheckShowable(QStringLiteral("tb_Ter: ") + where, "TerPsw", device->TerPsw, true);
        m_store.InsertDevice(commId, std::move(device));
    } while (query.next());
}

void CConfigDatabase::LoadZones(CLoadQueries& queries, DeviceRecord& device)
{
    QSqlQuery& query = queries.zones;
    if (queries.RunQuery(query, CLoadQueries::ZonesOfDevice, DeviceKey(device)) != QueryRows)
        return;
    // The columns can be looked up only once a result exists, so this waits for the first device
    // that has zones. The positions then hold for later devices because the statement stays the
    // same.
    if (!queries.zoneColumns)
        queries.zoneColumns.emplace(query, std::initializer_list<const char*>{"ZoneID", "ZoneName", "ZoneType", "Sound"});
    CColumns& col = *queries.zoneColumns;
    do {
        col.NextRow();
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = col.Int(query, 0);
        zone->ZoneName = col.Text(query, 1);
        zone->ZoneType = col.Int(query, 2);
        zone->Sound = col.Int(query, 3);
        const QString where = DeviceWhere(device.CommID(), device.TerID)
                              + QStringLiteral(" ZoneID=%1").arg(zone->ZoneID);
        // The statement already limits the rows to this device, so ZoneID alone decides whether a
        // zone is a duplicate.
        if (CConfigStore::FindZone(device, zone->ZoneID))
            col.Reject(Duplicate(where));
        if (!queries.Accept(col, QStringLiteral("tb_Zone")))
            continue;
        queries.CheckShowable(QStringLiteral("tb_Zone: ") + where, "ZoneName", zone->ZoneName);
        CConfigStore::InsertZone(device, std::move(zone));
    } while (query.next());
    // Runs after the zone rows are finished and only over the zones that were accepted, so links
    // of a rejected zone are not read.
    for (const auto& zone : device.zones)
        LoadLinks(queries, *zone);
}

// Loads the links of one zone. The link's own place comes from the zone passed in, while
// LinkCommID and LinkTerID say which device it points to.
void CConfigDatabase::LoadLinks(CLoadQueries& queries, ZoneRecord& zone)
{
    QSqlQuery& query = queries.links;
    if (queries.RunQuery(query, CLoadQueries::LinksOfZone, ZoneKey(zone)) != QueryRows)
        return;
    if (!queries.linkColumns)
        queries.linkColumns.emplace(query, std::initializer_list<const char*>{"LinkCommID", "LinkTerID", "LinkID",
                                                                              "LinkType", "OutputPos", "ResetTime"});
    CColumns& col = *queries.linkColumns;
    do {
        col.NextRow();
        auto link = std::make_unique<LinkRecord>();
        const int linkCommId = col.Int(query, 0);
        const int linkTerId = col.Int(query, 1);
        link->LinkID = col.Int(query, 2);
        link->LinkType = col.Int(query, 3);
        link->OutputPos = col.Int(query, 4);
        link->ResetTime = col.Int(query, 5);
        if (CConfigStore::FindLink(zone, link->LinkID))
            col.Reject(Duplicate(DeviceWhere(zone.device->CommID(), zone.device->TerID)
                                 + QStringLiteral(" ZoneID=%1 LinkID=%2").arg(zone.ZoneID).arg(link->LinkID)));
        if (!queries.Accept(col, QStringLiteral("tb_Link")) || linkCommId < 0 ||
            linkCommId >= CConfigStore::CommunicatorCount)
            continue;
        // The target may be null when the database holds no such device. The link is kept all the
        // same, and code that writes links has to test for it, as InsertDeviceRows and SaveLink
        // do.
        link->target = m_store.FindDevice(linkCommId, linkTerId);
        CConfigStore::InsertLink(zone, std::move(link));
    } while (query.next());
}

void CConfigDatabase::LoadBuzzerLinks(CLoadQueries& queries, DeviceRecord& device)
{
    QSqlQuery& query = queries.buzzers;
    if (queries.RunQuery(query, CLoadQueries::BuzzersOfDevice, DeviceKey(device)) != QueryRows)
        return;
    if (!queries.buzzerColumns)
        queries.buzzerColumns.emplace(query, std::initializer_list<const char*>{"FCommID", "FTerID", "ResetTime",
                                                                                "CanShow"});
    CColumns& col = *queries.buzzerColumns;
    do {
        col.NextRow();
        auto link = std::make_unique<BuzzerLinkRecord>();
        const int targetComm = col.Int(query, 0);
        const int targetTer = col.Int(query, 1);
        link->ResetTime = col.Int(query, 2);
        link->CanShow = col.Int(query, 3);
        link->target = m_store.FindDevice(targetComm, targetTer);
        // Buzzer links have no number of their own; a second link from this device to the same
        // target is the duplicate.
        if (link->target && HasBuzzerLinkTo(device, link->target))
            col.Reject(Duplicate(DeviceWhere(device.CommID(), device.TerID)
                                 + QStringLiteral(" FCommID=%1 FTerID=%2").arg(targetComm).arg(targetTer)));
        // Unlike a zone's link, a buzzer link without a target is not kept, and InsertBuzzerRow
        // relies on that when it dereferences the target. Accept is asked first so that a bad row
        // is still reported.
        if (queries.Accept(col, QStringLiteral("tb_LinkFeng")) && link->target)
            CConfigStore::AppendBuzzerLink(device, std::move(link));
    } while (query.next());
}

// Commits when the statements return true and undoes all of them when they return false; they are
// expected to have noted their own failure. SQLite does not nest transactions, so the connection
// must have none open and the statements must not call this again.
bool CConfigDatabase::RunInTransaction(CDbConnection& connection, const std::function<bool()>& statements)
{
    if (!connection.Begin()) {
        ReportTransactionFailure(connection, QStringLiteral("BEGIN"));
        return false;
    }
    if (!statements()) {
        connection.Rollback();
        return false;
    }
    // A COMMIT that fails, for instance on a lock, can leave the transaction open, hence the
    // rollback. The error is reported first, while it is still that of the commit.
    if (!connection.Commit()) {
        ReportTransactionFailure(connection, QStringLiteral("COMMIT"));
        connection.Rollback();
        return false;
    }
    return true;
}

// Each call opens the database, passes the password check, runs one transaction and closes again.
// Messages are taken in either case, so warnings of a successful run reach the caller too.
CResult CConfigDatabase::RunOnOwnConnection(const std::function<bool(CDbConnection&)>& statements)
{
    CDbConnection connection;
    const bool done = Connect(connection) && RunInTransaction(connection, [&] { return statements(connection); });
    CResult result = connection.TakeMessages();
    return done ? result : result.Fail();
}

// Column list and values must keep the same order, also for the message after a failure: TerPsw is
// seventh in both, and that is how StatementText knows to mask the seventh value.
bool CConfigDatabase::InsertDeviceRow(CDbConnection& connection, const DeviceRecord& device)
{
    return Execute(connection,
                   QStringLiteral("INSERT INTO tb_Ter(CommID,TerID,TerName,TerType,OutputNum,CheckTime,TerPsw) "
                                  "VALUES(?,?,?,?,?,?,?)"),
                   {device.CommID(), device.TerID, device.TerName, device.TerType, device.OutputNum,
                    device.CheckTime, device.TerPsw});
}

// ZoneKey fills the first three columns; the rest follow the column list, where Sound stands
// before ZoneName.
bool CConfigDatabase::InsertZoneRow(CDbConnection& connection, const ZoneRecord& zone)
{
    return Execute(connection,
                   QStringLiteral("INSERT INTO tb_Zone(CommID,TerID,ZoneID,Sound,ZoneName,ZoneType) VALUES(?,?,?,?,?,?)"),
                   ZoneKey(zone) << zone.Sound << zone.ZoneName << zone.ZoneType);
}

// The link must have a target, which is dereferenced here for LinkCommID and LinkTerID. Callers
// check this beforehand.
bool CConfigDatabase::InsertLinkRow(CDbConnection& connection, const LinkRecord& link)
{
    return Execute(connection,
                   QStringLiteral("INSERT INTO tb_Link(CommID,TerID,ZoneID,LinkID,LinkCommID,LinkTerID,"
                                  "LinkType,OutputPos,ResetTime) VALUES(?,?,?,?,?,?,?,?,?)"),
                   LinkKey(link) << link.target->CommID() << link.target->TerID << link.LinkType << link.OutputPos
                                 << link.ResetTime);
}

// Two device keys in a row: source 1/5 and target 2/9 give 1, 5, 2, 9 for CommID, TerID, FCommID,
// FTerID.
bool CConfigDatabase::InsertBuzzerRow(CDbConnection& connection, const DeviceRecord& source,
                                      const BuzzerLinkRecord& link)
{
    return Execute(connection,
                   QStringLiteral("INSERT INTO tb_LinkFeng(CommID,TerID,FCommID,FTerID,ResetTime,CanShow) "
                                  "VALUES(?,?,?,?,?,?)"),
                   DeviceKey(source) + DeviceKey(*link.target) << link.ResetTime << link.CanShow);
}

bool CConfigDatabase::InsertDisplayRow(CDbConnection& connection, const DeviceRecord& source,
                                       const DeviceRecord& target)
{
    return Execute(connection, QStringLiteral("INSERT INTO tb_LinkShow(CommID,TerID,ShowCommID,ShowTerID) VALUES(?,?,?,?)"),
                   DeviceKey(source) + DeviceKey(target));
}

// Writes only the device's own row; its zones and links are left alone. With replace, the old row
// is deleted and the new one inserted in one transaction, so a failed insert brings the old row
// back. The old row is found by the key the record has now.
CResult CConfigDatabase::SaveDevice(const DeviceRecord& device, bool replace)
{
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteTer, DeviceKey(device))) && InsertDeviceRow(c, device);
    });
}

CResult CConfigDatabase::SaveZone(const ZoneRecord& zone, bool replace)
{
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteZone, ZoneKey(zone))) && InsertZoneRow(c, zone);
    });
}

CResult CConfigDatabase::SaveLink(const LinkRecord& link, bool replace)
{
    // Without a target there is nothing to store in LinkCommID and LinkTerID, so this fails before
    // a connection is opened.
    if (!link.target)
        return CResult().Fail();
    return RunOnOwnConnection([&](CDbConnection& c) {
        return (!replace || Execute(c, DeleteLink, LinkKey(link))) && InsertLinkRow(c, link);
    });
}

// Writes a device with all that belongs to it, owners before what they own, and stops at the first
// failure. It opens no transaction, so the caller needs one to undo the rows already written. A
// link without a target is skipped; buzzer and display links must have one.
bool CConfigDatabase::InsertDeviceRows(CDbConnection& connection, const DeviceRecord& device)
{
    if (!InsertDeviceRow(connection, device))
        return false;
    for (const auto& zone : device.zones) {
        if (!InsertZoneRow(connection, *zone))
            return false;
        for (const auto& link : zone->linkages)
            if (link->target && !InsertLinkRow(connection, *link))
                return false;
    }
    for (const auto& buzzer : device.buzzerLinks)
        if (!InsertBuzzerRow(connection, device, *buzzer))
            return false;
    for (const DisplayLinkRecord& display : device.displayLinks)
        if (!InsertDisplayRow(connection, device, *display.target))
            return false;
    return true;
}

bool CConfigDatabase::InsertAllRows(CDbConnection& connection)
{
    bool inserted = true;
    // The callback cannot end the iteration, so after a failure the && skips the insert for each
    // remaining device and the result stays false.
    m_store.ForEachDevice([&](const DeviceRecord& device) { inserted = inserted && InsertDeviceRows(connection, device); });
    return inserted;
}

// Deletes the links before the zone that holds them. The keys come from the record in memory, so
// it must still have its links when this is called. It starts no transaction, which lets
// DeleteDeviceStatements use it inside its own.
bool CConfigDatabase::DeleteZoneStatements(const ZoneRecord& zone, CDbConnection& connection)
{
    for (auto it = zone.linkages.rbegin(); it != zone.linkages.rend(); ++it)
        if (!Execute(connection, DeleteLink, LinkKey(**it)))
            return false;
    return Execute(connection, DeleteZone, ZoneKey(zone));
}

bool CConfigDatabase::DeleteDeviceStatements(const DeviceRecord& device, CDbConnection& connection)
{
    const QVariantList key = DeviceKey(device);
    // Clears the rows that tie this device to others, in both directions. For device 1/5 the first
    // statement removes links in any zone that point to 1/5; the pairs after it remove display and
    // buzzer links to it and from it. All five take the same two key values.
    const QString statements[] = {
        QStringLiteral("DELETE FROM tb_Link WHERE LinkCommID=? AND LinkTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkShow WHERE ShowCommID=? AND ShowTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkShow WHERE CommID=? AND TerID=?"),
        QStringLiteral("DELETE FROM tb_LinkFeng WHERE FCommID=? AND FTerID=?"),
        QStringLiteral("DELETE FROM tb_LinkFeng WHERE CommID=? AND TerID=?"),
    };
    for (const QString& statement : statements)
        if (!Execute(connection, statement, key))
            return false;
    // Zones go before the device row, each with its links, so the owner is deleted last.
    for (auto it = device.zones.rbegin(); it != device.zones.rend(); ++it)
        if (!DeleteZoneStatements(**it, connection))
            return false;
    return Execute(connection, DeleteTer, key);
}

// Opens a transaction on the caller's connection, which must already be connected and have no
// transaction open.
bool CConfigDatabase::DeleteDeviceRows(const DeviceRecord& device, CDbConnection& connection)
{
    return RunInTransaction(connection, [&] { return DeleteDeviceStatements(device, connection); });
}

bool CConfigDatabase::DeleteZoneRows(const ZoneRecord& zone, CDbConnection& connection)
{
    return RunInTransaction(connection, [&] { return DeleteZoneStatements(zone, connection); });
}

// A single statement is atomic in SQLite by itself, so this needs no transaction and can also run
// within one.
bool CConfigDatabase::DeleteLinkRow(const LinkRecord& link, CDbConnection& connection)
{
    return Execute(connection, DeleteLink, LinkKey(link));
}

CResult CConfigDatabase::InsertDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target)
{
    // With an end missing there is no row to write, so the default result is returned without
    // opening the database.
    if (!source || !target)
        return {};
    return RunOnOwnConnection([&](CDbConnection& c) { return InsertDisplayRow(c, *source, *target); });
}

CResult CConfigDatabase::DeleteDisplayLinkRow(const DeviceRecord* source, const DeviceRecord* target)
{
    if (!source || !target)
        return {};
    return RunOnOwnConnection([&](CDbConnection& c) {
        // Removes only the link in this direction; one from target back to source is a separate
        // row.
        return Execute(c,
                       QStringLiteral("DELETE FROM tb_LinkShow WHERE CommID=? AND TerID=? AND ShowCommID=? AND "
                                      "ShowTerID=?"),
                       DeviceKey(*source) + DeviceKey(*target));
    });
}

CResult CConfigDatabase::InsertBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link)
{
    if (!source || !link || !link->target)
        return {};
    return RunOnOwnConnection([&](CDbConnection& c) { return InsertBuzzerRow(c, *source, *link); });
}

CResult CConfigDatabase::DeleteBuzzerLinkRow(const DeviceRecord* source, const BuzzerLinkRecord* link)
{
    if (!source || !link || !link->target)
        return {};
    // The row is identified by its two ends alone, so ResetTime and CanShow of the record do not
    // matter here.
    return RunOnOwnConnection([&](CDbConnection& c) {
        return Execute(c,
                       QStringLiteral("DELETE FROM tb_LinkFeng WHERE CommID=? AND TerID=? AND FCommID=? AND FTerID=?"),
                       DeviceKey(*source) + DeviceKey(*link->target));
    });
}

namespace {

// Creates the tables and the one row that HasValidPassword will look for. The salt is stored as
// hexadecimal text and the derived hash as it is, which is how that check reads them.
// DefaultIterations must lie between 1 and 1000000, or the check would refuse the new file.
bool WriteSchema(CDbConnection& connection)
{
    const QByteArray salt = PasswordHash::NewSalt();
    const int iterations = PasswordHash::DefaultIterations;
    // The tables come first because the row inserted below needs tb_DbAuth.
    for (const QString& statement : ConfigSchema::CreateStatements())
        if (!CConfigDatabase::Execute(connection, statement))
            return false;
    return CConfigDatabase::Execute(
        connection, QStringLiteral("INSERT INTO tb_DbAuth(Salt,Hash,Iterations) VALUES(?,?,?)"),
        {QString::fromLatin1(salt.toHex()),
         QString::fromLatin1(PasswordHash::Derive(AppSettings::DatabasePassword(), salt, iterations)), iterations});
}

// Builds the whole database in the file at path: the schema and the rows of fill in one transaction.
CResult BuildDatabase(const QString& path, const std::function<bool(CDbConnection&)>& fill)
{
    CDbConnection connection;
    // Opens the file directly, since Connect would look for a password row that does not exist
    // yet. Declared after the connection, this handle is gone before the connection is removed,
    // and the file is closed when the function returns, ready for the caller to rename.
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    // The journal mode is set outside the transaction because SQLite does not switch to or from
    // WAL inside one. With DELETE the journal is removed at commit, so the finished file is
    // complete by itself.
    const bool built =
        db.open() && CConfigDatabase::Execute(connection, QStringLiteral("PRAGMA journal_mode=DELETE")) &&
        CConfigDatabase::RunInTransaction(connection, [&] { return WriteSchema(connection) && (!fill || fill(connection)); });
    CResult result = connection.TakeMessages();
    return built ? result : result.Fail();
}

} // namespace

CResult CConfigDatabase::CreateEmpty(const QString& path, const std::function<bool(CDbConnection&)>& fill)
{
    // QFileInfo::exists() follows links and is false for one that leads nowhere, so the path
    // itself has to be missing as well.
    if (QFileInfo::exists(path) || kalvo::pathKind(path) != kalvo::PathKind::Missing)
        return CResult().Fail();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Built beside its place and renamed into it only when complete, so that a program killed part-way
    // leaves no database with half its tables, and an existing file is never replaced. What a killed
    // build left beside it (the file and its journal) goes first.
    kalvo::removeStaleReplacements(path);
    kalvo::ReplacingFile building(path);
    if (building.open() != kalvo::FileError::None)
        return CResult().Fail();
    CResult built = BuildDatabase(building.temporaryPath(), fill);
    // The file is moved into place only after a successful build. If only the move fails, the
    // result still carries the build's messages but counts as failed.
    if (!built || building.commitNew() != kalvo::FileError::None)
        return built.Fail();
    return built;
}

// An empty list means the database is complete. The file is opened read-only, so looking at it
// neither creates nor changes it, and the password is not checked. When it cannot be opened, its
// own path is returned as the missing part.
QStringList CConfigDatabase::MissingParts(const QString& path)
{
    CDbConnection connection;
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFileInfo(path).isFile() || !db.open())
        return {DisplayPath(path)};
    return ConfigSchema::MissingParts(db);
}

namespace {

// Larger than any configuration database; the copy before an upgrade is read whole.
constexpr qint64 MaxDatabaseSize = qint64(1) << 30;

// The version the file states; a database made before versions were kept states 0 and has the first
// layout. -1 when it cannot be read.
int StoredVersion(CDbConnection& connection)
{
    // The query ends with this function, so no read is still pending on the connection when the
    // file is copied or a step begins.
    QSqlQuery query(connection.Database());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    return std::max(query.value(0).toInt(), ConfigSchema::FirstVersion);
}

// backup/VeVovoro-v1-YYYYMMDD-HHMMSS.rev beside the database, with -2, -3 … behind the time when taken.
QString FreeUpgradeCopyPath(const QString& path, int version)
{
    const QFileInfo database(path);
    const QDir folder(database.path() + QStringLiteral("/backup"));
    // completeBaseName() drops only the last extension, so "a.b.rev" gives "a.b" here and "rev" as
    // the suffix.
    const QString stem = database.completeBaseName() + QStringLiteral("-v%1-").arg(version)
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = u'.' + database.suffix();
    QString name = stem + suffix;
    // Counts from 2 because the name without a number is the first; it goes on until a name is
    // free.
    for (int n = 2; kalvo::pathKind(folder.filePath(name)) != kalvo::PathKind::Missing; ++n)
        name = stem + u'-' + QString::number(n) + suffix;
    return folder.filePath(name);
}

// The file as it stands between two transactions, copied whole into a new file of its own.
bool CopyBeforeUpgrade(CDbConnection& connection, const QString& path, int version, QString& copyPath)
{
    // Set before anything can fail, because the failure message and later ones of UpgradeOn name
    // this path. The bytes are read from the file and not through SQLite, so the connection must
    // have no transaction open here.
    copyPath = FreeUpgradeCopyPath(path, version);
    QByteArray bytes;
    kalvo::FileError error = QDir().mkpath(QFileInfo(copyPath).path()) ? kalvo::FileError::None
                                                                       : kalvo::FileError::WriteFailed;
    // Each step runs only if the one before succeeded, so error keeps the first failure.
    if (error == kalvo::FileError::None)
        error = kalvo::readRegularFile(path, MaxDatabaseSize, bytes);
    if (error == kalvo::FileError::None)
        error = kalvo::replaceRegularFile(copyPath, bytes);
    if (error == kalvo::FileError::None)
        return true;
    // WriteFailed names the copy, the file being written; other errors name the database.
    connection.Note(
        QStringLiteral("无法备份配置数据库，没有升级：")
        + FileErrorText(error, CConfigDatabase::DisplayPath(error == kalvo::FileError::WriteFailed ? copyPath : path)));
    return false;
}

bool RunStep(CDbConnection& connection, const ConfigSchema::UpgradeStep& step)
{
    return CConfigDatabase::RunInTransaction(connection, [&] {
        return step.run(connection)
               && CConfigDatabase::Execute(connection, QStringLiteral("PRAGMA user_version=%1").arg(step.version));
    });
}

} // namespace

bool CConfigDatabase::UpgradeOn(CDbConnection& connection, const QString& path,
                                const std::vector<ConfigSchema::UpgradeStep>& steps)
{
    const int own = ConfigSchema::VersionAfter(steps);
    const int stored = StoredVersion(connection);
    // A version above what the steps lead to comes from a newer program, whose layout is unknown
    // here. The file is refused before anything is written.
    if (stored < 0 || stored > own) {
        connection.Note(QStringLiteral("配置数据库的版本为%1，本程序只能打开版本%2及以前的数据库，数据库没有改动：")
                            .arg(stored < 0 ? QStringLiteral("未知") : QString::number(stored))
                            .arg(own)
                        + DisplayPath(path));
        return false;
    }
    if (stored == own)
        return true;
    QString copyPath;
    // No copy means no upgrade. The copy is made once, before the first step, so it holds the
    // version the file had at the start.
    if (!CopyBeforeUpgrade(connection, path, stored, copyPath))
        return false;
    int reached = stored;
    for (const ConfigSchema::UpgradeStep& step : steps) {
        // Steps the file already has are passed over, which requires them to be in ascending order
        // of version. From version 1 with steps 2, 3 and 4, all three run; from version 3 only
        // step 4 does.
        if (step.version <= reached)
            continue;
        // Each step is committed separately. If 2 succeeds and 3 fails, the file stays a sound
        // version 2, the message says so, and the next upgrade starts from there.
        if (!RunStep(connection, step)) {
            connection.Note(QStringLiteral("配置数据库升级到版本%1失败，数据库仍是版本%2，升级前的数据库已备份到 %3")
                                .arg(step.version)
                                .arg(reached)
                                .arg(DisplayPath(copyPath)));
            return false;
        }
        reached = step.version;
    }
    // Passed on as information and not as a warning, so that a successful upgrade still tells the
    // user where the copy is.
    connection.Inform(QStringLiteral("配置数据库已从版本%1升级到版本%2，升级前的数据库已备份到 %3")
                          .arg(stored)
                          .arg(reached)
                          .arg(DisplayPath(copyPath)));
    return true;
}

// Upgrades the database at a given path on a connection of its own, with the same password check
// as a load. A file already at the newest version succeeds without a copy or a message.
CResult CConfigDatabase::Upgrade(const QString& path, const std::vector<ConfigSchema::UpgradeStep>& steps)
{
    CDbConnection connection;
    const bool upgraded = Connect(connection, path) && UpgradeOn(connection, path, steps);
    CResult result = connection.TakeMessages();
    return upgraded ? result : result.Fail();
}

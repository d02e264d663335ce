/*
 * Creates, copies, opens and describes site folders. Create and CopyAs share one path: they check
 * the place, build the site in a CSiteUnderConstruction beside it and rename it into place as the
 * last step, so a failure on the way leaves no partial site there. Enter changes the working
 * directory of the whole process, which decides where relative paths lead from then on. Site
 * details pass through Escaped and Unescaped on their way to and from site.ini.
 */
#include "site/site_folder.h"

#include "base/file_errors.h"
#include "base/ini_file.h"
#include "image/config_image.h"
#include "site/demo_installation.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Site {

namespace {

const QString DetailsSection = QStringLiteral("Site");
// Larger than any file of a site; a copy reads each file whole.
constexpr qint64 MaxSiteFileSize = qint64(1) << 30;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Gives an absolute path without "..", doubled or trailing slashes. IsWithin compares paths as
// text and needs both in this form.
QString Clean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString InSite(const QString& folder, const QString& relative)
{
    return QDir::cleanPath(folder + u'/' + relative);
}

// A value is one line of the file: backslashes and line breaks of the notes are written as escapes.
QString Escaped(const QString& text)
{
    QString escaped = text;
    // Backslashes must be doubled first. Done last, this would also double the backslash of a
    // fresh \n escape, which would then read back as a backslash and an n.
    return escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"));
}

QString Unescaped(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end of the value has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        // An unknown escape yields the character after the backslash, which also turns a doubled
        // backslash into one. Taking both characters at once keeps an escaped backslash followed
        // by n from becoming a line break.
        text += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return text;
}

// Pairs a key of site.ini with the member of Details that holds its value.
struct DetailsKey
{
    const char* key;
    QString Details::*field;
};

// ReadDetails and WriteDetails both walk this table, so a row added here is read and written
// alike. Changing a key makes the value stored under the former one read as missing.
constexpr DetailsKey DetailsKeys[] = {
    {"Customer", &Details::customer}, {"Address", &Details::address}, {"Contact", &Details::contact},
    {"Phone", &Details::phone},       {"Notes", &Details::notes},
};

// What may become a new site: nothing yet, or an empty folder.
CResult CheckNewPlace(const QString& folder)
{
    const kalvo::PathKind kind = kalvo::pathKind(folder);
    // Hidden and system entries count too, so a folder that holds only dot files is not taken for
    // empty.
    if (kind == kalvo::PathKind::Missing
        || (kind == kalvo::PathKind::Folder
            && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)))
        return {};
    return CResult::Failure(QStringLiteral("该位置已有文件或文件夹，不能在这里建立工程：") + Shown(folder));
}

// A folder beside the new site's place, where the site is built before it takes its place.
class CSiteUnderConstruction
{
public:
    // Members are initialized in the order of their declaration, so the parent folder is made
    // before QTemporaryDir needs it; m_parentMade must stay declared above m_building. For
    // /sites/a the temporary folder is /sites/.a- with six random characters, in the same parent
    // so that Place can rename it.
    explicit CSiteUnderConstruction(const QString& folder)
        : m_folder(folder), m_parentMade(QDir().mkpath(QFileInfo(folder).path())),
          m_building(QFileInfo(folder).path() + QStringLiteral("/.") + QFileInfo(folder).fileName()
                     + QStringLiteral("-XXXXXX"))
    {}

    bool IsValid() const { return m_parentMade && m_building.isValid(); }
    QString Path() const { return m_building.path(); }

    // The built site renamed into its place, as an ordinary folder of the user.
    CResult Place()
    {
        // QTemporaryDir creates its folder for the owner alone on Unix; the finished site gets the
        // usual 0755.
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // The rename does not replace an existing folder, so an empty one is removed first. rmdir
        // refuses a folder with content, so files that appeared since CheckNewPlace are kept and
        // the rename fails.
        if (kalvo::pathKind(m_folder) == kalvo::PathKind::Folder)
            QDir().rmdir(m_folder);
        if (!QDir().rename(Path(), m_folder))
            return CResult::Failure(QStringLiteral("无法建立工程文件夹：") + Shown(m_folder));
        // Until this line QTemporaryDir deletes the unfinished site on any return; from here the
        // folder stays.
        m_building.setAutoRemove(false);
        return {};
    }

private:
    QString m_folder;
    bool m_parentMade;
    QTemporaryDir m_building;
};

CResult FailedToBuild(const QString& folder)
{
    return CResult::Failure(QStringLiteral("无法建立工程文件夹：") + Shown(folder));
}

// Holds the whole file in memory between reading and writing, so MaxSiteFileSize also bounds the
// memory one copy takes.
CResult CopyFile(const QString& from, const QString& to)
{
    QByteArray bytes;
    if (const kalvo::FileError error = kalvo::readRegularFile(from, MaxSiteFileSize, bytes);
        error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, Shown(from)));
    if (const kalvo::FileError error = kalvo::replaceRegularFile(to, bytes); error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, Shown(to)));
    return {};
}

// Copies into a folder that must already exist, going down into subfolders, and stops at the first
// failure. What was copied until then stays in the target; CopyAs drops it with the temporary
// folder.
CResult CopyTree(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& name :
         source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = source.filePath(name);
        const QString target = to + u'/' + name;
        CResult copied;
        switch (kalvo::pathKind(path)) {
        case kalvo::PathKind::Folder:
            copied = QDir().mkdir(target) ? CopyTree(path, target) : FailedToBuild(target);
            break;
        case kalvo::PathKind::Regular:
            copied = CopyFile(path, target);
            break;
        // An entry that vanished after the listing is passed over; the untouched result counts as
        // success.
        case kalvo::PathKind::Missing:
            break;
        case kalvo::PathKind::Link:
        case kalvo::PathKind::Other:
            copied = CResult::Failure(QStringLiteral("工程中有链接或特殊文件，不能复制：") + Shown(path));
            break;
        }
        if (!copied)
            return copied;
    }
    return {};
}

bool IsWithin(const QString& path, const QString& folder)
{
    // The added slash keeps /sites/ab from counting as a folder within /sites/a.
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

QString DetailsPath(const QString& folder)
{
    return InSite(folder, QStringLiteral("site.ini"));
}

CResult CheckFolder(const QString& folder)
{
    if (folder.isEmpty())
        return CResult::Failure(QStringLiteral("没有指定工程文件夹"));
    // Cleaning drops a trailing slash, so the kind is asked of the folder's own name.
    const QString path = QDir::cleanPath(folder);
    switch (kalvo::pathKind(path)) {
    case kalvo::PathKind::Folder:
        return {};
    case kalvo::PathKind::Missing:
        return CResult::Failure(QStringLiteral("工程文件夹不存在：") + Shown(path));
    case kalvo::PathKind::Link:
        return CResult::Failure(QStringLiteral("工程文件夹是一个链接，不能打开：") + Shown(path));
    case kalvo::PathKind::Regular:
    case kalvo::PathKind::Other:
        break;
    }
    return CResult::Failure(QStringLiteral("不是文件夹，不能作为工程打开：") + Shown(path));
}

CResult Enter(const QString& folder)
{
    CResult checked = CheckFolder(folder);
    // The working directory changes only after a successful check, so a refused folder leaves the
    // process where it was.
    if (checked && !QDir::setCurrent(Clean(folder)))
        return CResult::Failure(QStringLiteral("无法进入工程文件夹：") + Shown(folder));
    return checked;
}

CResult ReadDetails(const QString& folder, Details& details)
{
    // Cleared before any return, so a failed read leaves no values of a previously read site
    // behind.
    details = {};
    const QString path = DetailsPath(folder);
    if (kalvo::pathKind(path) == kalvo::PathKind::Missing)
        return {};
    if (const kalvo::FileError error = kalvo::checkReplaceable(path); error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, Shown(path)));
    CIniFile ini(path);
    ini.Load();
    for (const DetailsKey& key : DetailsKeys)
        details.*key.field = Unescaped(ini.Value(DetailsSection, QLatin1String(key.key)));
    return {};
}

CResult WriteDetails(const QString& folder, const Details& details)
{
    CIniFile ini(DetailsPath(folder));
    ini.Load();
    for (const DetailsKey& key : DetailsKeys)
        ini.SetValue(DetailsSection, QLatin1String(key.key), Escaped(details.*key.field));
    if (!ini.Save())
        return CResult::Failure(QStringLiteral("保存工程信息失败：") + Shown(ini.Path()));
    return {};
}

// Creates the database when nothing is at the path, otherwise upgrades the one there. The made
// flag is set before either is tried, so it can be true along with a failed result.
CResult PrepareDatabase(const QString& path, Content content, bool& made)
{
    made = kalvo::pathKind(path) == kalvo::PathKind::Missing;
    if (made) {
        // The sample content is built in memory first and then written by the callback through the
        // connection CreateEmpty hands over.
        CConfigStore store;
        if (content == Content::Demo)
            DemoInstallation::Build(store);
        CResult created = CConfigDatabase::CreateEmpty(
            path, [&store](CDbConnection& connection) { return CConfigDatabase(store).InsertAllRows(connection); });
        return created ? created : created.Fail(QStringLiteral("创建数据库失败") + CConfigDatabase::DisplayPath(path));
    }
    // A file without the configuration's tables would otherwise stand in for the installation and load
    // as an empty one: what it lacks is named rather than why it could not be upgraded.
    CResult upgraded = CConfigDatabase::Upgrade(path);
    const QStringList missing = CConfigDatabase::MissingParts(path);
    if (!missing.isEmpty())
        return CResult::Failure(CConfigDatabase::DisplayPath(path) + QStringLiteral(" 已损坏，缺少：")
                                + missing.join(QStringLiteral("、")));
    return upgraded;
}

CResult PrepareImage(const QString& path, bool& made)
{
    CConfigImage image(path);
    // Has to be asked before EnsureExists, after which the file would be there in both cases.
    made = !QFileInfo::exists(path);
    const bool exists = image.EnsureExists();
    // The messages are taken on success as well, so a caller also sees notes about an image that
    // could be used.
    CResult noted = image.TakeMessages();
    return exists ? noted : noted.Fail();
}

CResult Create(const QString& folder, const Details& details, Content content)
{
    const QString place = Clean(folder);
    if (CResult free = CheckNewPlace(place); !free)
        return free;
    CSiteUnderConstruction building(place);
    if (!building.IsValid())
        return FailedToBuild(place);
    const QString root = building.Path();
    bool made = false;
    CResult result;
    // Each step runs only if the ones before it succeeded. The folders come first because the
    // files go into them, and Place comes last so that only a complete site takes the name.
    const bool built = QDir(root).mkpath(QStringLiteral("DB")) && QDir(root).mkpath(QStringLiteral("panels"))
                       && result.Add(PrepareDatabase(InSite(root, CConfigDatabase::DatabasePath()), content, made))
                       && result.Add(
                           PrepareDatabase(InSite(root, CConfigDatabase::DefaultDataPath()), Content::Empty, made))
                       && result.Add(PrepareImage(InSite(root, CConfigImage().Path()), made))
                       && result.Add(WriteDetails(root, details)) && result.Add(building.Place());
    // A failed mkpath adds nothing to result, so result can still be Ok here; the general text
    // then stands in for the missing reason.
    if (!built)
        return result.Ok() ? FailedToBuild(place) : result.Fail(QStringLiteral("没有建立工程：") + Shown(place));
    return result.Inform(QStringLiteral("已建立工程：") + Shown(place));
}

CResult CopyAs(const QString& from, const QString& to)
{
    if (CResult checked = CheckFolder(from); !checked)
        return checked;
    const QString source = Clean(from);
    const QString place = Clean(to);
    // For a place inside the source, the temporary folder would lie in the tree being copied and
    // CopyTree would meet its own output. The check comes before CSiteUnderConstruction so that
    // nothing is created in the source.
    if (IsWithin(place, source) || IsWithin(source, place))
        return CResult::Failure(QStringLiteral("工程不能另存到它自己的文件夹中：") + Shown(place));
    if (CResult free = CheckNewPlace(place); !free)
        return free;
    CSiteUnderConstruction building(place);
    if (!building.IsValid())
        return FailedToBuild(place);
    CResult copied = CopyTree(source, building.Path());
    // Only a complete copy is placed. After a failure the destructor of building removes the
    // partial one.
    if (copied)
        copied.Add(building.Place());
    if (!copied)
        return copied.Fail(QStringLiteral("工程没有另存，") + Shown(source) + QStringLiteral("保持不变"));
    return copied.Inform(QStringLiteral("工程已另存为：") + Shown(place));
}

} // namespace Site

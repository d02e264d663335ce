/*
 * Drives the main window, its dialogs and its status bar against real site folders in temporary
 * directories, checking how sites are chosen, created and remembered, and how writes to a panel
 * are reported. Because a dialog blocks the call that opens it, a test first registers an answer
 * for the coming dialog, then triggers the command, and afterwards looks at the returned watch.
 * Opening a site is judged by the arguments and count of new instances that the test window
 * records. Database, write history and panel copies are reached through paths relative to the
 * current folder, so the work folder or fixture has to exist before such files are written.
 */
#include "app/recent_sites.h"
#include "app/site_commands.h"
#include "app/site_dialogs.h"
#include "assembly/image_assembly.h"
#include "dialog_driver.h"
#include "file_bytes.h"
#include "simulator_process.h"
#include "site/site_folder.h"
#include "site/site_package.h"
#include "transfer/panel_changes.h"
#include "transfer/panel_copy.h"
#include "transfer/serial_link.h"
#include "transfer/transfer_session.h"
#include "transfer/write_dialog.h"
#include "transfer/write_history.h"
#include "widgets/ky_list_ctrl.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>

using StoreBuilder::AddDevice;

namespace {

// Doubles as the target named in a history entry and the key of the saved panel copy, so the
// status bar can bring the two together. Its port, 5005, is also what the udp row of
// writeDialogReopensOnTheLastTarget expects to see in the dialog.
const QString UdpTarget = QStringLiteral("127.0.0.1:5005");

// Adds one history row with fixed contents, so tests can compare whole texts: the time shows as
// "2026-03-01 10:00:00" and the frames as "12/12". The default path is evaluated at each call and
// is relative, so the row lands in the folder that is current then; pass a path to write into
// another site's history.
void AppendWrite(const QString& target, const QString& result = QStringLiteral("写完成!"),
                 const QString& path = WriteHistory::Path())
{
    WriteHistory::Entry entry;
    entry.time = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    entry.user = QStringLiteral("installer");
    entry.target = target;
    entry.mode = QStringLiteral("写入配置");
    entry.items = QStringLiteral("全部");
    entry.sentFrames = entry.totalFrames = 12;
    entry.result = result;
    QVERIFY(WriteHistory::Append(entry, path));
}

// What the panel at the target holds: every byte of the image the installation is sent as.
void RecordWholeImage(const CConfigStore& store, const QString& target)
{
    QByteArray image;
    QVERIFY(AssembledImage(store, QStringLiteral("PanelCfgV30.pel"), image));
    CPanelCopy copy;
    copy.Record(0, image);
    QVERIFY(copy.Save(CPanelCopy::PathFor(target)));
}

// QFileDialog declares accept() as protected, while it is public in QDialog. The call through the
// base is still virtual, so the file dialog's own accept() runs and takes over the selected path.
void ChooseInFileDialog(QFileDialog& dialog, const QString& path)
{
    dialog.selectFile(path);
    static_cast<QDialog&>(dialog).accept();
}

// The folder dialog comes after the dialog before it: it is answered when it is the one open.
std::shared_ptr<CDialogWatch> AnswerFileDialog(const QString& path)
{
    return AnswerNextDialog<QFileDialog>([path](QFileDialog& dialog) { ChooseInFileDialog(dialog, path); });
}

// Fills in the details dialog so that the site comes to lie at place/name, for example ".../new"
// and "丙" give ".../new/丙". The texts are captured by value because the handler runs after this
// function has returned.
std::shared_ptr<CDialogWatch> AnswerNewSite(const QString& place, const QString& name, const QString& customer)
{
    return AnswerNextDialog<CSiteDetailsDialog>([=](CSiteDetailsDialog& dialog) {
        Captioned<QLineEdit>(dialog, QStringLiteral("工程名称"))->setText(name);
        Captioned<QLineEdit>(dialog, QStringLiteral("位置"))->setText(place);
        Captioned<QLineEdit>(dialog, QStringLiteral("客户名称"))->setText(customer);
        // The content chosen here must bring devices with it: newSiteFromTheMenuRestartsOnIt
        // expects more than zero in the new site.
        Captioned<QComboBox>(dialog, QStringLiteral("内容"))->setCurrentIndex(1);
        Press(dialog, QStringLiteral("确定"));
    });
}

// Returns the folder it was given, or a null string if the site could not be created, so a caller
// can check with isEmpty(). The site has no content of its own, unlike one made through
// AnswerNewSite.
QString MadeSite(const QString& folder, const QString& customer)
{
    Site::Details details;
    details.customer = customer;
    return Site::Create(folder, details, Site::Content::Empty) ? folder : QString();
}

// Arguments are compared as text, so the folder is brought to the cleaned form first; "a//b" and
// "a/b" would otherwise differ.
QStringList SiteArguments(const QString& folder)
{
    return {QStringLiteral("--site"), QDir::cleanPath(folder)};
}

// Loads the site's database into a store of its own and counts there, leaving the window's store
// alone. The database path is relative, hence the change of current folder; it must be changed
// back, since a fixture still in use resolves its files against it.
int DeviceCountOf(const QString& site)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(site);
    CConfigStore store;
    CConfigDatabase(store).LoadAll();
    int devices = 0;
    store.ForEachDevice([&devices](const DeviceRecord&) { ++devices; });
    QDir::setCurrent(previous);
    return devices;
}

// Chooses the 工程 menu's item of the command.
void Choose(CTestWindow& window, CWindowCommands::Command command)
{
    // Items are found by their exact caption, including the "&" shortcut and the dots. A command
    // needs an entry here before it can be passed to Choose, and a caption changed in the menu has
    // to be changed here too.
    const QMap<CWindowCommands::Command, QString> captions{
        {CWindowCommands::NewSite, QStringLiteral("新建工程(&N)...")},
        {CWindowCommands::OpenSite, QStringLiteral("打开工程(&O)...")},
        {CWindowCommands::SiteProperties, QStringLiteral("工程属性(&I)...")},
        {CWindowCommands::ShowWriteHistory, QStringLiteral("写入记录(&H)...")}};
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("siteMenu"));
    // trigger() runs the command at once, including any dialog it opens, so the answers must be
    // registered before Choose is called. actions() returns a copy of the list, which keeps the
    // loop valid if the command alters the menu.
    for (QAction* action : menu->actions())
        if (action->text() == captions[command])
            action->trigger();
}

// Keeps the order of the list, which the tests expect to be newest first.
QStringList RecentFolders()
{
    QStringList folders;
    for (const RecentSites::Entry& entry : RecentSites::List())
        folders << entry.folder;
    return folders;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one of the same name. Tests share the settings and data folders below m_user, which init()
// clears of site entries; windows, stores and work folders are made anew inside each test.
class TestSiteWindow : public QObject
{
    Q_OBJECT

private slots:
    // The user's settings and data folders of this run alone: the functions run side by side.
    void initTestCase()
    {
        // On platforms that follow the XDG rules, QStandardPaths takes its folders from these
        // variables, so they are set before any test asks for a path.
        QVERIFY(m_user.isValid());
        qputenv("XDG_CONFIG_HOME", m_user.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_user.filePath(QStringLiteral("data")).toUtf8());
    }

    // Each test starts with no recent sites and no imported ones.
    void init()
    {
        // Qt Test calls init() before each data row as well. Without the clearing, the import row
        // could meet a folder "乙" left by an earlier import, and the order of recent sites would
        // depend on which tests ran before.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/recent-sites.ini");
        QDir(RecentSites::DefaultSitesFolder()).removeRecursively();
    }

    // The row's value is the caption of the button to press, and it is also the key into the map
    // of expected sites, so the texts must agree in both places.
    void startWithoutDatabaseOffersTheChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("new site") << QStringLiteral("新建工程...");
        QTest::newRow("open site") << QStringLiteral("打开工程...");
        QTest::newRow("import package") << QStringLiteral("导入工程包...");
        QTest::newRow("recent site") << QStringLiteral("打开所选工程");
        QTest::newRow("leave") << QStringLiteral("退出");
    }
    // Each row gets the same surroundings: an existing site, a package made from it and one recent
    // entry. Starting in a folder without a database then brings up the choice dialog, and the
    // row's button decides which site the new instance should be given.
    void startWithoutDatabaseOffersTheChoice()
    {
        QFETCH(QString, choice);
        QTemporaryDir elsewhere;
        const QString existing = MadeSite(elsewhere.filePath(QStringLiteral("甲")), QStringLiteral("甲公司"));
        QVERIFY(!existing.isEmpty());
        const QString package = elsewhere.filePath(QStringLiteral("乙.tvx"));
        QVERIFY(SitePackage::Pack(existing, package));
        RecentSites::Add(existing);
        const QString newPlace = elsewhere.filePath(QStringLiteral("new"));
        // An imported site is named after the package file, not after the site packed in it:
        // "乙.tvx" made from folder "甲" is expected as "乙" in the default sites folder. Leaving has
        // an empty path, which the checks below read as no site.
        const QMap<QString, QString> expected{
            {QStringLiteral("新建工程..."), newPlace + QStringLiteral("/丙")},
            {QStringLiteral("打开工程..."), existing},
            {QStringLiteral("导入工程包..."), RecentSites::DefaultSitesFolder() + QStringLiteral("/乙")},
            {QStringLiteral("打开所选工程"), existing},
            {QStringLiteral("退出"), QString()}};

        CWorkFolder folder;
        CRecordingSink sink;
        CTestWindow window;
        auto choose = AnswerNextDialog<CSiteChoiceDialog>([choice](CSiteChoiceDialog& dialog) {
            // The list holds just the site added above. It has to be selected for the button that
            // opens the selected site; the other rows go by their own button.
            dialog.findChild<CKyListCtrl*>()->SelectItem(0);
            Press(dialog, choice);
        });
        auto newSite = AnswerNewSite(newPlace, QStringLiteral("丙"), QStringLiteral("丙公司"));
        // Importing asks for a file and opening asks for a folder, so the answer depends on the
        // row. Rows that bring up no such dialog leave this answer unused, which is why only the
        // choice dialog's watch is checked.
        auto file = AnswerFileDialog(choice == QStringLiteral("导入工程包...") ? package : existing);
        window.Initialise();

        QVERIFY(choose->seen);
        QVERIFY(!sink.warnings.contains(ConnectFailedText()));
        QVERIFY(!sink.warnings.contains(QStringLiteral("打开文件失败!")));
        // The path is relative to the work folder: being offered a choice must not leave a panel
        // image behind in the folder the program was started in.
        QVERIFY(!QFile::exists(QStringLiteral("PanelCfgV30.pel")));
        const QString site = expected[choice];
        QCOMPARE(window.newInstanceArguments, site.isEmpty() ? QStringList() : SiteArguments(site));
        QCOMPARE(window.newInstances, site.isEmpty() ? 0 : 1);
        // Holds for every row: a chosen site is handed to a new instance, and this window is not
        // shown either way.
        QCOMPARE(window.isVisible(), false);
        if (!site.isEmpty()) {
            QVERIFY(QFile::exists(site + u'/' + CConfigDatabase::DatabasePath()));
            // value(0) gives an empty string for an empty list, so a missing entry fails the
            // comparison instead of indexing out of range.
            QCOMPARE(RecentFolders().value(0), QDir::cleanPath(site));
        }
    }

    void newSiteFromTheMenuRestartsOnIt()
    {
        QTemporaryDir sites;
        WindowFixture f;
        auto newSite = AnswerNewSite(sites.path(), QStringLiteral("丁"), QStringLiteral("丁公司"));
        Choose(f.window, CWindowCommands::NewSite);

        QVERIFY(newSite->seen);
        const QString site = sites.filePath(QStringLiteral("丁"));
        QCOMPARE(f.window.newInstanceArguments, SiteArguments(site));
        Site::Details details;
        QVERIFY(Site::ReadDetails(site, details));
        QCOMPARE(details.customer, QStringLiteral("丁公司"));
        QVERIFY(DeviceCountOf(site) > 0);
    }

    // Confirming without a name must warn once, show the details dialog again, and leave the
    // current window in place when that second dialog is cancelled.
    void newSiteWithoutNameAsksAgain()
    {
        QTemporaryDir sites;
        WindowFixture f;
        std::shared_ptr<CDialogWatch> again;
        auto first = AnswerNextDialog<CSiteDetailsDialog>([&again](CSiteDetailsDialog& dialog) {
            // The second answer is registered from inside the first, before the button is pressed,
            // so that it applies to the repeated dialog and not to the one now open.
            again = AnswerNextDialog<CSiteDetailsDialog>(
                [](CSiteDetailsDialog& shown) { Press(shown, QStringLiteral("取消")); });
            Press(dialog, QStringLiteral("确定"));
        });
        Choose(f.window, CWindowCommands::NewSite);

        // The pointer stays null if the first handler never ran, so it is tested before seen is
        // read.
        QVERIFY(again && again->seen);
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请输入工程名称")});
        QCOMPARE(f.window.newInstances, 0);
        QVERIFY(f.window.isVisible());
    }

    // Only the first site has a customer and a history row, so the two entries show both cases:
    // full details for one, an empty last write for the other.
    void recentSitesAfterTwoOpens()
    {
        QTemporaryDir sites;
        const QString first = MadeSite(sites.filePath(QStringLiteral("一")), QStringLiteral("一号客户"));
        const QString second = MadeSite(sites.filePath(QStringLiteral("二")), {});
        AppendWrite(UdpTarget, QStringLiteral("写完成!"), first + u'/' + WriteHistory::Path());
        for (const QString& site : {first, second}) {
            WindowFixture f;
            auto file = AnswerFileDialog(site);
            Choose(f.window, CWindowCommands::OpenSite);
            QCOMPARE(f.window.newInstanceArguments, SiteArguments(site));
        }

        const std::vector<RecentSites::Entry> recent = RecentSites::List();
        // The second site was opened last and therefore leads; the first, with its customer and
        // write, is at index 1 here and in the menu below.
        QCOMPARE(RecentFolders(), (QStringList{second, first}));
        QCOMPARE(recent[1].customer, QStringLiteral("一号客户"));
        QCOMPARE(recent[1].lastWrite, QStringLiteral("2026-03-01 10:00:00 写完成!"));
        QCOMPARE(recent[0].lastWrite, QString());

        WindowFixture f;
        QMenu* menu = f.window.findChild<QMenu*>(QStringLiteral("recentSitesMenu"));
        // The menu is never popped up here, so the signal that precedes showing it is sent by hand
        // to have its entries filled in.
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("一号客户 · 2026-03-01 10:00:00 写完成! — ") + first);
        menu->actions()[1]->trigger();
        QCOMPARE(f.window.newInstanceArguments, SiteArguments(first));
    }

    void recentSitesKeepTheNewestTen()
    {
        QTemporaryDir sites;
        QStringList made;
        // The bound is inclusive, so one site more than the limit is made. With a limit of 10,
        // sites "0" to "10" are added; prepending makes made[0] "10" and made[10] "0", and the
        // latter must have dropped out.
        for (int n = 0; n <= RecentSites::KeptSites; ++n) {
            made.prepend(MadeSite(sites.filePath(QString::number(n)), {}));
            RecentSites::Add(made.first());
        }
        QCOMPARE(RecentFolders(), made.mid(0, RecentSites::KeptSites));
        // Adding the oldest site still listed, "1" in that example, moves it to the front without
        // a second entry, so the size stays at the limit.
        RecentSites::Add(made[RecentSites::KeptSites - 1]);
        QCOMPARE(RecentFolders().first(), made[RecentSites::KeptSites - 1]);
        QCOMPARE(RecentFolders().size(), RecentSites::KeptSites);
        // A site removed since is no choice any more.
        QVERIFY(QDir(made.first()).removeRecursively());
        QCOMPARE(RecentSites::Last(), made[RecentSites::KeptSites - 1]);
    }

    void propertiesSaveSiteIni()
    {
        WindowFixture f;
        auto properties = AnswerNextDialog<CSiteDetailsDialog>([](CSiteDetailsDialog& dialog) {
            Captioned<QLineEdit>(dialog, QStringLiteral("客户名称"))->setText(QStringLiteral("戊公司"));
            Captioned<QLineEdit>(dialog, QStringLiteral("电话"))->setText(QStringLiteral("010-12345678"));
            // The line break is deliberate: notes of several lines must come back from the saved
            // details unchanged.
            Captioned<QPlainTextEdit>(dialog, QStringLiteral("备注"))->setPlainText(QStringLiteral("二楼\n机房"));
            Press(dialog, QStringLiteral("确定"));
        });
        Choose(f.window, CWindowCommands::SiteProperties);

        Site::Details details;
        QVERIFY(Site::ReadDetails(f.folder.Path(), details));
        QCOMPARE(details.customer, QStringLiteral("戊公司"));
        QCOMPARE(details.phone, QStringLiteral("010-12345678"));
        QCOMPARE(details.notes, QStringLiteral("二楼\n机房"));
        // The customer now stands where the folder's name stood, followed by the full-width
        // bracket that opens the path. The text may follow a little later, hence the retry; no
        // restart is needed for it.
        QTRY_VERIFY(f.window.StatusBar().SiteText().startsWith(QStringLiteral("戊公司（")));
        QCOMPARE(f.window.newInstances, 0);
    }

    void statusBarFollowsWritesAndChanges()
    {
        WindowFixture f;
        // The retry keeps events running until the status bar has settled, so the plain
        // comparisons after it can read the other texts directly.
        QTRY_COMPARE(f.window.StatusBar().LastWriteText(), QStringLiteral("尚未写入主机"));
        QCOMPARE(f.window.StatusBar().DatabaseText(), QStringLiteral("数据库已加载"));
        QCOMPARE(f.window.StatusBar().SiteText(),
                 QStringLiteral("%1（%2）").arg(QFileInfo(f.folder.Path()).fileName(), f.folder.Path()));
        // With no write on record there is no panel to compare the configuration with, so nothing
        // is claimed about a match.
        QCOMPARE(f.window.StatusBar().MatchText(), QString());

        // Both halves are needed for a match: the copy says what the panel holds, and the history
        // row says which target was written last. They are written as files without the window's
        // involvement, so Refresh() is called to have them read.
        RecordWholeImage(f.Store(), UdpTarget);
        AppendWrite(UdpTarget);
        f.window.StatusBar().Refresh();
        QTRY_COMPARE(f.window.StatusBar().MatchText(), QStringLiteral("与主机一致"));
        QCOMPARE(f.window.StatusBar().LastWriteText(),
                 QStringLiteral("最近写入：127.0.0.1:5005 2026-03-01 10:00:00 写完成!"));

        // A change in the store is noticed without Refresh(). The reference is kept so that
        // exactly this device can be removed again, which brings the image back to what the copy
        // holds.
        DeviceRecord& device = AddDevice(f.Store(), 0, 1, {.name = QStringLiteral("新")});
        QTRY_VERIFY(f.window.StatusBar().MatchText().endsWith(QStringLiteral("项未写入")));
        QVERIFY(f.window.StatusBar().MatchText() != QStringLiteral("0项未写入"));
        f.Store().RemoveDevice(&device);
        QTRY_COMPARE(f.window.StatusBar().MatchText(), QStringLiteral("与主机一致"));

        // A panel never written at all lacks every item.
        QVERIFY(CPanelCopy::Remove(CPanelCopy::PathFor(UdpTarget)));
        CPanelCopy nothing;
        QByteArray image;
        QVERIFY(AssembledImage(f.Store(), QStringLiteral("PanelCfgV30.pel"), image));
        // The expected number is worked out, not fixed, so it follows the fixture's contents. The
        // description is counted as two entries to an item: 8 entries would mean "4项未写入".
        const qsizetype items = PanelChanges::Describe(image, nothing).size() / 2;
        f.window.StatusBar().Refresh();
        QTRY_COMPARE(f.window.StatusBar().MatchText(), QStringLiteral("%1项未写入").arg(items));
    }

    // A real write of the whole configuration to the simulator over UDP, from the window's 写入: the status
    // bar then names the write and finds the panel holding the image; a device added afterwards is an item
    // not yet written.
    void statusBarAfterARealWrite()
    {
        WindowFixture f;
        QVERIFY(FileBytes::Write(QStringLiteral("Tarvex.ini"), "[Network]\nLocalAddress=127.0.0.1\n"));
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the dialog
        // is then given the port the simulator reports.
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        bool written = false;
        auto shown = AnswerNextDialog<CWriteDialog>([&](CWriteDialog& dialog) {
            QSignalSpy ended(&dialog.Session(), &CTransferSession::WriteControlsEnabled);
            Captioned<QLineEdit>(dialog, QStringLiteral("目的IP"))->setText(QStringLiteral("127.0.0.1"));
            Captioned<QLineEdit>(dialog, QStringLiteral("源端口"))->setText(QStringLiteral("0"));
            Captioned<QLineEdit>(dialog, QStringLiteral("目的端口"))->setText(QString::number(simulator.UdpPort()));
            // The chain stops at the first press that fails, so the wait of up to two minutes
            // starts only once the write has been asked for. The dialog is closed in either case,
            // which lets ClickButton return to the test.
            written = Press(dialog, QStringLiteral("UDP发送")) && Press(dialog, QStringLiteral("启动"))
                      && Press(dialog, QStringLiteral("写入所有的配置")) && ended.wait(120000);
            dialog.reject();
        });
        f.window.ClickButton(QStringLiteral("写入"));
        QVERIFY(shown->seen);
        QVERIFY(written);
        QTRY_COMPARE(f.window.StatusBar().MatchText(), QStringLiteral("与主机一致"));
        const QString lastWrite = f.window.StatusBar().LastWriteText();
        // The time of a real write is not known beforehand, so only the target before it and the
        // result after it are compared.
        QVERIFY2(lastWrite.startsWith(QStringLiteral("最近写入：127.0.0.1:%1 ").arg(simulator.UdpPort())),
                 qPrintable(lastWrite));
        QVERIFY2(lastWrite.endsWith(QStringLiteral(" 完成")), qPrintable(lastWrite));

        AddDevice(f.Store(), 0, 9, {.name = QStringLiteral("新")});
        QTRY_VERIFY(f.window.StatusBar().MatchText().endsWith(QStringLiteral("项未写入")));
        QVERIFY(simulator.Stop());
    }

    // Sets up the work folder by hand instead of using WindowFixture, because the unreadable file
    // must be in place before the window initialises. It is closed first so that its bytes are on
    // disk, and the warning must come exactly once.
    void statusBarTellsOfAFailedDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        QFile file(CConfigDatabase::DatabasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database at all");
        file.close();
        CTestWindow window;
        window.Initialise();
        QCOMPARE(sink.warnings.count(ConnectFailedText()), 1);
        QTRY_COMPARE(window.StatusBar().DatabaseText(), QStringLiteral("数据库未加载"));
    }

    // Rows appear in the order they were appended. Of the columns checked, 2 holds the target, 5
    // the frames sent out of the total, and 6 the result.
    void writeHistoryWindowListsTheRows()
    {
        WindowFixture f;
        AppendWrite(UdpTarget);
        AppendWrite(QStringLiteral("tcp_10.0.0.9_4001"), QStringLiteral("通讯超时"));
        auto shown = AnswerNextDialog<CWriteHistoryWindow>([](CWriteHistoryWindow& window) {
            const CKyListCtrl& list = window.List();
            QCOMPARE(list.rowCount(), 2);
            QCOMPARE(list.ItemText(0, 2), UdpTarget);
            QCOMPARE(list.ItemText(1, 6), QStringLiteral("通讯超时"));
            QCOMPARE(list.ItemText(1, 5), QStringLiteral("12/12"));
            QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
            window.accept();
        });
        Choose(f.window, CWindowCommands::ShowWriteHistory);
        QVERIFY(shown->seen);
    }

    // The form of the last target decides the transport shown: "tcp_server.site_4001" selects TCP
    // with host "server.site", and the serial key for 3 selects COM3. A target of no known form is
    // expected to give the serial transport with COM1.
    void writeDialogReopensOnTheLastTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("udp") << UdpTarget << QStringLiteral("UDP发送") << QStringLiteral("目的端口")
                             << QStringLiteral("5005");
        QTest::newRow("tcp") << QStringLiteral("tcp_server.site_4001") << QStringLiteral("TCP发送")
                             << QStringLiteral("主机") << QStringLiteral("server.site");
        QTest::newRow("serial") << CSerialLink::CopyKey(3) << QStringLiteral("串口发送") << QStringLiteral("选择")
                                << QStringLiteral("COM3");
        QTest::newRow("unknown") << QStringLiteral("nowhere") << QStringLiteral("串口发送") << QStringLiteral("选择")
                                 << QStringLiteral("COM1");
    }
    void writeDialogReopensOnTheLastTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, radio);
        QFETCH(QString, field);
        QFETCH(QString, value);
        CWorkFolder folder;
        CRecordingSink sink;
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath()));
        QDir().mkpath(QStringLiteral("panels"));
        // The history row is in place before the window starts and the dialog opens, since the
        // dialog takes its first settings from the last target.
        AppendWrite(target);
        CTestWindow window;
        window.Initialise();
        QString shownValue;
        QString checked;
        auto shown = AnswerNextDialog<CWriteDialog>([&](CWriteDialog& dialog) {
            for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
                if (button->isChecked())
                    checked = button->text();
            // The field is a line edit in the network rows and a combo box in the serial ones, so
            // the lookup by caption is tried for one type and then the other.
            if (auto* edit = Captioned<QLineEdit>(dialog, field))
                shownValue = edit->text();
            else
                shownValue = Captioned<QComboBox>(dialog, field)->currentText();
            dialog.reject();
        });
        window.ClickButton(QStringLiteral("写入"));
        QVERIFY(shown->seen);
        QCOMPARE(checked, radio);
        QCOMPARE(shownValue, value);
    }

private:
    // Lives as long as the test object and deletes the settings and imported sites with it.
    QTemporaryDir m_user;
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included here, after the definition.
QTEST_MAIN(TestSiteWindow)
#include "test_site_window.moc"

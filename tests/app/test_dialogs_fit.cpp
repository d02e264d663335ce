#include "app/about_dialog.h"
#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/window_fit.h"
#include "editors/buzzer_link_dialog.h"
#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"
#include "editors/display_link_dialog.h"
#include "editors/import_errors_dialog.h"
#include "editors/link_editor_dialog.h"
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "image/config_image.h"
#include "report/programming_report.h"
#include "settings/ic_card_dialog.h"
#include "settings/keyboard_dialog.h"
#include "settings/network_dialog.h"
#include "settings/phone_dialog.h"
#include "store/config_database.h"
#include "transfer/write_dialog.h"

#include "dialog_driver.h"
#include "pdf_text.h"
#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QAction>
#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace StoreBuilder;

namespace {

constexpr QSize ScreenSize(1024, 768);

// The program folder and the main window every dialog of the program opens over, with one device, zone
// and link so that the editors have records to show.
struct Program
{
    CWorkFolder folder;
    CRecordingSink sink;
    bool created = CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")).Ok();
    CMainWindow window;
    CConfigImage image;
    WriteTargetMemory target;
    DeviceRecord* device = nullptr;
    ZoneRecord* zone = nullptr;

    Program()
    {
        window.Initialise();
        window.show();
        CConfigStore& store = window.Store();
        device = &AddSavedDevice(store, 0, 1, {QStringLiteral("值班主机"), 2, QStringLiteral("1234"), 8, 0});
        zone = &AddSavedZone(store, *device, 1, {QStringLiteral("前门"), 1, 1});
        AddSavedLink(store, *zone, 1, device, {1, 12, 30});
        image.EnsureExists();
        sink.Clear();
    }
};

// Opens one dialog of the program modally, as its command does.
using Opener = std::function<void(Program&)>;

using Maker = std::function<std::unique_ptr<QDialog>(Program&)>;

Opener Modal(Maker make)
{
    return [make](Program& program) { make(program)->exec(); };
}

// Shows a dialog and presses one of its buttons, which opens the dialog under test modally.
Opener ThroughButton(Maker make, const QString& caption)
{
    return [make, caption](Program& program) {
        std::unique_ptr<QDialog> outer = make(program);
        outer->show();
        Press(*outer, caption);
    };
}

QStringList ManyImportErrors()
{
    QStringList errors;
    for (int row = 2; row < 300; ++row)
        errors << QStringLiteral("设备表 第%1行：设备名称不能为空").arg(row);
    return errors;
}

// Where a dialog went on the screen, the screen's work area, and which of the buttons the user needs it
// fails to show there.
struct Placement
{
    QByteArray dialog;
    QRect frame;
    QRect workArea;
    QStringList unreachable;
};

// A button is reachable when it is shown as a whole: on the screen's work area and not cut off by
// its dialog or a scrolled area around it.
bool Reachable(const QPushButton& button, const QRect& workArea)
{
    const QRect onScreen(button.mapToGlobal(QPoint(0, 0)), button.size());
    return button.isVisible() && workArea.contains(onScreen) && button.visibleRegion().boundingRect() == button.rect();
}

// Every button the dialog shows is checked; the needed ones must be among them.
Placement PlacementOf(QDialog& dialog, const QStringList& needed)
{
    const QRect workArea = dialog.screen()->availableGeometry();
    Placement placement{dialog.metaObject()->className(), dialog.frameGeometry(), workArea, needed};
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&dialog))
            continue;
        if (Reachable(*button, workArea))
            placement.unreachable.removeAll(button->text());
        else
            placement.unreachable << button->text();
    }
    return placement;
}

// The print preview's own 打印 in its tool bar.
QAction* PrintAction(QPrintPreviewDialog& preview)
{
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChild<QToolBar*>()->actions())
        if (action->text() == print)
            return action;
    return nullptr;
}

// How far from the left edge of its page the report's leftmost word stands, in points.
qreal LeftmostWord(const QString& pdf)
{
    qreal left = 1e9;
    for (const QList<PlacedWord>& page : PdfWords(pdf))
        for (const PlacedWord& word : page)
            left = std::min(left, word.box.left());
    return left;
}

} // namespace

class TestDialogsFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QApplication::primaryScreen()->availableGeometry(), QRect(QPoint(0, 0), ScreenSize));
    }

    // Every dialog of the program on the smallest screen it is made for: its frame within the work area
    // and the buttons that save or end it shown there in full.
    void everyDialogFitsTheScreen_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QStringList>("needed");
        const auto row = [](const char* name, Opener open, QStringList needed) {
            QTest::newRow(name) << open << needed;
        };
        using P = Program;
        row("device list", Modal([](P& p) { return std::make_unique<CDeviceListDialog>(p.window.Store(), &p.window); }),
            {QStringLiteral("添加设备"), QStringLiteral("导入")});
        row("device editor", Modal([](P& p) {
                return std::make_unique<CDeviceEditorDialog>(p.window.Store(), EditMode::Add, 0, nullptr, &p.window);
            }),
            {QStringLiteral("确定"), QStringLiteral("取消")});
        row("zone list",
            Modal([](P& p) { return std::make_unique<CZoneListDialog>(p.window.Store(), p.device, &p.window); }),
            {QStringLiteral("添加防区"), QStringLiteral("防区联动")});
        row("zone editor", Modal([](P& p) {
                return std::make_unique<CZoneEditorDialog>(p.window.Store(), EditMode::Modify, p.device, p.zone,
                                                           &p.window);
            }),
            {QStringLiteral("确定"), QStringLiteral("取消")});
        row("zone link list",
            Modal([](P& p) { return std::make_unique<CZoneLinkListDialog>(p.window.Store(), p.zone, &p.window); }),
            {QStringLiteral("添加"), QStringLiteral("删除")});
        row("link editor", Modal([](P& p) {
                return std::make_unique<CLinkEditorDialog>(p.window.Store(), EditMode::Add, p.zone, nullptr, &p.window);
            }),
            {QStringLiteral("确定"), QStringLiteral("取消")});
        row("buzzer links",
            Modal([](P& p) { return std::make_unique<CBuzzerLinkDialog>(p.window.Store(), p.device, &p.window); }),
            {QStringLiteral("添加"), QStringLiteral("删除")});
        row("display links",
            Modal([](P& p) { return std::make_unique<CDisplayLinkDialog>(p.window.Store(), p.device, &p.window); }),
            {QStringLiteral("添加"), QStringLiteral("删除")});
        row("keyboards",
            Modal([](P& p) { return std::make_unique<CKeyboardDialog>(p.image, p.window.Store(), &p.window); }),
            {QStringLiteral("保存该键盘信息")});
        row("phone", Modal([](P& p) { return std::make_unique<CPhoneDialog>(p.image, &p.window); }),
            {QStringLiteral("保存当前信息")});
        row("system", Modal([](P& p) { return std::make_unique<CNetworkDialog>(p.image, &p.window); }),
            {QStringLiteral("保存当前信息")});
        row("ic card and voice", Modal([](P& p) { return std::make_unique<CIcCardDialog>(p.image, &p.window); }),
            {QStringLiteral("保存当前配置"), QStringLiteral("录 音"), QStringLiteral("试 听")});
        row("write", Modal([](P& p) { return std::make_unique<CWriteDialog>(p.target, p.window.Store(), &p.window); }),
            {QStringLiteral("写入选择的配置项"), QStringLiteral("写声音文件")});
        row("about", Modal([](P& p) { return std::make_unique<CAboutDialog>(&p.window); }), {QStringLiteral("确定")});
        row("import errors",
            Modal([](P& p) { return std::make_unique<CImportErrorsDialog>(ManyImportErrors(), &p.window); }),
            {QStringLiteral("确定")});
        row("export file",
            ThroughButton([](P& p) { return std::make_unique<CDeviceListDialog>(p.window.Store(), &p.window); },
                          QStringLiteral("导出")),
            {});
        row("report preview", [](P& p) { Press(p.window, QStringLiteral("打印报告")); }, {});
        row("warning", [](P&) { CGuiMessageSink().Warning(QStringLiteral("连接数据库失败")); },
            {QStringLiteral("确定")});
        row("question", [](P&) { CGuiMessageSink().Question(QStringLiteral("确定要退出配置系统吗？")); },
            {QStringLiteral("确定"), QStringLiteral("取消")});
    }

    void everyDialogFitsTheScreen()
    {
        QFETCH(Opener, open);
        QFETCH(QStringList, needed);
        Program program;
        QVERIFY(program.created);
        Placement placement;
        bool exposed = false;
        const auto watch = AnswerNextDialog<QDialog>([&](QDialog& dialog) {
            exposed = QTest::qWaitForWindowExposed(&dialog);
            placement = PlacementOf(dialog, needed);
            dialog.reject();
        });
        open(program);
        QVERIFY(watch->seen);
        QVERIFY(exposed);
        QVERIFY2(placement.workArea.contains(placement.frame),
                 qPrintable(QStringLiteral("%1 is %2 x %3")
                                .arg(QString::fromLatin1(placement.dialog))
                                .arg(placement.frame.width())
                                .arg(placement.frame.height())));
        QCOMPARE(placement.unreachable, QStringList());
    }

    // At 1024 px the preview's 打印 stands on its tool bar, not in the overflow, and what it prints keeps
    // the margins of the report tarvex-cli writes.
    void previewPrintsWithTheReportMargins()
    {
        Program program;
        const QString printed = program.folder.File(QStringLiteral("printed.pdf"));
        bool exposed = false;
        bool printOnScreen = false;
        std::shared_ptr<CDialogWatch> printDialog;
        const auto preview = AnswerNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
            exposed = QTest::qWaitForWindowExposed(&dialog);
            QAction* print = PrintAction(dialog);
            const QWidget* button = print ? dialog.findChild<QToolBar*>()->widgetForAction(print) : nullptr;
            printOnScreen = button && button->isVisible()
                            && dialog.screen()->availableGeometry().contains(
                                QRect(button->mapToGlobal(QPoint()), button->size()));
            dialog.printer()->setOutputFileName(printed);
            printDialog = AnswerNextDialog<QPrintDialog>([](QPrintDialog& chooser) { chooser.accept(); });
            if (print)
                print->trigger();
            if (dialog.isVisible())
                dialog.reject();
        });
        QVERIFY(Press(program.window, QStringLiteral("打印报告")));
        QVERIFY(preview->seen && exposed);
        QVERIFY(printOnScreen);
        QVERIFY(printDialog && printDialog->seen);

        const QString written = program.folder.File(QStringLiteral("written.pdf"));
        QVERIFY(ProgrammingReport::WritePdf(program.window.Store(), written, {}));
        constexpr qreal FifteenMillimetres = 15 * 72 / 25.4;
        QVERIFY2(LeftmostWord(printed) >= FifteenMillimetres - 1, qPrintable(QString::number(LeftmostWord(printed))));
        QVERIFY2(qAbs(LeftmostWord(printed) - LeftmostWord(written)) < 1,
                 qPrintable(QStringLiteral("%1 / %2").arg(LeftmostWord(printed)).arg(LeftmostWord(written))));
    }
};

// The screen is chosen before the application starts: the offscreen platform of 1024 x 768 pixels.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TARVEX_SCREEN_CONFIG);
    QApplication application(argc, argv);
    WindowFit::InstallForEveryWindow(application);
    TestDialogsFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialogs_fit.moc"

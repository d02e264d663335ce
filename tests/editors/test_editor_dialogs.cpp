/*
 * Checks what eight list and editor dialogs have in common, with one data row per dialog and a
 * fresh store for each row. A row carries the dialog's class name as text, and Open turns it into
 * an instance over the records that CEverything has saved. Three tests run over those rows:
 * captions and tab focus, the Enter key, and scaling to the screen. The scaling test depends on
 * the screen size that initTestCase checks, and it switches the adjustment off again before the
 * next row runs.
 */
#include "editors/buzzer_link_dialog.h"
#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"
#include "editors/display_link_dialog.h"
#include "editors/link_editor_dialog.h"
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "kalvo.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// One device with a zone and a linkage, so every dialog has something to open for.
struct CEverything
{
    // Members initialise in declaration order and each one needs those before it: the zone is
    // added to the device, the linkage to the zone. Reordering the fields below would hand unbound
    // references to the helpers.
    explicit CEverything(CConfigStore& store)
        : device(AddSavedDevice(store, 2, 1, EditableDevice())), zone(AddSavedZone(store, device, 1,
                                                                                   {.name = QStringLiteral("zone")})),
          link(AddSavedLink(store, zone, 1, &device, {.type = 1, .outputPos = 1, .resetTime = 30}))
    {
    }

    DeviceRecord& device;
    ZoneRecord& zone;
    LinkRecord& link;
};

// Editors open in Modify mode on saved records, so Enter can confirm them without anything being
// typed. The 2 passed to the device editor has to match the communicator index under which
// CEverything saved the device.
std::unique_ptr<QDialog> Open(const QString& name, CConfigStore& store, CEverything& all)
{
    if (name == u"CDeviceListDialog")
        return std::make_unique<CDeviceListDialog>(store);
    if (name == u"CDeviceEditorDialog")
        return std::make_unique<CDeviceEditorDialog>(store, EditMode::Modify, 2, &all.device);
    if (name == u"CZoneListDialog")
        return std::make_unique<CZoneListDialog>(store, &all.device);
    if (name == u"CZoneEditorDialog")
        return std::make_unique<CZoneEditorDialog>(store, EditMode::Modify, &all.device, &all.zone);
    if (name == u"CZoneLinkListDialog")
        return std::make_unique<CZoneLinkListDialog>(store, &all.zone);
    if (name == u"CLinkEditorDialog")
        return std::make_unique<CLinkEditorDialog>(store, EditMode::Modify, &all.zone, &all.link);
    if (name == u"CBuzzerLinkDialog")
        return std::make_unique<CBuzzerLinkDialog>(store, &all.device);
    // A name that matches nothing above also ends here, so a mistyped row shows up through the
    // title comparison in the caption test.
    return std::make_unique<CDisplayLinkDialog>(store, &all.device);
}

// How assistive technology names a control: its accessible name, else its buddy label, else its text.
QString SpokenName(const QWidget& control, const QWidget& dialog)
{
    if (!control.accessibleName().isEmpty())
        return control.accessibleName();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() == &control)
            return label->text();
    if (const auto* check = qobject_cast<const QCheckBox*>(&control))
        return check->text();
    // An empty result fails the caption test, so a line edit or a list needs either an accessible
    // name or a label that has it as buddy.
    return {};
}

// Three tests take their rows from here, but the title column is fetched by the caption test
// alone.
void AddDialogRows()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::newRow("device list") << "CDeviceListDialog" << "设备列表";
    QTest::newRow("device editor") << "CDeviceEditorDialog" << "设备信息";
    // Titles count communicators from 1: the device is saved under index 2 and appears as 通讯机3.
    QTest::newRow("zone list") << "CZoneListDialog"
                               << "防区列表 - 通讯机3 设备1 dev";
    QTest::newRow("zone editor") << "CZoneEditorDialog" << "防区信息";
    QTest::newRow("linkage list") << "CZoneLinkListDialog"
                                  << "防区联动 - 通讯机3 设备1 dev 防区1 zone";
    QTest::newRow("linkage editor") << "CLinkEditorDialog" << "联动信息";
    QTest::newRow("buzzer linkages") << "CBuzzerLinkDialog"
                                     << "联动 显示/蜂鸣器 - 通讯机3 设备1 dev";
    QTest::newRow("display linkages") << "CDisplayLinkDialog"
                                      << "设备联动显示 - 通讯机3 设备1 dev";
}

} // namespace

// What every editor dialog shares: its title, controls that assistive technology and the keyboard reach
// by their captions, and the window adjustment when it opens.
class TestEditorDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The scaling test divides this exact size by its design size, so on another screen its
    // expected numbers would be wrong.
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 984)); }

    void everyInputIsFoundByItsCaption_data() { AddDialogRows(); }
    void everyInputIsFoundByItsCaption()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        CEditorFixture f;
        CEverything all(f.store);
        const auto window = Open(dialog, f.store, all);
        QCOMPARE(window->windowTitle(), title);
        int inputs = 0;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const bool input = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)
                || qobject_cast<QCheckBox*>(control) || qobject_cast<QAbstractItemView*>(control);
            // Skips the inner parts of a list, such as a table's header views, which are item
            // views themselves but have no caption of their own.
            if (!input || qobject_cast<QAbstractItemView*>(control->parentWidget()))
                continue;
            // Skips the popup list of a combo box. It sits in a container widget inside the box,
            // so the box is its grandparent.
            if (control->parentWidget() && qobject_cast<QComboBox*>(control->parentWidget()->parentWidget()))
                continue;
            ++inputs;
            QVERIFY2(!SpokenName(*control, *window).isEmpty(), control->metaObject()->className());
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, control->metaObject()->className());
        }
        // Without this count, a dialog in which no input was found would pass with nothing
        // checked.
        QVERIFY(inputs >= 1);
    }

    void captionsAreTheBuddiesOfTheirFields()
    {
        CEditorFixture f;
        CEverything all(f.store);
        CDeviceEditorDialog editor(f.store, EditMode::Add, 2, nullptr);
        QStringList captions;
        for (const QLabel* label : editor.findChildren<QLabel*>())
            if (label->buddy())
                captions << label->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("设备编号："), QStringLiteral("设备类型："), QStringLiteral("设备名称："),
                                        QStringLiteral("设备密码："), QStringLiteral("输出个数："),
                                        QStringLiteral("在线检测时间：")}));
    }

    // Enter confirms an editor as 确定 does; in a list dialog it runs no command the user did not point at.
    void enterConfirmsEditorsOnly_data() { AddDialogRows(); }
    void enterConfirmsEditorsOnly()
    {
        QFETCH(QString, dialog);
        // True for the device, zone and linkage editors; the other five class names end in
        // ListDialog or LinkDialog.
        const bool editor = dialog.endsWith(u"EditorDialog");
        CEditorFixture f;
        CEverything all(f.store);
        const auto window = Open(dialog, f.store, all);
        window->show();
        // A command that Enter wrongly ran would open its dialog; close it so the run goes on.
        const auto opened = AnswerNextDialog<QDialog>([](QDialog& other) { other.reject(); });
        // Enter goes to the widget that has the focus, as it would for a user, or to the window
        // itself when there is none.
        QWidget* focused = window->focusWidget();
        QTest::keyClick(focused ? focused : window.get(), Qt::Key_Return);
        QVERIFY(!opened->seen);
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(window->isVisible(), !editor);
        // Rejected is also the value a dialog starts with, so for a list it is the visibility
        // check above that shows it stayed open.
        QCOMPARE(window->result(), int(editor ? QDialog::Accepted : QDialog::Rejected));
    }

    void openingFitsTheDialogToTheScreen_data() { AddDialogRows(); }
    void openingFitsTheDialogToTheScreen()
    {
        QFETCH(QString, dialog);
        CEditorFixture f;
        CEverything all(f.store);
        // Taken before the adjustment is switched on. The temporary dialog is destroyed at the end
        // of this statement and only its size is kept.
        const QSize designed = Open(dialog, f.store, all)->size();

        QFile settings(QStringLiteral("KyAdjust.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[KyAdjust]\nUseAdjust=1\nAdjustFont=0\nPopAdjust=1\n");
        // Closing flushes the text to disk before the path is handed to AdjustMainWnd.
        settings.close();
        QDialog mainWindow;
        AdjustMainWnd(&mainWindow, 1024, 738, QStringLiteral("./KyAdjust.ini"));
        const QSize adjusted = Open(dialog, f.store, all)->size();
        // Comes before the checks because a failing QVERIFY2 returns at once, and the adjustment
        // would then still be on for the next row.
        AdjustRelease();

        // The adjustment scales by the screen's share of the design size, give or take its rounding.
        QVERIFY2(qAbs(adjusted.width() - designed.width() * 1280.0 / 1024) <= 1, qPrintable(QString::number(adjusted.width())));
        // Width and height scale separately: 1280 / 1024 turns a designed width of 400 into 500,
        // and 984 / 738 turns a designed height of 300 into 400.
        QVERIFY2(qAbs(adjusted.height() - designed.height() * 984.0 / 738) <= 1, qPrintable(QString::number(adjusted.height())));
    }
};

QTEST_MAIN(TestEditorDialogs)
#include "test_editor_dialogs.moc"

/*
 * Drives the export and import buttons of the device list dialog as a user would and checks what
 * comes out: files, messages, questions and list rows. Every test body builds its own fixture,
 * then the dialog, then arms an answer for the file dialog, and only then presses the button. That
 * order matters, because the dialog is opened and answered while the press is still running. Later
 * checks read the recording sink and the list control.
 */
#include "editors/device_list_dialog.h"
#include "editors/import_errors_dialog.h"
#include "exchange/installation_sheets.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// Picks path in the next file dialog, as the installer types it and presses the dialog's button.
std::shared_ptr<CDialogWatch> ChooseFile(const QString& path)
{
    return AnswerNextDialog<QFileDialog>([path](QFileDialog& chooser) {
        chooser.selectFile(path);
        // QFileDialog makes accept() protected, so the call goes through the public virtual of
        // QDialog and still runs the file dialog's own version.
        static_cast<QDialog&>(chooser).accept();
    });
}

QStringList Names(const CKyListCtrl& list)
{
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.ItemText(row, 1);
    return names;
}

struct CSheetDialogFixture
{
    CSheetDialogFixture()
    {
        CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath());
        AddSavedDevice(store, 0, 1, {QStringLiteral("主机"), 2, QStringLiteral("1"), 8, 0});
    }

    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // store and outlasts it.
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
};

} // namespace

class TestSheetDialogs : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheChosenWorkbook()
    {
        CSheetDialogFixture fixture;
        CDeviceListDialog dialog(fixture.store);
        const QString path = fixture.folder.File(QStringLiteral("out.xls"));
        const auto watch = ChooseFile(path);
        QVERIFY(Press(dialog, QStringLiteral("导出")));
        QVERIFY(watch->seen);
        QVERIFY(QFile::exists(path));
        // The fixture saves one device and nothing else, hence 1, 0, 0, 0. Comparing the whole
        // list also fails on a second message.
        QCOMPARE(fixture.sink.information,
                 QStringList{QStringLiteral("已导出：设备 1 个，防区 0 个，防区联动 0 个，蜂鸣器联动 0 个")});
    }

    void importWithReplaceAsksAndShowsTheNewDevices()
    {
        CSheetDialogFixture fixture;
        CConfigStore other;
        // The fixture's device has number 1 and another name, so if it survived the import, Names
        // would return a third entry.
        AddDevice(other, 0, 7, {QStringLiteral("新设备"), 1, QStringLiteral("5"), 8, 0});
        AddDevice(other, 0, 9, {QStringLiteral("另一个"), 1, QStringLiteral("5"), 8, 0});
        const QString path = fixture.folder.File(QStringLiteral("in.csv"));
        QVERIFY(InstallationSheets::Export(other, path));

        CDeviceListDialog dialog(fixture.store);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("替换现有内容"))
                box->setChecked(true);
        const auto watch = ChooseFile(InstallationSheets::TableFile(path, QStringLiteral("设备表")));
        QVERIFY(Press(dialog, QStringLiteral("导入")));
        QVERIFY(watch->seen);
        QCOMPARE(fixture.sink.questions,
                 QStringList{QStringLiteral("导入将替换现有的全部设备、防区和联动，确定要导入吗？")});
        QCOMPARE(Names(*dialog.findChild<CKyListCtrl*>()), (QStringList{QStringLiteral("新设备"), QStringLiteral("另一个")}));
        // A failed QCOMPARE leaves the test, so first() below is not reached with an empty list.
        QCOMPARE(fixture.sink.information.size(), 2);
        QVERIFY2(fixture.sink.information.first().startsWith(QStringLiteral("导入前的数据库已备份到 ")),
                 qPrintable(fixture.sink.information.first()));
        // Exactly one file: a missing backup and a second one both fail.
        QCOMPARE(QDir(QStringLiteral("DB/backup")).entryList(QDir::Files).size(), 1);
    }

    // The first filter of both file dialogs takes every kind of file the exchange reads and writes.
    void theFileDialogsOfferEveryFormatAtOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("export") << QStringLiteral("导出");
        QTest::newRow("import") << QStringLiteral("导入");
    }

    // Runs once for each row of the data function, with button holding that row's caption.
    void theFileDialogsOfferEveryFormatAtOnce()
    {
        QFETCH(QString, button);
        CSheetDialogFixture fixture;
        CDeviceListDialog dialog(fixture.store);
        QString filter;
        const auto watch = AnswerNextDialog<QFileDialog>([&filter](QFileDialog& chooser) {
            filter = chooser.selectedNameFilter();
            // Rejecting leaves no file chosen, so the test ends with the filter read and nothing
            // to transfer.
            static_cast<QDialog&>(chooser).reject();
        });
        QVERIFY(Press(dialog, button));
        QVERIFY(watch->seen);
        QVERIFY2(filter.contains(QStringLiteral("(*.xls *.xlsx *.csv)")), qPrintable(filter));
    }

    void aFailedImportListsEveryError()
    {
        CSheetDialogFixture fixture;
        const QString path = fixture.folder.File(QStringLiteral("bad_设备表.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header counts as row 1, so the errors name rows 2 and 3. Row 2 reuses number 1,
        // which the fixture's device already holds, and row 3 has a free number but an empty name.
        file.write(QStringLiteral("\"通讯机\",\"设备编号\",\"设备类型\",\"设备名称\",\"设备密码\",\"输出个数\",\"在线检测时间\"\r\n"
                                  "\"1\",\"1\",\"1\",\"重号\",\"1\",\"8\",\"\"\r\n"
                                  "\"1\",\"2\",\"1\",\"\",\"1\",\"8\",\"\"\r\n")
                       .toUtf8());
        file.close();

        CDeviceListDialog dialog(fixture.store);
        QStringList listed;
        const auto chooser = ChooseFile(path);
        // Armed before the press along with the file dialog's answer, since both dialogs open
        // within that one press. The texts are copied out while the error dialog still exists.
        const auto errors = AnswerNextDialog<CImportErrorsDialog>([&listed](CImportErrorsDialog& shown) {
            const auto* list = Captioned<QListWidget>(shown, QStringLiteral("导入错误"));
            for (int row = 0; row < list->count(); ++row)
                listed << list->item(row)->text();
            shown.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("导入")));
        QVERIFY(errors->seen);
        QCOMPARE(listed, (QStringList{QStringLiteral("设备表 第2行：该设备编号已经被引用"),
                                      QStringLiteral("设备表 第3行：设备名称不能为空")}));
        QCOMPARE(Names(*dialog.findChild<CKyListCtrl*>()), QStringList{QStringLiteral("主机")});
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here for the slots to
// be found and run.
QTEST_MAIN(TestSheetDialogs)
#include "test_sheet_dialogs.moc"

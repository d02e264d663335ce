/*
 * Presses the print button of a main window and reads back what comes out, once with passwords
 * masked and once shown. A database with one device and one zone is built before the window
 * initialises, a callback answers the preview dialog by printing to a PDF, and the text of that
 * PDF decides the test.
 */
#include "app/main_window.h"
#include "store/config_database.h"

#include "dialog_driver.h"
#include "pdf_text.h"
#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QtTest>

using namespace StoreBuilder;

namespace {

} // namespace

class TestReportWindow : public QObject
{
    Q_OBJECT

private slots:
    // The preview prints what the installer sees; here the printer is a PDF file to read back.
    void printReportPreviewsAndPrintsWithPasswordsAsTicked_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("masked") << false;
        QTest::newRow("shown") << true;
    }

    void printReportPreviewsAndPrintsWithPasswordsAsTicked()
    {
        QFETCH(bool, shown);
        CWorkFolder folder;
        CRecordingSink sink;
        CConfigStore installation;
        DeviceRecord& host = AddDevice(installation, 0, 1, {QStringLiteral("值班主机"), 2, QStringLiteral("5678"), 8, 0});
        AddZone(host, 1, {QStringLiteral("前门"), 1, 1});
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath(), [&](CDbConnection& connection) {
            return CConfigDatabase(installation).InsertAllRows(connection);
        }));
        CMainWindow window;
        window.Initialise();
        // Drops the messages of start-up, so the warnings compared at the end come from the later
        // steps.
        sink.Clear();
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("显示密码"))
                box->setChecked(shown);

        const QString pdf = folder.File(QStringLiteral("printed.pdf"));
        int pages = 0;
        // The answer has to be registered before the button is pressed, because the dialog opens
        // during the press. The callback sets the PDF format and file name before print(), which
        // would otherwise go to the printer's own target.
        const auto watch = AnswerNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
            auto* view = preview.findChild<QPrintPreviewWidget*>();
            pages = view->pageCount();
            preview.printer()->setOutputFormat(QPrinter::PdfFormat);
            preview.printer()->setOutputFileName(pdf);
            view->print();
            preview.reject();
        });
        QVERIFY(Press(window, QStringLiteral("打印报告")));
        QVERIFY(watch->seen);
        QVERIFY(pages >= 2);
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("值班主机")));
        QVERIFY(text.contains(QStringLiteral("前门")));
        // Checks both directions: with shown false the text must lack 5678, with shown true it
        // must hold it.
        QCOMPARE(text.contains(QStringLiteral("5678")), shown);
        QCOMPARE(sink.warnings, QStringList());
    }
};

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"

/*
 * Drives the main window's write button through a whole modal dialog and checks the target address
 * in both directions. The dialog must show the window's address, and an address edited there must
 * reach the window even though the dialog is rejected.
 */
#include "recording_sink.h"
#include "work_folder.h"

#include "app/main_window.h"
#include "store/config_database.h"
#include "transfer/write_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// "写入" of the main window opens the write dialog with the window's remembered target and takes back
// what the dialog leaves.
class TestWriteCommand : public QObject
{
    Q_OBJECT

private slots:
    void writeButtonOpensTheDialog()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        CMainWindow window;
        window.Initialise();
        window.show();
        QPushButton* write = nullptr;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("写入"))
                write = button;
        QVERIFY(write && write->isEnabled());

        QString title;
        QString shownAddress;
        // Queued before the click because the modal dialog holds mouseClick until it closes; the
        // lambda runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CWriteDialog*>(QApplication::activeModalWidget());
            // Without a dialog the title stays empty, so the comparison after the click fails
            // instead of a null pointer being used.
            if (!dialog)
                return;
            title = dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("目的IP:")) {
                    // The edit is found through its label's buddy, so the test needs no object
                    // name.
                    auto* edit = qobject_cast<QLineEdit*>(label->buddy());
                    shownAddress = edit->text();
                    edit->setText(QStringLiteral("10.0.0.99"));
                }
            dialog->reject();
        });
        QTest::mouseClick(write, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("写入配置"));
        QCOMPARE(shownAddress, QStringLiteral("10.0.0.20"));
        QCOMPARE(window.Transport().address, QStringLiteral("10.0.0.99"));
        QCOMPARE(window.Transport().sourcePort, 4017);
    }
};

QTEST_MAIN(TestWriteCommand)
#include "test_write_command.moc"

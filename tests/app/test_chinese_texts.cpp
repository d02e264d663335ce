/*
 * Checks that message boxes, file dialogs and short dates speak Chinese. A test sets a watch
 * before it opens a dialog; the watch reads the captions and closes the dialog, because the call
 * that opens it blocks until then. The tests of the program's own captions stand first: Qt Test
 * runs the slots in the order of their declaration, and what a later test installs on the shared
 * application could otherwise reach them.
 */
#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "editors/device_list_dialog.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include "dialog_driver.h"
#include "recording_sink.h"
#include "work_folder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// What a message box showed: its title, text and the captions of its buttons, in their order.
struct ShownBox
{
    QString title;
    QString text;
    QStringList buttons;
};

QStringList Captions(const QList<QAbstractButton*>& buttons)
{
    QStringList captions;
    for (const QAbstractButton* button : buttons)
        captions << button->text();
    // Sorted by character code, so that the expected lists do not depend on the button order of
    // the platform: 不保存 comes before 保存, and 保存 before 取消.
    captions.sort();
    return captions;
}

// Shows through the program's message boxes what ask makes them show, and answers with the button
// whose caption is answer.
ShownBox ShowAndAnswer(const std::function<void()>& ask, const QString& answer)
{
    ShownBox shown;
    // Set before ask() runs, because ask() does not return until this callback has ended the box.
    const auto watch = AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
        shown = {box.windowTitle(), box.text(), Captions(box.buttons())};
        // If the press fails, done(-1) still ends the modal loop, so the test goes on to its
        // comparisons instead of hanging.
        if (!Press(box, answer))
            box.done(-1);
    });
    ask();
    return shown;
}

// The texts the buttons of the next file dialog show.
QStringList FileDialogCaptions(const std::function<void()>& open)
{
    QStringList captions;
    const auto watch = AnswerNextDialog<QFileDialog>([&](QFileDialog& chooser) {
        captions = Captions(chooser.findChild<QDialogButtonBox*>()->buttons());
        // Read first, then rejected: no file is chosen, and open() can return.
        chooser.reject();
    });
    open();
    return captions;
}

// One character outside ASCII is enough for a caption to pass: "取消(&C)" passes, "Cancel" and an
// empty caption do not. An empty list fails too, so a dialog without captions does not count as
// Chinese.
bool AllChinese(const QStringList& captions)
{
    for (const QString& caption : captions)
        if (caption.isEmpty()
            || std::all_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() < 0x80; }))
            return false;
    return !captions.isEmpty();
}

} // namespace

class TestChineseTexts : public QObject
{
    Q_OBJECT

private slots:
    // Before Qt's translation is installed: the program's own captions.
    void exitQuestionSaysOkAndCancelInChinese()
    {
        CWorkFolder folder;
        // Records what start-up reports, until the sink with real message boxes takes over below;
        // the last check wants no warnings.
        CRecordingSink quiet;
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        QVERIFY(CConfigImage().EnsureExists());
        CMainWindow window;
        window.Initialise();
        window.show();
        CGuiMessageSink sink;
        SetMessageSink(&sink);
        const ShownBox shown = ShowAndAnswer([&] { window.reject(); }, QStringLiteral("取消"));
        // The sink is destroyed before the window, which was declared earlier, so it is taken out
        // of use first.
        SetMessageSink(nullptr);
        QCOMPARE(shown.title, QStringLiteral("系统提示"));
        QCOMPARE(shown.text, QStringLiteral("确定要退出配置系统吗？"));
        QCOMPARE(shown.buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        // The answer was 取消, so reject() must have left the window open.
        QVERIFY(window.isVisible());
        QCOMPARE(quiet.warnings, QStringList());
    }

    void warningSaysOkInChinese()
    {
        CGuiMessageSink sink;
        const ShownBox shown = ShowAndAnswer([&] { sink.Warning(QStringLiteral("保存成功")); }, QStringLiteral("确定"));
        QCOMPARE(shown.title, QStringLiteral("Tarvex"));
        QCOMPARE(shown.text, QStringLiteral("保存成功"));
        QCOMPARE(shown.buttons, QStringList{QStringLiteral("确定")});
    }

    void saveQuestionAnswersWithTheButtonPressed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("保存") << QStringLiteral("保存") << int(SaveAnswer::Save);
        QTest::newRow("不保存") << QStringLiteral("不保存") << int(SaveAnswer::Discard);
        QTest::newRow("取消") << QStringLiteral("取消") << int(SaveAnswer::Cancel);
    }
    void saveQuestionAnswersWithTheButtonPressed()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        CGuiMessageSink sink;
        SaveAnswer given = SaveAnswer::Save;
        const ShownBox shown = ShowAndAnswer([&] { given = sink.SaveQuestion(QStringLiteral("是否保存修改？")); },
                                             button);
        QCOMPARE(shown.title, QStringLiteral("系统提示"));
        QCOMPARE(shown.text, QStringLiteral("是否保存修改？"));
        // In the sorted order of Captions(), not in the order on the screen.
        QCOMPARE(shown.buttons,
                 (QStringList{QStringLiteral("不保存"), QStringLiteral("保存"), QStringLiteral("取消")}));
        QCOMPARE(int(given), answer);
    }

    // With Qt's translation, as the program starts: Qt's own dialogs speak Chinese as well.
    void qtTranslationMakesQtsDialogsChinese()
    {
        QVERIFY(InstallQtChineseTexts(*qApp));
        // Standard buttons get their captions from Qt and not from the program, so they show
        // whether the translation is in place. The box is never opened, as the captions exist once
        // it is constructed.
        QMessageBox plain(QMessageBox::Question, QStringLiteral("系统提示"), QStringLiteral("?"),
                          QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY2(AllChinese(Captions(plain.buttons())), qPrintable(Captions(plain.buttons()).join(u'|')));

        CWorkFolder folder;
        CRecordingSink sink;
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        CConfigStore store;
        CDeviceListDialog list(store);
        list.show();
        for (const QString& command : {QStringLiteral("导出"), QStringLiteral("导入")}) {
            const QStringList captions = FileDialogCaptions([&] { Press(list, command); });
            QVERIFY2(AllChinese(captions), qPrintable(command + u' ' + captions.join(u'|')));
        }
    }

    // The file dialog's kind and date columns: "文件夹", and dates as Chinese write them.
    void fileDialogNamesFoldersAndDatesInChinese()
    {
        // Installed here as well, so that this test does not depend on the one before it when it
        // is run alone.
        QVERIFY(InstallQtChineseTexts(*qApp));
        CWorkFolder folder;
        QCOMPARE(QFileIconProvider().type(QFileInfo(folder.File(QStringLiteral("DB")))), QStringLiteral("文件夹"));
        // A month and a day of one digit show that no zero is put in front. The format depends on
        // the call main() makes before it creates the application.
        QCOMPARE(QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat), QStringLiteral("2026/3/9"));
    }
};

// The dates are chosen before the application starts, as the program does.
int main(int argc, char** argv)
{
    ChooseChineseDates();
    QApplication application(argc, argv);
    TestChineseTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_chinese_texts.moc"

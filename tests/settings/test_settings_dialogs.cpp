/*
 * Drives the keyboard, telephone, system and IC card settings dialogs through their real widgets
 * and checks what reaches the SQL tables, the config image and the recorded messages. A test
 * builds a CSettingsFolder, opens a dialog on its image (the keyboard dialog also on its store),
 * finds controls by accessible name, changes them and saves or closes. Answers to questions are
 * queued in the folder's sink before the action that asks, because the results are checked
 * straight after it. The free helpers supply dialog makers, form fillers and table-driven control
 * checks shared by the tests. Tests of layout, focus or keys show the window first, since
 * positions and focus mean nothing before that.
 */
#include "base/gbk_text.h"
#include "base/ipv4_address.h"
#include "settings/field_controls.h"
#include "settings/ic_card_dialog.h"
#include "settings/keyboard_dialog.h"
#include "settings/network_dialog.h"
#include "settings/phone_dialog.h"
#include "settings/voice_file.h"
#include "widgets/ipv4_edit.h"

#include "dialog_controls.h"
#include "settings_fixture.h"
#include "store_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using DialogMaker = std::function<std::unique_ptr<QDialog>(CSettingsFolder&)>;
// QTest keeps the cells of a data table as QVariant, so a column type of our own has to be
// declared as a metatype. The declarations stand outside the unnamed namespace because the macro
// specializes a Qt template at global scope.
Q_DECLARE_METATYPE(DialogMaker)
// Types into a page what its save takes.
using FormFiller = std::function<void(QDialog&)>;
// Column and cell types must match exactly: a plain function put into a FormFiller column has to
// be wrapped in FormFiller first, as the refused-save row does.
Q_DECLARE_METATYPE(FormFiller)
Q_DECLARE_METATYPE(SaveAnswer)

namespace {

// Returns a factory instead of a dialog, because the data functions run before the test has its
// settings folder. The test calls the factory with its own folder, which must outlive the dialog
// built on it.
template <class Dialog>
DialogMaker Maker()
{
    // Captures nothing, so copies kept in the data table refer to no dead object.
    return [](CSettingsFolder& f) {
        // The keyboard page takes the store besides the image. The choice is made at compile time
        // because the branch not taken would not compile for the other constructor.
        if constexpr (std::is_same_v<Dialog, CKeyboardDialog>)
            return std::make_unique<Dialog>(f.image, f.store);
        else
            return std::make_unique<Dialog>(f.image);
    };
}

// Where a control stands in its dialog.
QRect PlaceIn(const QWidget& dialog, const QWidget* control)
{
    // mapTo needs the dialog to be an ancestor of the control, and the result is meaningful once
    // the layout has run, so callers show the dialog and wait for it first.
    return QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size());
}

// Whether all four fields of an address input are empty.
bool IsBlank(const CIpv4Edit& address)
{
    // The search goes down through all descendants, so the fields need not be direct children of
    // the input.
    const QList<QLineEdit*> fields = address.findChildren<QLineEdit*>();
    // The count is checked first because all_of is true for an empty list: an input without fields
    // would otherwise pass as blank.
    return fields.size() == 4 && std::all_of(fields.begin(), fields.end(), [](const QLineEdit* field) {
        return field->text().isEmpty();
    });
}

// A settings page of three fields, one of each control kind, for the field controls alone.
struct ScratchForm
{
    // The defaults (empty, false, 0) differ from the values the test shows, so a read that skips a
    // member is noticed.
    QString hours;
    bool reminder = false;
    int protocol = 0;
};

// The rows borrow regions of the real pages and take their captions from there: the test finds the
// hours under 打印机在线检测, not under "Hours".
const std::vector<SettingField<ScratchForm>>& ScratchFields()
{
    // Static, so the reference handed out stays valid for the whole run, also for controls built
    // from it.
    static const std::vector<SettingField<ScratchForm>> fields{
        {"Hours", Region::PrnTestTime, FieldControl::Digits, 3, " 小时", nullptr, &ScratchForm::hours},
        {"Reminder", Region::BatTrlEn, FieldControl::Check, 0, "", nullptr, &ScratchForm::reminder},
        {"Protocol", Region::Rs232Spec, FieldControl::Choice, 0, "", NetworkSettings::Rs232ProtocolNames,
         &ScratchForm::protocol},
    };
    // Row order matters to PlaceRest checks: with the reminder placed by hand, hours and protocol
    // are the two left over.
    return fields;
}

// The control named by a field's caption, or by the caption and the colon a page may put after it.
template <typename Control> Control* FindField(const QWidget& dialog, const QString& caption)
{
    // Returns the first match among all descendants. Where two groups of a page share a caption,
    // the accessible name must hold more than the caption to tell them apart.
    for (Control* control : dialog.findChildren<Control*>()) {
        // Compares the accessible name, not the visible text, since edits and lists have no text
        // that names them.
        const QString name = control->accessibleName();
        if (name == caption || name == caption + u':')
            return control;
    }
    // Null means no control of that type has the name; a control of another type with the same
    // name does not count. Callers check for null before they use the result.
    return nullptr;
}

// Every field of a page's table has its control in the dialog, with the caption, digits and choices
// of its row.
template <typename Form> void CheckFieldControls(const QWidget& dialog, const std::vector<SettingField<Form>>& fields)
{
    // The QVERIFY and QCOMPARE macros return from this helper alone. A failure marks the test as
    // failed, but the calling test goes on with its next statement.
    for (const SettingField<Form>& field : fields) {
        // The caption is also the failure message, so a failed run tells which row lacks its
        // control.
        const QString caption = field.Caption();
        switch (field.control) {
        // A password is a line edit with a length like a digit field, so both kinds share one
        // check.
        case FieldControl::Digits:
        case FieldControl::Password:
            QVERIFY2(FindField<QLineEdit>(dialog, caption), qPrintable(caption));
            QCOMPARE(FindField<QLineEdit>(dialog, caption)->maxLength(), field.length);
            break;
        // A box has neither length nor choices, so being there under its caption as a QCheckBox is
        // the whole check.
        case FieldControl::Check:
            QVERIFY2(FindField<QCheckBox>(dialog, caption), qPrintable(caption));
            break;
        // The number of items is compared with the row's own list, so a list filled from another
        // table shows up when the sizes differ.
        case FieldControl::Choice:
            QVERIFY2(FindField<QComboBox>(dialog, caption), qPrintable(caption));
            QCOMPARE(FindField<QComboBox>(dialog, caption)->count(), field.choices().size());
            break;
        // Looks for the composite input, not for its four line edits, whose names carry a suffix
        // such as 第1段.
        case FieldControl::Address:
            QVERIFY2(FindField<CIpv4Edit>(dialog, caption), qPrintable(caption));
            break;
        }
    }
}

// Every field of every record of a page's repeated rows has its control, named by the record and the
// caption, which cannot be changed where the page only shows the records.
template <typename Form, typename Record, std::size_t N>
void CheckRecordControls(const QWidget& dialog, const RepeatedRows<Form, Record, N>& rows)
{
    // The outer loop runs over fields and the inner one over records, so with two fields and six
    // records twelve names are looked up.
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r) {
            const QString name = rows.FieldName(field, r);
            // Searching as plain QWidget lets one lookup serve all control kinds; the row's kind
            // then decides which class the control is cast to.
            const QWidget* control = FindField<QWidget>(dialog, name);
            QVERIFY2(control, qPrintable(name));
            // isEnabled is also false when a parent is disabled, so a page may disable the whole
            // group instead of each control in it.
            QCOMPARE(control->isEnabled(), !rows.shownOnly);
            if (field.control == FieldControl::Digits)
                QCOMPARE(static_cast<const QLineEdit*>(control)->maxLength(), field.length);
            // Here too the control kind of the row picks the cast, so a new kind with its own
            // property needs its own line.
            if (field.control == FieldControl::Choice)
                QCOMPARE(static_cast<const QComboBox*>(control)->count(), field.choices().size());
        }
}

// Gives the numbers of the ticked boxes in ascending order, so callers can compare with a literal
// list. It looks the boxes up as 设备0 to 设备127, which holds while no device shown has a name: a
// named one is found as, for example, 设备5 前门大厅.
QList<int> Ticked(const CKeyboardDialog& dialog)
{
    QList<int> ticked;
    for (int d = 0; d < KeyboardDevices; ++d) {
        if (Find<QCheckBox>(dialog, QStringLiteral("设备%1").arg(d))->isChecked())
            ticked << d;
    }
    return ticked;
}

// Puts a tenth of a second of silence in the voice file; returns the bytes written, none on failure.
QByteArray WriteShortVoice()
{
    // 800 one-byte samples at 8000 a second make 0.1 s. Samples of 8-bit WAV are unsigned, so
    // silence is the middle value 0x80, not 0.
    const QByteArray voice = WavFileBytes(WavAudio{8000, 8, 1, QByteArray(800, char(0x80))});
    QFile file(VoiceFilePath());
    // An empty array stands for failure, so callers must check it before comparing. The file is
    // closed, and its buffer written out, when the local QFile goes out of scope on return.
    return file.open(QIODevice::WriteOnly) && file.write(voice) == voice.size() ? voice : QByteArray();
}

// Shows the dialog as the active window, so that focus and keys reach its controls as they reach them
// on a desktop.
void ShowActive(QDialog& dialog)
{
    // The window has to be shown before it can be activated, and the wait is needed because window
    // systems activate asynchronously; keys sent earlier could find no focus widget.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The controls a user types into or ticks: edits (not those inside a list), lists and boxes.
QList<QWidget*> Fields(const QDialog& dialog)
{
    // Used to walk the inputs of a page with the keyboard. The four parts of an address input are
    // counted as four edits here.
    QList<QWidget*> fields;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // An editable list holds a QLineEdit of its own; the parent test keeps that inner edit
        // from being counted next to its list.
        const bool edit = qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parentWidget());
        // Disabled controls are left out because they cannot take the focus, such as the disarm
        // boxes of the system page.
        if ((edit || qobject_cast<QComboBox*>(control) || qobject_cast<QCheckBox*>(control)) && control->isEnabled())
            fields << control;
    }
    return fields;
}

// setText replaces the whole content and skips the key handling and the validator, though
// maxLength still cuts it. Tests of what typing or pasting accepts use keyClicks and insert
// instead.
void TypeInto(QDialog& dialog, const QString& caption, const QString& text)
{
    Find<QLineEdit>(dialog, caption)->setText(text);
}

// The keyboard is chosen first: choosing one loads its record into the fields and would overwrite
// passwords typed before, and with none chosen the save stops with a warning.
void FillKeyboard(QDialog& dialog)
{
    Find<QComboBox>(dialog, QStringLiteral("键盘"))->setCurrentIndex(1);
    TypeInto(dialog, QStringLiteral("编程密码"), QStringLiteral("123456"));
    // Captions count from 1 and the loop from 0, so i = 0 fills 操作密码1.
    for (int i = 0; i < OperationPasswordCount; ++i)
        TypeInto(dialog, QStringLiteral("操作密码%1").arg(i + 1), QStringLiteral("1111"));
}

// One number is enough to make the page differ from what it opened with, which is what the closing
// tests need.
void FillPhone(QDialog& dialog)
{
    TypeInto(dialog, QStringLiteral("中心号码1"), QStringLiteral("110"));
}

// 12 fits the single byte in which the image holds a communicator address.
void FillSystem(QDialog& dialog)
{
    TypeInto(dialog, QStringLiteral("中心1通讯机地址"), QStringLiteral("12"));
}

// Group 1 gets cards 1 to 20: inside the range 1 to 2000 and with the start not above the end, so
// the save takes it.
void FillIcCard(QDialog& dialog)
{
    TypeInto(dialog, QStringLiteral("组1 起始编号"), QStringLiteral("1"));
    TypeInto(dialog, QStringLiteral("组1 终止编号"), QStringLiteral("20"));
}

// A group the save refuses: its start is above its end.
void FillIcCardWrongly(QDialog& dialog)
{
    // Both numbers are in range on their own, so the order of 50 and 20 is the reason for the
    // refusal.
    TypeInto(dialog, QStringLiteral("组1 起始编号"), QStringLiteral("50"));
    TypeInto(dialog, QStringLiteral("组1 终止编号"), QStringLiteral("20"));
}

// The four pages, each with the table its save fills.
void AddPages(const std::function<void(const char*, const DialogMaker&, const QString&, const FormFiller&)>& add)
{
    // The callback is called at once, page by page, so it may capture locals by reference. A new
    // page added here joins the Enter test and both closing tests.
    add("keyboard", Maker<CKeyboardDialog>(), QStringLiteral("tb_KeyBoard"), FillKeyboard);
    add("telephone", Maker<CPhoneDialog>(), QStringLiteral("tb_Phone"), FillPhone);
    add("system", Maker<CNetworkDialog>(), QStringLiteral("tb_NetWork"), FillSystem);
    add("ic card", Maker<CIcCardDialog>(), QStringLiteral("tb_IcCard"), FillIcCard);
}

} // namespace

// Each private slot is a test, and a slot ending in _data fills the table for the slot of the same
// name. Tests share no state through members: each builds its own folder, sink and dialogs, so
// they can run alone or in any order.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Every page asks before it saves: Cancel leaves the table and the image as they were, OK saves.
    void saveAsksFirst_data()
    {
        // The columns must be declared before the first row, and the cells of a row must follow in
        // the same order and with the same types.
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("confirm");
        // Two answers times four pages give eight rows, so each page is tried with both Cancel and
        // OK.
        for (const bool confirm : {false, true}) {
            const char* answer = confirm ? "OK" : "Cancel";
            QTest::addRow("keyboard, %s", answer) << Maker<CKeyboardDialog>() << QStringLiteral("保存该键盘信息")
                                                  << QStringLiteral("tb_KeyBoard") << confirm;
            // The buttons have different words on different pages, so the row names the one to
            // press.
            QTest::addRow("telephone, %s", answer) << Maker<CPhoneDialog>() << QStringLiteral("保存当前信息")
                                                   << QStringLiteral("tb_Phone") << confirm;
            QTest::addRow("system, %s", answer) << Maker<CNetworkDialog>() << QStringLiteral("保存当前信息")
                                                << QStringLiteral("tb_NetWork") << confirm;
            QTest::addRow("ic card, %s", answer) << Maker<CIcCardDialog>() << QStringLiteral("保存当前配置")
                                                 << QStringLiteral("tb_IcCard") << confirm;
        }
    }
    void saveAsksFirst()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(bool, confirm);
        CSettingsFolder f;
        // The whole image is compared, not one region, so a write to any place in it counts as a
        // change.
        const QByteArray imageBefore = f.ImageBytes(0, CConfigImage::ImageSize);
        const std::unique_ptr<QDialog> dialog = make(f);
        // The other three pages can be saved just as they open. The keyboard page first needs a
        // keyboard chosen, or it warns instead of asking, and then its passwords.
        if (auto* keyboard = qobject_cast<CKeyboardDialog*>(dialog.get())) {
            Find<QComboBox>(*keyboard, QStringLiteral("键盘"))->setCurrentIndex(1);
            Find<QLineEdit>(*keyboard, QStringLiteral("编程密码"))->setText(QStringLiteral("123456"));
            for (int i = 0; i < OperationPasswordCount; ++i)
                Find<QLineEdit>(*keyboard, QStringLiteral("操作密码%1").arg(i + 1))->setText(QStringLiteral("1111"));
        }
        // Queued before the click because the page asks while click() is still running.
        f.sink.answers.push_back(confirm);
        // The button is searched by its visible text and checked for null before use.
        QPushButton* save = nullptr;
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == button)
                save = candidate;
        QVERIFY(save);

        save->click();

        // Comparing the full list proves that the question came once and that no other question
        // came with it.
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要保存吗？")});
        QCOMPARE(f.sink.information, confirm ? QStringList{QStringLiteral("保存成功")} : QStringList());
        QCOMPARE(CSettingsFolder::Rows(table).size(), confirm ? 1 : 0);
        // Works in both directions: after OK the image must have changed, and after Cancel it must
        // be byte for byte the same.
        QCOMPARE(f.ImageBytes(0, CConfigImage::ImageSize) != imageBefore, confirm);
    }

    // Enter in a field presses no button: it starts no recording (the voice file stays as it was), asks
    // for no save and writes nothing, and the page stays open.
    void enterInAFieldPressesNoButton_data()
    {
        // The filler is a column of its own because the pages have no input in common to change.
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("table");
        QTest::addColumn<FormFiller>("fill");
        AddPages([](const char* page, const DialogMaker& make, const QString& table, const FormFiller& fill) {
            QTest::newRow(page) << make << table << fill;
        });
    }
    // The page is filled with values its save would accept, so an Enter that did press the save
    // button would leave traces: a question or a row.
    void enterInAFieldPressesNoButton()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, table);
        QFETCH(FormFiller, fill);
        CSettingsFolder f;
        // Written before the dialog opens, with known content, so a recording started by accident
        // would show as a difference.
        const QByteArray voice = WriteShortVoice();
        QVERIFY(!voice.isEmpty());
        const std::unique_ptr<QDialog> dialog = make(f);
        fill(*dialog);
        // Taken after filling and before the first key, so the comparison covers the key presses
        // alone.
        const QByteArray imageBefore = f.ImageBytes(0, CConfigImage::ImageSize);
        ShowActive(*dialog);
        const QList<QWidget*> fields = Fields(*dialog);
        // Keeps the loop from passing without having tested anything, should the search find few
        // or no fields.
        QVERIFY(fields.size() > 10);

        for (QWidget* field : fields) {
            // Focus is moved first because a key press is handled in the light of the focused
            // control.
            field->setFocus();
            // Return is the key of the main block and Enter that of the number pad. Qt gives them
            // different codes, so both are tried.
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter);
            // Checked inside the loop, so a failure names the field that caused it.
            QVERIFY2(f.sink.questions.isEmpty() && f.sink.warnings.isEmpty(), qPrintable(field->accessibleName()));
            QVERIFY2(dialog->isVisible(), qPrintable(field->accessibleName()));
        }

        // Recording runs a timer, so an active one would mean that Enter had pressed the record
        // button.
        for (const QTimer* timer : dialog->findChildren<QTimer*>())
            QVERIFY(!timer->isActive());
        QVERIFY(f.sink.information.isEmpty());
        QVERIFY(CSettingsFolder::Rows(table).isEmpty());
        QCOMPARE(f.ImageBytes(0, CConfigImage::ImageSize), imageBefore);
        // Read back in full, since a recording just begun might already have replaced the file.
        QFile voiceFile(VoiceFilePath());
        QVERIFY(voiceFile.open(QIODevice::ReadOnly));
        QCOMPARE(voiceFile.readAll(), voice);
        // QDialog answers Enter by clicking its default button, and a push button in a dialog is
        // autoDefault unless told otherwise. Both flags have to be off on each button, so a button
        // added to a page needs this too.
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
    }

    // Esc in a changed page and its close box ask whether to save: 保存 saves and closes, 不保存 closes
    // with nothing saved, 取消 stays; a save the page refuses keeps it open with its warning.
    void closingAChangedPageAsksWhetherToSave_data()
    {
        // The last two columns are the expected result: the rows in the table afterwards and
        // whether the page is gone.
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("table");
        QTest::addColumn<FormFiller>("fill");
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<SaveAnswer>("answer");
        QTest::addColumn<int>("savedRows");
        QTest::addColumn<bool>("closes");
        // The words only name the rows in the output; the test answers with the enum value.
        const std::pair<const char*, SaveAnswer> answers[] = {
            {"保存", SaveAnswer::Save}, {"不保存", SaveAnswer::Discard}, {"取消", SaveAnswer::Cancel}};
        // Two ways of closing times three answers times four pages are 24 rows; the refused save
        // adds one for each way, 26 in all.
        for (const bool byEscape : {true, false}) {
            const char* way = byEscape ? "Esc" : "close box";
            for (const auto& choice : answers) {
                const char* word = choice.first;
                const SaveAnswer answer = choice.second;
                // The tables start empty, so one row after the close means that this save wrote
                // it.
                const int savedRows = answer == SaveAnswer::Save ? 1 : 0;
                const bool closes = answer != SaveAnswer::Cancel;
                AddPages([&](const char* page, const DialogMaker& make, const QString& table, const FormFiller& fill) {
                    QTest::addRow("%s, %s, %s", page, way, word)
                        << make << table << fill << byEscape << answer << savedRows << closes;
                });
            }
            // The answer is Save, yet no row is expected and the page must stay open, because the
            // group typed in is refused. Closing here would lose what the user typed.
            QTest::addRow("refused save, %s", way)
                << Maker<CIcCardDialog>() << QStringLiteral("tb_IcCard") << FormFiller(FillIcCardWrongly) << byEscape
                << SaveAnswer::Save << 0 << false;
        }
    }
    void closingAChangedPageAsksWhetherToSave()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, table);
        QFETCH(FormFiller, fill);
        QFETCH(bool, byEscape);
        QFETCH(SaveAnswer, answer);
        QFETCH(int, savedRows);
        QFETCH(bool, closes);
        CSettingsFolder f;
        const std::unique_ptr<QDialog> dialog = make(f);
        // Shown before it is filled, as a user would do it, so the changes come after whatever the
        // page does on opening.
        ShowActive(*dialog);
        fill(*dialog);
        // The page asks inside the key press or close() below, so the answer must be waiting by
        // then.
        f.sink.saveAnswers.push_back(answer);

        // Esc goes to the control with the focus, as on a desktop, and has to travel up to the
        // dialog from there. The dialog itself is the fallback when nothing has the focus.
        if (byEscape)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Escape);
        else
            dialog->close();

        // The closing question must be the sole one: answering 保存 must not lead on to the 确定要保存吗？
        // that the save button asks.
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("是否保存修改？")});
        QCOMPARE(CSettingsFolder::Rows(table).size(), savedRows);
        QCOMPARE(f.sink.information, savedRows ? QStringList{QStringLiteral("保存成功")} : QStringList());
        // Warnings are expected in one case only, a save that was refused: closes is false and the
        // answer is not Cancel, so the right side is false and the list must not be empty.
        QCOMPARE(f.sink.warnings.isEmpty(), closes || answer == SaveAnswer::Cancel);
        QCOMPARE(dialog->isVisible(), !closes);
        // The result is Rejected even after a save. It is also the initial value of a dialog, so
        // the rows where the page stays open pass the same check.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // A page closes without a word when nothing was typed, when only its choosers changed (the keyboard
    // shown, the recording time), when a change was taken back, and right after a save.
    void closingAnUnchangedPageAsksNothing_data()
    {
        // Here the filler is a change that must not count as one, or, with saveFirst, a real
        // change that is saved before closing.
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<FormFiller>("change");
        QTest::addColumn<bool>("saveFirst");
        AddPages([](const char* page, const DialogMaker& make, const QString&, const FormFiller& fill) {
            // The empty filler is wrapped in FormFiller so that the cell has the type of its
            // column.
            QTest::addRow("%s, untouched", page) << make << FormFiller([](QDialog&) {}) << false;
            QTest::addRow("%s, saved", page) << make << fill << true;
        });
        // Choosing a keyboard loads other values into the fields, and choosing a communicator
        // loads other ticks. Neither is an edit, so the page has to take the loaded state as its
        // new starting point.
        QTest::newRow("another keyboard") << Maker<CKeyboardDialog>() << FormFiller([](QDialog& dialog) {
            Find<QComboBox>(dialog, QStringLiteral("键盘"))->setCurrentIndex(4);
            Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(2);
        }) << false;
        // The recording time steers the next recording and is no part of what the page saves, so
        // changing it asks nothing.
        QTest::newRow("recording time") << Maker<CIcCardDialog>() << FormFiller([](QDialog& dialog) {
            Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(4);
        }) << false;
        // The number is typed and then emptied again, which is how the page opened. The page must
        // therefore compare contents; a flag set at the first edit would fail here.
        QTest::newRow("taken back") << Maker<CPhoneDialog>() << FormFiller([](QDialog& dialog) {
            TypeInto(dialog, QStringLiteral("中心号码1"), QStringLiteral("110"));
            TypeInto(dialog, QStringLiteral("中心号码1"), QString());
        }) << false;
    }
    void closingAnUnchangedPageAsksNothing()
    {
        QFETCH(DialogMaker, make);
        QFETCH(FormFiller, change);
        QFETCH(bool, saveFirst);
        CSettingsFolder f;
        const std::unique_ptr<QDialog> dialog = make(f);
        ShowActive(*dialog);
        change(*dialog);
        if (saveFirst) {
            // The save buttons of the four pages have different words, but all begin with 保存. The
            // check after the loop expects exactly one success message, so a second matching
            // button would be noticed.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text().startsWith(QStringLiteral("保存")))
                    button->click();
            QCOMPARE(f.sink.information, QStringList{QStringLiteral("保存成功")});
        }
        // Forgets the question and message of the save itself, so what is checked below belongs to
        // the closing.
        f.sink.Clear();

        QTest::keyClick(dialog.get(), Qt::Key_Escape);

        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(!dialog->isVisible());
    }

    // Tab passes the 128 device boxes in one step; the arrow keys move between them.
    void tabReachesTheKeyboardSaveAcrossTheDeviceBoxesInOneStep()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        ShowActive(dialog);
        // Starts at the list before the device boxes, so the presses counted are those across the
        // boxes and what follows them.
        Find<QComboBox>(dialog, QStringLiteral("选择设备"))->setFocus();
        const QWidget* save = Find<QPushButton>(dialog, QStringLiteral("保存该键盘信息"));
        int presses = 0;
        // The bound ends the loop if Tab never reaches the button.
        while (QApplication::focusWidget() != save && presses < KeyboardDevices) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ++presses;
        }
        // One press enters the device boxes, one goes to each password box in turn, and one more
        // reaches the save button.
        QVERIFY2(presses <= 1 + OperationPasswordCount + 1, qPrintable(QString::number(presses)));

        QCheckBox* first = Find<QCheckBox>(dialog, QStringLiteral("设备0"));
        first->setFocus();
        // Right goes from box 0 to 1, then Down from 1 to 11, because the boxes stand ten to a
        // row.
        QTest::keyClick(first, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), Find<QCheckBox>(dialog, QStringLiteral("设备1")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), Find<QCheckBox>(dialog, QStringLiteral("设备11")));
        // Space ticks the box that the arrows reached, which shows that moving the focus did not
        // tick anything by itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(Find<QCheckBox>(dialog, QStringLiteral("设备11"))->isChecked());
        // Left goes from 11 to 10, so the box left last is no longer the ticked one. Coming back
        // to 10 proves that the group remembers the focus and not the tick.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Find<QCheckBox>(dialog, QStringLiteral("密码1")));
        // Back into the boxes, Tab lands on the one left last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), Find<QCheckBox>(dialog, QStringLiteral("设备10")));
    }

    // A box shows its device's number and name where the store has a named device of the communicator
    // shown, and its number alone elsewhere.
    void deviceBoxesNameTheDevicesOfTheCommunicatorShown()
    {
        // Device 5 has a name and device 6 an empty one, both under number 1, the index of the
        // communicator chosen below. Device 7 is not added at all, so the three cases can be
        // compared.
        CSettingsFolder f;
        StoreBuilder::AddDevice(f.store, 1, 5, {QStringLiteral("前门大厅"), 2, QStringLiteral("1234"), 8, 0});
        StoreBuilder::AddDevice(f.store, 1, 6, {QString(), 2, QStringLiteral("1234"), 8, 0});
        CKeyboardDialog dialog(f.image, f.store);
        // Choosing a keyboard also selects communicator 0, which has no devices here, so box 5
        // shows its number alone.
        Find<QComboBox>(dialog, QStringLiteral("键盘"))->setCurrentIndex(0);
        QCOMPARE(Find<QCheckBox>(dialog, QStringLiteral("设备5"))->text(), QStringLiteral("设备5"));

        Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(1);

        // The accessible name holds the full device name, so a named box is no longer found under
        // 设备5.
        const QCheckBox* named = Find<QCheckBox>(dialog, QStringLiteral("设备5 前门大厅"));
        // The visible text is a short form, 5: and the beginning of the name, while the tooltip
        // gives the full one.
        QVERIFY2(named->text().startsWith(QStringLiteral("5:前")), qPrintable(named->text()));
        QCOMPARE(named->toolTip(), QStringLiteral("设备5 前门大厅"));
        // The named box may be at most two pixels wider than the box of 设备127, so long names
        // cannot stretch the columns of the grid.
        QVERIFY(named->sizeHint().width()
                <= Find<QCheckBox>(dialog, QStringLiteral("设备127"))->sizeHint().width() + 2);
        // An empty name is treated like no device: box 6 looks the same as box 7.
        QCOMPARE(Find<QCheckBox>(dialog, QStringLiteral("设备6"))->text(), QStringLiteral("设备6"));
        QCOMPARE(Find<QCheckBox>(dialog, QStringLiteral("设备7"))->text(), QStringLiteral("设备7"));

        // Switching to a communicator without devices must take back both the text and the
        // tooltip; a tooltip left behind would name the wrong device.
        Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(2);
        QCOMPARE(Find<QCheckBox>(dialog, QStringLiteral("设备5"))->text(), QStringLiteral("设备5"));
        QVERIFY(Find<QCheckBox>(dialog, QStringLiteral("设备5"))->toolTip().isEmpty());
    }

    // Checks that screen readers and the other tests can identify the inputs, and that each page
    // has its title and opens without a warning.
    void everyInputIsNamedByItsCaption_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("title");
        QTest::newRow("keyboard") << Maker<CKeyboardDialog>() << QStringLiteral("键盘设置");
        QTest::newRow("telephone") << Maker<CPhoneDialog>() << QStringLiteral("电话配置");
        QTest::newRow("system") << Maker<CNetworkDialog>() << QStringLiteral("系统相关配置");
        QTest::newRow("ic card") << Maker<CIcCardDialog>() << QStringLiteral("IC卡/录音");
    }
    void everyInputIsNamedByItsCaption()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, title);
        CSettingsFolder f;
        const std::unique_ptr<QDialog> dialog = make(f);
        QCOMPARE(dialog->windowTitle(), title);
        QStringList buddies;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->buddy())
                buddies << label->buddy()->objectName();
        }
        int inputs = 0;
        for (QWidget* input : dialog->findChildren<QWidget*>()) {
            // Lists and address inputs count as one input each. A line edit counts if it stands
            // alone, not if it is a part of an address input or of a list.
            const bool captioned = qobject_cast<QComboBox*>(input) || qobject_cast<CIpv4Edit*>(input) ||
                                   (qobject_cast<QLineEdit*>(input) && !qobject_cast<CIpv4Edit*>(input->parentWidget()) &&
                                    !qobject_cast<QComboBox*>(input->parentWidget()));
            if (!captioned)
                continue;
            ++inputs;
            QVERIFY2(!input->accessibleName().isEmpty(), input->metaObject()->className());
            // The four parts are named after the whole, such as 主机IP地址 第1段, so that each is told
            // apart from the parts of another address.
            if (auto* address = qobject_cast<CIpv4Edit*>(input)) {
                const QList<QLineEdit*> fields = address->findChildren<QLineEdit*>();
                QCOMPARE(fields.size(), 4);
                for (const QLineEdit* field : fields)
                    QVERIFY(field->accessibleName().startsWith(address->accessibleName() + u' '));
            }
            // An input must be reachable by Tab, either itself or through a proxy that takes the
            // focus for it.
            QVERIFY(input->focusPolicy() & Qt::TabFocus || input->focusProxy());
        }
        // Without this, a dialog in which no input was found would pass.
        QVERIFY(inputs > 0);
        // A box may be named by its own text or, where it shows none, by its accessible name.
        for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
            QVERIFY(!box->text().isEmpty() || !box->accessibleName().isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
    }

    // The captions and digits of the keyboard times, options and passwords, the telephone numbers and the
    // IC card groups are those of their field rows.
    void fieldRowsGiveTheDialogsTheirCaptionsAndDigits()
    {
        CSettingsFolder f;
        CKeyboardDialog keyboard(f.image, f.store);
        // The expected values are read from the same tables that the pages use, so a changed
        // length or caption in a row needs no change here, but a control that ignores its row
        // fails.
        for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields()) {
            if (field.control == FieldControl::Check)
                QVERIFY(Find<QCheckBox>(keyboard, field.Caption()));
            else
                QCOMPARE(Find<QLineEdit>(keyboard, field.Caption())->maxLength(), field.length);
        }
        // The passwords are repeated records, so one field row serves them all and Caption(i) adds
        // the number.
        const SettingField<OperationPasswordRecord>& operation =
            KeyboardSettings::OperationPasswords().fields().front();
        const KeyboardSettings::DisarmRows& disarm = KeyboardSettings::Disarm();
        // The caption of the disarm field is the title of the group, and the boxes inside are
        // named by their records.
        QVERIFY(Find<QGroupBox>(keyboard, disarm.fields().front().Caption()));
        for (int i = 0; i < OperationPasswordCount; ++i) {
            QCOMPARE(Find<QLineEdit>(keyboard, operation.Caption(i))->maxLength(), operation.length);
            QVERIFY(Find<QCheckBox>(keyboard, disarm.RecordName(i)));
        }
        CPhoneDialog phone(f.image);
        // The centre numbers are a single field row repeated, whereas Numbers() below is a list of
        // such rows, hence its extra loop.
        for (int i = 0; i < CenterNumberCount; ++i)
            QCOMPARE(Find<QLineEdit>(phone, PhoneSettings::CenterNumbers().Caption(i))->maxLength(),
                     PhoneSettings::CenterNumbers().length);
        for (const PhoneSettings::NumberField& field : PhoneSettings::Numbers())
            for (int i = 0; i < UserNumberCount; ++i)
                QCOMPARE(Find<QLineEdit>(phone, field.Caption(i))->maxLength(), field.length);
        CheckFieldControls(phone, PhoneSettings::Fields());
        CNetworkDialog system(f.image);
        CheckFieldControls(system, NetworkSettings::Fields());
        CheckRecordControls(system, NetworkSettings::CenterAddresses());
        CheckRecordControls(system, NetworkSettings::Disarm());
        CheckRecordControls(system, NetworkSettings::IpCenters());
        CIcCardDialog cards(f.image);
        // Group captions are put together as in 组1 起始编号, counting groups from 1.
        for (const IcCardSettings::GroupField& field : IcCardSettings::Fields())
            for (int g = 0; g < IcCardGroupCount; ++g)
                QCOMPARE(Find<QLineEdit>(cards, QStringLiteral("组%1 ").arg(g + 1) + field.Caption())->maxLength(),
                         field.length);
    }

    // A field the layout does not place still gets its control below the group's last row, and the
    // controls show and hand back the form through the table.
    void fieldsTheLayoutLeavesOutStillShowAndRead()
    {
        // Builds a group without a dialog. The layout is created on the group, which owns it and
        // the widgets placed in it.
        QGroupBox group(QStringLiteral("短信设置"));
        auto* grid = new QGridLayout(&group);
        CFieldControls<ScratchForm> controls(ScratchFields());
        // Only the reminder is placed by hand; PlaceRest has to be called after it, so that it
        // knows which fields are left.
        controls.Place(grid, 0, 0, &ScratchForm::reminder);
        controls.PlaceRest(grid);
        CheckFieldControls(group, ScratchFields());
        // Row 0 holds the reminder, and hours and protocol get rows 1 and 2, one below the other.
        QCOMPARE(grid->rowCount(), 3);
        const ScratchForm shown{QStringLiteral("12"), true, 3};
        controls.Show(shown);
        QCOMPARE(FindField<QLineEdit>(group, QStringLiteral("打印机在线检测"))->text(), shown.hours);
        // The form holds the index of the choice, counted from 0, so 3 shows the fourth name.
        QCOMPARE(FindField<QComboBox>(group, QStringLiteral("RS232协议"))->currentText(), QStringLiteral("Osprey"));
        // Starts from the defaults, so each equal member below was really filled in by Read.
        ScratchForm read;
        controls.Read(read);
        QCOMPARE(read.hours, shown.hours);
        QCOMPARE(read.reminder, shown.reminder);
        QCOMPARE(read.protocol, shown.protocol);
    }

    // Typing and pasting behave differently: keys are judged one at a time, a paste as a whole.
    void digitEditsTakeDigitsOnlyAndCutLongPastes()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        QLineEdit* password = Find<QLineEdit>(dialog, QStringLiteral("编程密码"));
        // Of the seven keys the letter, the dash and the space are dropped one by one and 1234
        // remains.
        QTest::keyClicks(password, QStringLiteral("1a2-3 4"));
        QCOMPARE(password->text(), QStringLiteral("1234"));
        password->clear();
        // All characters are digits, so the paste is taken and cut to the six that fit.
        password->insert(QStringLiteral("123456789"));
        QCOMPARE(password->text(), QStringLiteral("123456"));
        QLineEdit* time = Find<QLineEdit>(dialog, QStringLiteral("报警时间"));
        // One bad character refuses the entire paste: the field stays empty instead of holding 12.
        time->insert(QStringLiteral("12x"));
        QVERIFY(time->text().isEmpty());
        QCOMPARE(time->maxLength(), 3);
    }

    // Covers the state before a keyboard is chosen, and then a keyboard that has no stored record.
    void keyboardDialogOpensWithNothingChosen()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        // One main keyboard and fourteen others, so the index of an item is also the number in its
        // name.
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("键盘"))->count(), 15);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("键盘"))->itemText(0), QStringLiteral("主键盘"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("键盘"))->itemText(14), QStringLiteral("从键盘14"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("通讯机"))->itemText(2), QStringLiteral("通讯机3"));
        // This list holds counts, 1 to 128, and not device numbers, which run from 0 to 127.
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("选择设备"))->itemText(127), QStringLiteral("128"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("键盘"))->currentIndex(), -1);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("通讯机"))->currentIndex(), -1);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("选择设备"))->currentIndex(), -1);
        QVERIFY(Find<QLineEdit>(dialog, QStringLiteral("报警时间"))->text().isEmpty());
        QCOMPARE(Find<QCheckBox>(dialog, QStringLiteral("设备127"))->text(), QStringLiteral("设备127"));

        // The check for a chosen keyboard comes before the question, so the user is not asked to
        // confirm a save that cannot happen.
        Find<QPushButton>(dialog, QStringLiteral("保存该键盘信息"))->click();
        QVERIFY(f.sink.questions.isEmpty());
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请先选择要保存的键盘")});
        QVERIFY(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).isEmpty());

        // Without a record the times show 0 and the password stays empty, and communicator 0 is
        // selected, so the device boxes belong to a communicator from here on.
        Find<QComboBox>(dialog, QStringLiteral("键盘"))->setCurrentIndex(3);
        QVERIFY(Find<QLineEdit>(dialog, QStringLiteral("编程密码"))->text().isEmpty());
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("报警时间"))->text(), QStringLiteral("0"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("退出时间"))->text(), QStringLiteral("0"));
        QVERIFY(!Find<QCheckBox>(dialog, QStringLiteral("允许键盘跟随报警"))->isChecked());
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("通讯机"))->currentIndex(), 0);
        QVERIFY(Ticked(dialog).isEmpty());
    }

    // The arrow keys rely on this grid too: Down is expected to add ten.
    void deviceBoxesStandTenToARow()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        dialog.show();
        // The layout gives the boxes their places when the window is shown; before that the
        // positions compared below would say nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto at = [&dialog](int d) { return Find<QCheckBox>(dialog, QStringLiteral("设备%1").arg(d))->mapTo(&dialog, QPoint(0, 0)); };
        for (int d = 0; d < KeyboardDevices; ++d) {
            // Integer division finds the first box of the row: 57 / 10 * 10 is 50, so box 57 must
            // be level with 50. 57 % 10 is 7, so it stands below box 7.
            QCOMPARE(at(d).y(), at(d / 10 * 10).y());
            QCOMPARE(at(d).x(), at(d % 10).x());
        }
        QVERIFY(at(9).x() > at(8).x());
        QVERIFY(at(10).y() > at(9).y());
        // The last row is short, 120 to 127, and must still begin a new line.
        QVERIFY(at(127).y() > at(119).y());
    }

    void choosingADeviceCountTicksTheFirstDevices()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        // Ticked beforehand to show that choosing a count replaces the ticks and does not add to
        // them.
        Find<QCheckBox>(dialog, QStringLiteral("设备50"))->setChecked(true);
        // Index 9 is the item 10, which ticks devices 0 to 9.
        Find<QComboBox>(dialog, QStringLiteral("选择设备"))->setCurrentIndex(9);
        QCOMPARE(Ticked(dialog), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }

    void devicesReachTheRecordOnlyWhenSavedWithTheirCommunicator()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image, f.store);
        Find<QComboBox>(dialog, QStringLiteral("键盘"))->setCurrentIndex(2);
        // Fills the six-digit edits by their length, not by name; 编程密码 is one of them and is read
        // again at the end.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->maxLength() == 6)
                edit->setText(QStringLiteral("1234"));
        }
        // Chosen before ticking, because a change of communicator reloads the boxes and would drop
        // the ticks.
        Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(1);
        for (int d : {0, 5, 17})
            Find<QCheckBox>(dialog, QStringLiteral("设备%1").arg(d))->setChecked(true);
        Find<QPushButton>(dialog, QStringLiteral("保存该键盘信息"))->click();
        QCOMPARE(f.sink.information, QStringList{QStringLiteral("保存成功")});
        // Communicator index 1 is stored in the column numbered 2, as device numbers with a dot
        // after each one, the last included.
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).at(0).value(QStringLiteral("SynSelTer2")).toString(),
                 QStringLiteral("0.5.17."));
        // The image holds one byte for each device, with 128 for each communicator: index 1 and
        // device 17 give 128 + 17 = 145 in the element of keyboard 2.
        QCOMPARE(f.Element(QStringLiteral("ZDSB-KEYPAD"), 2, 128 + 17), Bytes({1}));

        // Ticked but not saved. Going to another communicator and back must lose it, or unsaved
        // ticks would get into a later save.
        Find<QCheckBox>(dialog, QStringLiteral("设备99"))->setChecked(true);
        Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(0);
        QVERIFY(Ticked(dialog).isEmpty());
        Find<QComboBox>(dialog, QStringLiteral("通讯机"))->setCurrentIndex(1);
        QCOMPARE(Ticked(dialog), (QList<int>{0, 5, 17}));
        // The loaded ticks are not turned back into a count, since 0, 5 and 17 are not the first
        // devices.
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("选择设备"))->currentIndex(), -1);

        // A second dialog on the same folder has no controls in common with the first, so what it
        // shows was stored.
        CKeyboardDialog reopened(f.image, f.store);
        Find<QComboBox>(reopened, QStringLiteral("键盘"))->setCurrentIndex(2);
        QCOMPARE(Find<QLineEdit>(reopened, QStringLiteral("编程密码"))->text(), QStringLiteral("1234"));
        Find<QComboBox>(reopened, QStringLiteral("通讯机"))->setCurrentIndex(1);
        QCOMPARE(Ticked(reopened), (QList<int>{0, 5, 17}));
    }

    void phoneDialogShowsTheRowAndAnOutOfRangeChoiceAsNoItem()
    {
        CSettingsFolder f;
        // 7 is meant to lie outside the alarm list, while 4 is a real item of the other. Reset is
        // set for the telephone alone, so the SMS box of the same caption must stay clear.
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_Phone(SelAlarm,SelLay,Ringing,Reset,NotesPhone3) "
                                             "VALUES(7,4,5,1,'138')")});
        CPhoneDialog dialog(f.image);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("报警－上报中心选择:"))->currentIndex(), -1);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("撤布防－上报中心选择:"))->currentText(), QStringLiteral("4:上报到中心1，中心2备用"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("远程操作振铃次数"))->text(), QStringLiteral("5"));
        // Both groups have a box with this caption, so the group title goes in front of it in the
        // accessible name.
        QVERIFY(Find<QCheckBox>(dialog, QStringLiteral("电话设置 恢复上报允许"))->isChecked());
        QVERIFY(!Find<QCheckBox>(dialog, QStringLiteral("短信设置 恢复上报允许"))->isChecked());
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("短信号码3"))->text(), QStringLiteral("138"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("中心号码1"))->maxLength(), 16);
        Find<QPushButton>(dialog, QStringLiteral("保存当前信息"))->click();
        QCOMPARE(f.sink.information, QStringList{QStringLiteral("保存成功")});
        // No item is index -1, which becomes 0xFF in the single byte of the image; a valid choice
        // is stored as its index.
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ATTR"), 0), Bytes({0xFF}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ARM-ATTR"), 0), Bytes({4}));
    }

    // An empty table is not the same as a bad value: the lists open on their first item here, not
    // on no item.
    void phoneDialogOpensOnAnEmptyTableWithTheFirstItems()
    {
        CSettingsFolder f;
        CPhoneDialog dialog(f.image);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("报警－上报中心选择:"))->currentText(), QStringLiteral("0:禁止"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("撤布防－上报中心选择:"))->currentIndex(), 0);
        QVERIFY(Find<QLineEdit>(dialog, QStringLiteral("中心ID号"))->text().isEmpty());
    }

    // The telephone and SMS groups share their captions: the same inputs and boxes stand in the same columns.
    void phoneSettingsGroupsStandInLine()
    {
        CSettingsFolder f;
        CPhoneDialog dialog(f.image);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Looks up plain widgets, so the same lambda measures boxes, edits and whole groups by
        // their left edge in the dialog.
        const auto left = [&](const QString& name) { return PlaceIn(dialog, Find<QWidget>(dialog, name)).left(); };
        for (const QString& box : {QStringLiteral("允许撤布防上报"), QStringLiteral("恢复上报允许")})
            QCOMPARE(left(QStringLiteral("短信设置 ") + box), left(QStringLiteral("电话设置 ") + box));
        QCOMPARE(left(QStringLiteral("在线短信上报时间")), left(QStringLiteral("在线上报中心时间间隔")));
        // The groups themselves must start at the same place too.
        QCOMPARE(left(QStringLiteral("短信设置")), left(QStringLiteral("电话设置")));
    }

    // "RS232协议" stands next to its list, right below the printer settings.
    void rs232ListStandsWithItsCaptionBelowThePrinter()
    {
        CSettingsFolder f;
        CNetworkDialog dialog(f.image);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QWidget* list = Find<QComboBox>(dialog, QStringLiteral("RS232协议"));
        // The caption label is found through its buddy, the control it names, which also proves
        // that the two are linked.
        const QLabel* caption = nullptr;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == list)
                caption = label;
        QVERIFY(caption);
        // A style may return -1 when it has no single spacing value; adding 2 keeps the allowance
        // above zero. With a spacing of 6 it is 8, and gaps up to about 16 pixels pass.
        const int spacing = dialog.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) + 2;
        QVERIFY(PlaceIn(dialog, list).left() - PlaceIn(dialog, caption).right() <= 2 * spacing);
        const QRect printer = PlaceIn(dialog, Find<QGroupBox>(dialog, QStringLiteral("打印设置")));
        // The same allowance is used vertically, too little for another row of controls between
        // the printer group and the list.
        QVERIFY(PlaceIn(dialog, list).top() - printer.bottom() <= 2 * spacing);
    }

    void systemDialogKeepsItsDisarmBoxesDisabledAndTheirValues()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_NetWork(OpPsw3,MasterIP,SubMask,Protocol2,Rs232,sPort1) "
                                             "VALUES(1,167772161,-256,3,9,8080)")});
        CNetworkDialog dialog(f.image);
        QVERIFY(!Find<QGroupBox>(dialog, QStringLiteral("操作密码撤防允许"))->isEnabled());
        // Disabled through its group, yet still ticked from the row: the page shows the value
        // without letting the user change it.
        QVERIFY(!Find<QCheckBox>(dialog, QStringLiteral("密码3"))->isEnabled());
        QVERIFY(Find<QCheckBox>(dialog, QStringLiteral("密码3"))->isChecked());
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("主机IP地址 第1段"))->text(), QStringLiteral("10"));
        QCOMPARE(Find<CIpv4Edit>(dialog, QStringLiteral("主机IP地址"))->Address(), 167772161);
        QCOMPARE(Find<CIpv4Edit>(dialog, QStringLiteral("子网掩码"))->Address(), -256);
        QVERIFY(Find<CIpv4Edit>(dialog, QStringLiteral("主机IP地址"))->property("kalvoKeepFont").toBool());
        // Protocol 3 is Larkspur here but Osprey in the RS232 list, so the two lists must not be
        // exchanged.
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("IP中心2 协议"))->currentText(), QStringLiteral("Larkspur"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("IP中心1 源端口"))->text(), QStringLiteral("8080"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("RS232协议"))->currentIndex(), -1);
        // Gives the list a valid choice in place of the 9 it could not show.
        Find<QComboBox>(dialog, QStringLiteral("RS232协议"))->setCurrentIndex(5);
        Find<QLineEdit>(dialog, QStringLiteral("中心1通讯机地址"))->setText(QStringLiteral("239"));
        Find<QPushButton>(dialog, QStringLiteral("保存当前信息"))->click();
        const QVariantMap row = CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).at(0);
        // The disabled box must be saved with the value loaded. Skipping disabled controls on save
        // would reset it to 0.
        QCOMPARE(row.value(QStringLiteral("OpPsw3")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("Rs232")).toInt(), 5);
        QCOMPARE(row.value(QStringLiteral("CenterAddr1")).toInt(), 239);
        QCOMPARE(f.Element(QStringLiteral("RS232-SPEC"), 0), Bytes({5}));
        // 239 is above 127 and so checks that the byte is written as unsigned.
        QCOMPARE(f.Element(QStringLiteral("COMM-ADDR"), 0), Bytes({239}));
        // The mask goes into the image as four bytes, highest first, whatever its sign in the
        // table.
        QCOMPARE(f.Element(QStringLiteral("IP-MASK"), 0), Bytes({255, 255, 255, 0}));
    }

    void systemDialogOpensOnAnEmptyTableBlank()
    {
        CSettingsFolder f;
        CNetworkDialog dialog(f.image);
        QVERIFY(IsBlank(*Find<CIpv4Edit>(dialog, QStringLiteral("主机IP地址"))));
        QCOMPARE(Find<CIpv4Edit>(dialog, QStringLiteral("主机IP地址"))->Address(), 0);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("IP中心6 协议"))->currentText(), QStringLiteral("禁止"));
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("RS232协议"))->currentIndex(), 0);
        QVERIFY(Find<QLineEdit>(dialog, QStringLiteral("管理员密码"))->text().isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
    }

    void adminPasswordKeepsToTheSixBytesThePanelHolds()
    {
        CSettingsFolder f;
        CNetworkDialog dialog(f.image);
        // GBK takes two bytes for each of these characters: four would need eight, so the last is
        // dropped and three fill the six bytes. The limit counts bytes, not characters, and never
        // splits a character.
        Find<QLineEdit>(dialog, QStringLiteral("管理员密码"))->insert(QStringLiteral("密码密码"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("管理员密码"))->text(), QStringLiteral("密码密"));
        Find<QPushButton>(dialog, QStringLiteral("保存当前信息"))->click();
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).at(0).value(QStringLiteral("AdminPsw")).toString(),
                 QStringLiteral("密码密"));
        // The table keeps the text and the image its GBK bytes; both must hold the same shortened
        // password.
        QCOMPARE(f.Element(QStringLiteral("P-PWS"), 0), Gbk::Encode(QStringLiteral("密码密")));
    }

    void addressInputHandsOverTheSignedForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("address");
        QTest::newRow("10.0.0.1") << QStringLiteral("10.0.0.1") << 167772161;
        QTest::newRow("mask") << QStringLiteral("255.255.255.0") << -256;
        // No stops are typed: the third digit of a part moves the focus on, and 001 and 010 are
        // read as 1 and 10. The result is 0xC0A8010A, which is -1062731510 when signed.
        QTest::newRow("three digits move on") << QStringLiteral("192168001010") << -1062731510;
        // After 192 the focus has already moved, so the stop that follows must not skip a part;
        // after the single 1 the stop does the moving.
        QTest::newRow("full stop after three digits") << QStringLiteral("192.168.1.10") << -1062731510;
        // 3 and 0 are taken, but the second 0 would make 300 and is refused, so the part stays 30
        // and the stop moves on.
        QTest::newRow("parts above 255 are refused") << QStringLiteral("300.1.2.3") << Ipv4::FromParts({30, 1, 2, 3});
    }
    void addressInputHandsOverTheSignedForm()
    {
        QFETCH(QString, typed);
        QFETCH(int, address);
        CIpv4Edit edit;
        edit.show();
        QApplication::setActiveWindow(&edit);
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        Find<QLineEdit>(edit, QStringLiteral("第1段"))->setFocus();
        // The focus is asked for again at each character, because the input moves it from part to
        // part while typing goes on.
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCOMPARE(edit.Address(), address);
        // After clearing, setting the same number must give it back, which checks the way from
        // number to fields as well as from fields to number.
        edit.Clear();
        QVERIFY(IsBlank(edit));
        edit.SetAddress(address);
        QCOMPARE(edit.Address(), address);
    }

    void icCardDialogLoadsTheGroupsAndRefusesABadOne()
    {
        CSettingsFolder f;
        // Groups 1 and 7 are given and the rest left out, so that group 15 shows what an unset
        // group looks like.
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_IcCard(Start1,End1,Start7,End7) VALUES(10,20,1,1)")});
        CIcCardDialog dialog(f.image);
        QCOMPARE(Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->currentText(), QStringLiteral("3"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("组1 起始编号"))->text(), QStringLiteral("10"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("组7 终止编号"))->text(), QStringLiteral("1"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("组15 起始编号"))->text(), QStringLiteral("0"));
        QCOMPARE(Find<QLineEdit>(dialog, QStringLiteral("组1 起始编号"))->maxLength(), 4);
        // Both numbers lie in range, so it is the start above the end that is refused.
        Find<QLineEdit>(dialog, QStringLiteral("组3 起始编号"))->setText(QStringLiteral("100"));
        Find<QLineEdit>(dialog, QStringLiteral("组3 终止编号"))->setText(QStringLiteral("50"));
        Find<QPushButton>(dialog, QStringLiteral("保存当前配置"))->click();
        QCOMPARE(f.sink.warnings,
                 QStringList{QStringLiteral("卡号范围为[1-2000]，且起始编号不能大于终止编号，请重新输入")});
        // 2000 is the highest card number and must still be accepted.
        Find<QLineEdit>(dialog, QStringLiteral("组3 终止编号"))->setText(QStringLiteral("2000"));
        // Drops the warning of the first try, so the sink then holds the second save alone.
        f.sink.Clear();
        Find<QPushButton>(dialog, QStringLiteral("保存当前配置"))->click();
        QCOMPARE(f.sink.information, QStringList{QStringLiteral("保存成功")});
        // Groups count from 0 in the image, so index 6 is group 7. Each takes four bytes, start
        // and end, two bytes each.
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 6), Bytes({0, 1, 0, 1}));
        // Index 2 is group 3: 100 is 0x0064 and 2000 is 0x07D0, high byte first.
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 2), Bytes({0x00, 0x64, 0x07, 0xD0}));
    }

    void listeningRightAfterOpeningDoesNothing()
    {
        CSettingsFolder f;
        // A playable voice file is put in place first, so a missing file cannot be the reason that
        // nothing happens.
        QVERIFY(!WriteShortVoice().isEmpty());
        CIcCardDialog dialog(f.image);
        Find<QPushButton>(dialog, QStringLiteral("listen"))->click();
        // The unchanged caption and the enabled record button show that the page did not go into
        // playback.
        QCOMPARE(Find<QPushButton>(dialog, QStringLiteral("listen"))->text(), QStringLiteral("试 听"));
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("record"))->isEnabled());
    }

    void recordingNeedsAChosenTime()
    {
        CSettingsFolder f;
        CIcCardDialog dialog(f.image);
        // The page opens with a time selected, so the choice has to be taken away to reach this
        // case.
        Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(-1);
        Find<QPushButton>(dialog, QStringLiteral("record"))->click();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请先选择录音时间")});
        // The warning must end the attempt: no timer runs and the button keeps its idle caption.
        QVERIFY(!Find<QTimer>(dialog, QStringLiteral("recordTimer"))->isActive());
        QCOMPARE(Find<QPushButton>(dialog, QStringLiteral("record"))->text(), QStringLiteral("录 音"));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// after the class because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSettingsDialogs)
#include "test_settings_dialogs.moc"

/*
 * Lets the user type the card ranges of the groups and record or replay a voice message. The
 * constructor builds the controls, connects them and then opens the page; ShowForm and ReadForm
 * move text between the edits and an IcCardForm. A recording runs from StartRecording through the
 * single-shot timer to FinishRecording, which stores it. Both share m_recorder with Listen, and
 * the controls are disabled in turn so that recording and playing do not overlap.
 */
#include "settings/ic_card_dialog.h"

#include "settings/voice_recorder.h"
#include "widgets/dialog_kit.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

namespace {

constexpr int GroupsPerRow = 3;
// Position p in the list stands for p + 1 seconds, so this preselects "3".
constexpr int DefaultSecondsPosition = 2;

} // namespace

CIcCardDialog::CIcCardDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("IC卡/录音"), QStringLiteral("保存当前配置"), IcCardSettings::Load,
                          IcCardSettings::Save, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildGroups());
    layout->addWidget(BuildRecording());
    layout->addWidget(SaveButton(), 0, Qt::AlignRight);
    m_recordTimer.setObjectName(QStringLiteral("recordTimer"));
    m_recordTimer.setSingleShot(true);
    connect(&m_recordTimer, &QTimer::timeout, this, &CIcCardDialog::FinishRecording);
    connect(m_record, &QPushButton::clicked, this, &CIcCardDialog::StartRecording);
    connect(m_listen, &QPushButton::clicked, this, &CIcCardDialog::Listen);
    MarkAsChooser(m_seconds);

    // Comes last because ShowForm and ChooseFirstItems use controls that the Build methods have
    // just created.
    OpenPage();
}

void CIcCardDialog::ChooseFirstItems()
{
    m_seconds->setCurrentIndex(DefaultSecondsPosition);
}

QWidget* CIcCardDialog::BuildGroups()
{
    auto* group = new QGroupBox(QStringLiteral("IC卡 (编号范围为[1-2000])"));
    auto* grid = new QGridLayout(group);
    for (int g = 0; g < IcCardGroupCount; ++g) {
        const QString title = QStringLiteral("组%1").arg(g + 1);
        auto* frame = new QGroupBox(title);
        auto* fields = new QGridLayout(frame);
        // m_groupEdits is sized from Fields(), so f indexes both alike here, in ShowForm and in
        // ReadForm.
        for (int f = 0; f < int(IcCardSettings::Fields().size()); ++f) {
            const IcCardSettings::GroupField& field = IcCardSettings::Fields()[f];
            QLineEdit* edit = NewDigitsEdit(field.length);
            m_groupEdits[f][g] = edit;
            AddCaptioned(fields, f, 0, field.Caption(), edit);
            // Fifteen frames share the captions; the frame title makes each name its own.
            NameInput(edit, title + u' ' + field.Caption());
        }
        // Fills the grid row by row: g = 7 goes to row 2, column 1.
        grid->addWidget(frame, g / GroupsPerRow, g % GroupsPerRow);
    }
    return group;
}

QWidget* CIcCardDialog::BuildRecording()
{
    auto* group = new QGroupBox(QStringLiteral("录音"));
    auto* grid = new QGridLayout(group);
    m_seconds = NewList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5")});
    m_record = new QPushButton(QStringLiteral("录 音"));
    m_listen = new QPushButton(QStringLiteral("试 听"));
    // Both buttons change their text with the state of the recorder; their names stay.
    m_record->setObjectName(QStringLiteral("record"));
    m_listen->setObjectName(QStringLiteral("listen"));
    AddCaptioned(grid, 0, 0, QStringLiteral("选择录音时间"), m_seconds, QStringLiteral("秒"));
    grid->addWidget(m_record, 0, 3);
    grid->addWidget(m_listen, 0, 4);
    grid->setColumnStretch(5, 1);
    return group;
}

void CIcCardDialog::ShowForm(const IcCardForm& form)
{
    for (int g = 0; g < IcCardGroupCount; ++g) {
        for (std::size_t f = 0; f < m_groupEdits.size(); ++f)
            m_groupEdits[f][g]->setText((form.*IcCardSettings::Fields()[f].member)[g]);
    }
}

IcCardForm CIcCardDialog::ReadForm() const
{
    // The text is kept as typed, empty edits included, because the table and the image turn an
    // empty edit into different numbers.
    IcCardForm form;
    for (int g = 0; g < IcCardGroupCount; ++g) {
        for (std::size_t f = 0; f < m_groupEdits.size(); ++f)
            (form.*IcCardSettings::Fields()[f].member)[g] = m_groupEdits[f][g]->text();
    }
    return form;
}

// Replaces any earlier recorder and leaves the end of the recording to the timer. Position 2 asks
// the recorder for 3 seconds and sets the timer to 3000 ms.
void CIcCardDialog::StartRecording()
{
    const int position = m_seconds->currentIndex();
    if (position < 0) {
        ShowWarning(QStringLiteral("请先选择录音时间"));
        return;
    }
    m_listen->setEnabled(false);
    m_record->setText(QStringLiteral("正在录音"));
    EnableRecording(false);
    delete m_recorder;
    m_recorder = new CVoiceRecorder(this);
    // Without a running timer FinishRecording will not come, so the controls have to be restored
    // here.
    if (!m_recorder->StartRecording(position + 1)) {
        ShowWarning(QStringLiteral("没有可用的录音设备"));
        m_listen->setEnabled(true);
        m_record->setText(QStringLiteral("录 音"));
        EnableRecording(true);
        return;
    }
    m_recordTimer.start((position + 1) * 1000);
}

// Runs from the timer, which is started only after the recorder has started, so m_recorder is set.
// The controls come back whether or not the recording could be stored.
void CIcCardDialog::FinishRecording()
{
    m_recordTimer.stop();
    m_recorder->StopRecording();
    if (const CResult stored = StoreVoiceRecording(m_recorder->Recording()); !stored)
        ShowWarning(QStringLiteral("录音文件保存失败\n") + stored.Texts().join(u'\n'));
    m_listen->setEnabled(true);
    m_record->setText(QStringLiteral("录音"));
    EnableRecording(true);
}

// The list is locked together with the button, so the length shown stays that of the running
// recording.
void CIcCardDialog::EnableRecording(bool enabled)
{
    m_record->setEnabled(enabled);
    m_seconds->setEnabled(enabled);
}

// Listening needs the recorder of a recording made since the dialog opened; the end of playback is not
// watched, so the button stays "停止" until pressed again.
void CIcCardDialog::Listen()
{
    // m_playing is set only after m_recorder has opened the file, so the pointer needs no test
    // here.
    if (m_playing) {
        m_recorder->StopPlaying();
        m_playing = false;
        m_listen->setText(QStringLiteral("播放"));
        m_record->setEnabled(true);
        return;
    }
    // The pointer is tested first, as the last condition uses it. When one of the three fails, the
    // buttons and m_playing stay as they were.
    if (!m_recorder || !QFile::exists(VoiceFilePath()) || !m_recorder->Open(VoiceFilePath()))
        return;
    m_recorder->SeekToStart();
    m_recorder->Play();
    m_playing = true;
    m_listen->setText(QStringLiteral("停止"));
    m_record->setEnabled(false);
}

// QDialog sends both accept and reject through done, so one override covers them. The timer stops
// first so that FinishRecording cannot run after the device is closed.
void CIcCardDialog::done(int result)
{
    m_recordTimer.stop();
    if (m_recorder)
        m_recorder->CloseDevice();
    QDialog::done(result);
}

/*
 * Lets the user choose a target and what to write to it, says beforehand how many frames will go
 * and how long they should take, and follows the transfer. A write button leads to RequestWrite,
 * which assembles the store into the session's image, locks the controls and hands over a request
 * carrying the chosen link; the session's WriteControlsEnabled signal unlocks them and renews the
 * plan. m_writing and the UDP link's started state help decide which fields can be edited. The
 * changes are planned on a separately assembled image. Closing aborts the transfer and keeps the
 * typed values in m_memory.
 */
#include "transfer/write_dialog.h"

#include "assembly/image_assembly.h"
#include "base/message_sink.h"
#include "image/config_image.h"
#include "kalvo.h"
#include "transfer/panel_changes.h"
#include "widgets/dialog_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PortDigits = 5;
constexpr int HostNameLength = 253;

// An input found by its caption: the label is its buddy, and a screen reader says the caption without
// its colon.
void AddCaptionedField(QGridLayout* grid, int row, const QString& caption, QWidget* input)
{
    DialogKit::AddCaptionedRow(grid, row, caption, input);
    DialogKit::NameInput(input, QString(caption).remove(QLatin1Char(':')));
}

QLineEdit* Ipv4Edit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // Each field may be empty, so a half-typed address is accepted: "10.0..5" passes here and
    // Ipv4FromFields reads it as 10.0.0.5. ParseIpv4 uses the same field pattern without the last
    // question mark and takes only a full address.
    const QString field = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])?");
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("%1(\\.%1){0,3}").arg(field)), edit));
    edit->setProperty("kalvoKeepFont", true);
    return edit;
}

} // namespace

CWriteDialog::CWriteDialog(WriteTargetMemory& memory, const CConfigStore& store, QWidget* parent)
    : QDialog(parent), m_memory(memory), m_store(store)
{
    setWindowTitle(QStringLiteral("写入配置"));
    auto* top = new QHBoxLayout;
    top->addWidget(BuildTransportGroup());
    top->addWidget(BuildItemGroup(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(BuildButtonRow());
    layout->addWidget(BuildPlanLabel());
    layout->addLayout(BuildStatusRow());
    ConnectSession();

    AdjustPopSubWnd(this);
    for (int n = 1; n <= 9; ++n)
        m_comList->addItem(QStringLiteral("COM%1").arg(n));
    // Connected after the list is filled, since the first addItem already moves the current index
    // from -1 to 0. Index 0 is COM1, so the port number is the index plus one.
    connect(m_comList, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_session.Serial().SetPortNumber(index + 1); });
    m_stopButton->hide();
    ShowRememberedValues();
    // Connected only after the fields are filled: before that, each changed field would have
    // worked out a plan of its own, and now the one ShowPlan below covers them all.
    ConnectPlan();
    ShowPlan();
}

CWriteDialog::~CWriteDialog() = default;

QWidget* CWriteDialog::BuildTransportGroup()
{
    auto* group = new QGroupBox(QStringLiteral("发送方式"), this);
    auto* layout = new QVBoxLayout(group);
    // The three buttons share one parent, and Qt makes such radio buttons exclusive. Moved into
    // the boxes of their own fields, they would no longer exclude each other.
    m_serialRadio = new QRadioButton(QStringLiteral("串口发送"), group);
    m_udpRadio = new QRadioButton(QStringLiteral("UDP发送"), group);
    m_tcpRadio = new QRadioButton(QStringLiteral("TCP发送"), group);
    layout->addWidget(m_serialRadio);
    layout->addWidget(BuildSerialGroup());
    layout->addWidget(m_udpRadio);
    layout->addWidget(BuildUdpGroup());
    layout->addWidget(m_tcpRadio);
    layout->addWidget(BuildTcpGroup());
    // However a radio button is chosen (mouse, keyboard, assistive technology), its toggle follows.
    for (QRadioButton* radio : {m_serialRadio, m_udpRadio, m_tcpRadio})
        connect(radio, &QRadioButton::toggled, this, &CWriteDialog::ShowChosenTransport);
    return group;
}

QWidget* CWriteDialog::BuildSerialGroup()
{
    auto* group = new QGroupBox(QStringLiteral("串口"), this);
    auto* grid = new QGridLayout(group);
    m_comList = DialogKit::NewChoiceBox(group);
    AddCaptionedField(grid, 0, QStringLiteral("选择:"), m_comList);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget* CWriteDialog::BuildUdpGroup()
{
    auto* group = new QGroupBox(QStringLiteral("UDP"), this);
    auto* grid = new QGridLayout(group);
    m_targetIp = Ipv4Edit(group);
    m_sourcePort = DialogKit::NewDigitsEdit(PortDigits, group);
    m_destinationPort = DialogKit::NewDigitsEdit(PortDigits, group);
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"目的IP:", m_targetIp}, {"源端口:", m_sourcePort}, {"目的端口:", m_destinationPort}};
    int row = 0;
    for (const auto& [caption, edit] : fields)
        AddCaptionedField(grid, row++, QString::fromUtf8(caption), edit);
    m_startButton = new QPushButton(QStringLiteral("启动"), group);
    m_stopButton = new QPushButton(QStringLiteral("停止"), group);
    grid->addWidget(m_startButton, row, 1);
    grid->addWidget(m_stopButton, row, 1);
    connect(m_startButton, &QPushButton::clicked, this, &CWriteDialog::StartUdp);
    connect(m_stopButton, &QPushButton::clicked, this, &CWriteDialog::StopUdp);
    return group;
}

// A serial device server needs no start: the write connects to it and ends the connection with itself.
QWidget* CWriteDialog::BuildTcpGroup()
{
    auto* group = new QGroupBox(QStringLiteral("TCP"), this);
    auto* grid = new QGridLayout(group);
    m_tcpHost = DialogKit::NewTextEdit(HostNameLength, group);
    m_tcpPort = DialogKit::NewDigitsEdit(PortDigits, group);
    AddCaptionedField(grid, 0, QStringLiteral("主机:"), m_tcpHost);
    AddCaptionedField(grid, 1, QStringLiteral("端口:"), m_tcpPort);
    // The TCP link itself holds the target, and the path of the panel copy is worked out from the
    // link, so each edit is passed on at once.
    for (QLineEdit* edit : {m_tcpHost, m_tcpPort})
        connect(edit, &QLineEdit::textChanged, this, &CWriteDialog::SetTcpTarget);
    return group;
}

void CWriteDialog::SetTcpTarget()
{
    m_session.Tcp().SetTarget(m_tcpHost->text(), CUdpLink::PortNumber(m_tcpPort->text()));
}

QWidget* CWriteDialog::BuildItemGroup()
{
    auto* group = new QGroupBox(QStringLiteral("选择配置项"), this);
    auto* grid = new QGridLayout(group);
    // The captions are long and of very different lengths: each column keeps clear of the next.
    constexpr int ColumnGap = 18;
    grid->setHorizontalSpacing(ColumnGap);
    for (const SendGroups::WriteItem& item : SendGroups::WriteItems()) {
        auto* box = new QCheckBox(item.caption, group);
        grid->addWidget(box, item.row, item.column);
        // The boxes keep the order of WriteItems(): TickedGroups pairs them with the items by
        // index.
        m_itemBoxes.push_back(box);
    }
    return group;
}

QLayout* CWriteDialog::BuildButtonRow()
{
    auto* row = new QHBoxLayout;
    connect(AddWriteButton(row, QStringLiteral("写入汉字名称")), &QPushButton::clicked, this, &CWriteDialog::WriteNames);
    connect(AddWriteButton(row, QStringLiteral("写入选择的配置项")), &QPushButton::clicked, this,
            &CWriteDialog::WriteSelectedItems);
    connect(AddWriteButton(row, QStringLiteral("写入所有的配置")), &QPushButton::clicked, this, &CWriteDialog::WriteAll);
    connect(AddWriteButton(row, QStringLiteral("写入改动")), &QPushButton::clicked, this, &CWriteDialog::WriteChanges);
    connect(AddWriteButton(row, QStringLiteral("清除记录")), &QPushButton::clicked, this, &CWriteDialog::ForgetPanelCopy);
    connect(AddWriteButton(row, QStringLiteral("写引导文件")), &QPushButton::clicked, this, &CWriteDialog::WriteBootText);
    connect(AddWriteButton(row, QStringLiteral("写声音文件")), &QPushButton::clicked, this, &CWriteDialog::WriteVoiceFile);
    return row;
}

QPushButton* CWriteDialog::AddWriteButton(QLayout* row, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter in a
    // text field could then start a write.
    button->setAutoDefault(false);
    row->addWidget(button);
    m_writeButtons.push_back(button);
    return button;
}

QLayout* CWriteDialog::BuildStatusRow()
{
    auto* row = new QGridLayout;
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    AddCaptionedField(row, 0, QStringLiteral("状态:"), m_status);
    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("发送进度"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progressText = new QLabel(this);
    m_progressText->setAccessibleName(QStringLiteral("帧数和剩余时间"));
    row->addWidget(m_progress, 0, 2);
    row->addWidget(m_progressText, 0, 3);
    row->setColumnStretch(1, 2);
    row->setColumnStretch(2, 1);
    return row;
}

void CWriteDialog::ConnectSession()
{
    connect(&m_session, &CTransferSession::StatusTextChanged, m_status, &QLineEdit::setText);
    connect(&m_session, &CTransferSession::WriteControlsEnabled, this, [this] { SetWriteControlsEnabled(true); });
    connect(&m_session, &CTransferSession::ProgressChanged, this, &CWriteDialog::OnProgress);
    connect(&m_session, &CTransferSession::MessageToShow, this, [](const QString& text, UserMessage::Kind kind) {
        ShowMessage({kind, text});
    });
}

void CWriteDialog::ShowRememberedValues()
{
    // A remembered number outside the list goes to its nearest end: 12 becomes COM9 at index 8, 0
    // becomes COM1 at index 0.
    m_comList->setCurrentIndex(std::clamp(m_memory.serialPort, 1, m_comList->count()) - 1);
    // currentIndexChanged is silent when the index stays the same, as for COM1, which the list
    // already shows, so the port is set here as well.
    m_session.Serial().SetPortNumber(m_comList->currentIndex() + 1);
    // The buttons start unchecked, so this toggles one, and ShowChosenTransport sets for the first
    // time which fields are enabled.
    RadioOf(m_memory.transport)->setChecked(true);
    m_targetIp->setText(m_memory.address);
    m_sourcePort->setText(QString::number(m_memory.sourcePort));
    m_destinationPort->setText(QString::number(m_memory.destinationPort));
    m_tcpHost->setText(m_memory.tcpHost);
    m_tcpPort->setText(m_memory.tcpPort > 0 ? QString::number(m_memory.tcpPort) : QString());
}

void CWriteDialog::done(int result)
{
    // A transfer must not outlive the dialog that shows it: the next opening starts idle.
    m_session.Abort();
    if (m_session.Udp().IsStarted())
        m_session.Udp().Stop();
    const QString address = m_targetIp->text();
    m_memory.transport = ChosenTransport();
    m_memory.serialPort = m_comList->currentIndex() + 1;
    m_memory.address = IsBlankIpv4(address) ? QString() : Ipv4FromFields(address).toString();
    m_memory.sourcePort = m_sourcePort->text().toInt();
    m_memory.destinationPort = m_destinationPort->text().toInt();
    m_memory.tcpHost = m_tcpHost->text().trimmed();
    m_memory.tcpPort = m_tcpPort->text().toInt();
    QDialog::done(result);
}

void CWriteDialog::ShowChosenTransport()
{
    // Start takes the target and ports from the fields once, so they stay locked while the socket
    // is bound; an edit then would not reach the link. The serial and TCP fields are locked by a
    // running write instead.
    const bool udpEditable = m_udpRadio->isChecked() && !m_session.Udp().IsStarted();
    m_targetIp->setEnabled(udpEditable);
    m_sourcePort->setEnabled(udpEditable);
    m_destinationPort->setEnabled(udpEditable);
    m_startButton->setEnabled(udpEditable);
    m_comList->setEnabled(m_serialRadio->isChecked() && !m_writing);
    const bool tcpEditable = m_tcpRadio->isChecked() && !m_writing;
    m_tcpHost->setEnabled(tcpEditable);
    m_tcpPort->setEnabled(tcpEditable);
}

QRadioButton* CWriteDialog::RadioOf(IPanelLink::Kind transport) const
{
    switch (transport) {
    case IPanelLink::Kind::Serial:
        return m_serialRadio;
    case IPanelLink::Kind::Udp:
        return m_udpRadio;
    case IPanelLink::Kind::Tcp:
        return m_tcpRadio;
    }
    return m_serialRadio;
}

IPanelLink::Kind CWriteDialog::ChosenTransport() const
{
    if (m_udpRadio->isChecked())
        return IPanelLink::Kind::Udp;
    return m_tcpRadio->isChecked() ? IPanelLink::Kind::Tcp : IPanelLink::Kind::Serial;
}

// Returns what keeps the chosen target from being used, or an empty text when nothing does. Serial
// has no such case, as its list holds ready-made ports.
QString CWriteDialog::LinkProblem(IPanelLink::Kind kind)
{
    switch (kind) {
    case IPanelLink::Kind::Serial:
        return {};
    case IPanelLink::Kind::Udp:
        return m_session.Udp().IsStarted() ? QString() : QStringLiteral("请先启动UDP");
    case IPanelLink::Kind::Tcp:
        // The port is judged after the cut to 16 bits: empty text and 65536 both give 0 and are
        // refused.
        return IsTcpHost(m_tcpHost->text().trimmed()) && CUdpLink::PortNumber(m_tcpPort->text()) > 0
                   ? QString()
                   : QStringLiteral("TCP地址或端口号不能为空");
    }
    return {};
}

void CWriteDialog::StartUdp()
{
    const CResult started = m_session.Udp().Start(m_targetIp->text(), m_sourcePort->text(), m_destinationPort->text());
    ShowMessages(started);
    if (!started)
        return;
    for (QRadioButton* radio : {m_serialRadio, m_udpRadio, m_tcpRadio})
        radio->setEnabled(false);
    m_startButton->hide();
    m_stopButton->show();
    // Comes after the start, since it reads IsStarted() to lock the address and ports.
    ShowChosenTransport();
}

void CWriteDialog::StopUdp()
{
    m_session.Udp().Stop();
    for (QRadioButton* radio : {m_serialRadio, m_udpRadio, m_tcpRadio})
        radio->setEnabled(true);
    m_stopButton->hide();
    m_startButton->show();
    ShowChosenTransport();
}

void CWriteDialog::SetWriteControlsEnabled(bool enabled)
{
    for (QPushButton* button : m_writeButtons)
        button->setEnabled(enabled);
    for (QCheckBox* box : m_itemBoxes)
        box->setEnabled(enabled);
    // The COM list is a write control of the serial transport only.
    m_writing = !enabled;
    // Reads m_writing, so it must run after the line above; the fields of a transport that is not
    // chosen stay disabled even when the controls are enabled.
    ShowChosenTransport();
}

void CWriteDialog::OnProgress(const TransferProgress& progress)
{
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty transfer gets a
    // maximum of 1.
    m_progress->setRange(0, int(std::max<qint64>(progress.totalBytes, 1)));
    m_progress->setValue(int(progress.sentBytes));
    m_progressText->setText(ItemProgressText(progress));
}

// What the bar showed belongs to the transfer before: a new plan or transfer starts from nothing.
void CWriteDialog::ResetProgress()
{
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progressText->clear();
}

void CWriteDialog::WriteNames()
{
    RequestWrite(WriteRequest::Kind::Names);
}

void CWriteDialog::WriteSelectedItems()
{
    RequestWrite(WriteRequest::Kind::SelectedItems, TickedGroups());
}

// Joins the groups of the ticked items. An item can stand for several groups, and a group listed
// by two ticked items is simply set once; with nothing ticked the set is empty.
SendGroups::GroupSet CWriteDialog::TickedGroups() const
{
    SendGroups::GroupSet groups;
    const auto& items = SendGroups::WriteItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (m_itemBoxes[i]->isChecked())
            for (int group : items[i].groups)
                groups.set(size_t(group));
    return groups;
}

void CWriteDialog::WriteAll()
{
    RequestWrite(WriteRequest::Kind::All);
}

void CWriteDialog::WriteChanges()
{
    RequestWrite(WriteRequest::Kind::Changed);
}

// A panel reset or programmed elsewhere no longer holds what its copy says: the next write of the changes
// then sends everything.
void CWriteDialog::ForgetPanelCopy()
{
    if (const QString problem = LinkProblem(ChosenTransport()); !problem.isEmpty()) {
        ShowWarning(problem);
        return;
    }
    if (!AskQuestion(QStringLiteral("确定要清除该目标的主机记录吗？")))
        return;
    const CResult forgotten = m_session.ForgetPanelCopy(ChosenTarget(WriteRequest::Kind::Changed));
    ShowMessages(forgotten);
    if (forgotten)
        m_status->setText(QStringLiteral("已清除主机记录"));
    // Shown after a failure too, because the copies are removed one by one and some may be gone
    // already.
    ShowNewPlan();
}

void CWriteDialog::WriteBootText()
{
    RequestWrite(WriteRequest::Kind::BootText);
}

void CWriteDialog::WriteVoiceFile()
{
    RequestWrite(WriteRequest::Kind::VoiceFile);
}

// Borrows one of the session's own links, so the request must not outlive the session. The writes,
// the plan and ForgetPanelCopy all build their requests here and so speak of the same target.
WriteRequest CWriteDialog::ChosenTarget(WriteRequest::Kind kind, SendGroups::GroupSet selected)
{
    WriteRequest request = WriteRequest::Of(kind, selected);
    request.link = &m_session.Link(ChosenTransport());
    return request;
}

void CWriteDialog::RequestWrite(WriteRequest::Kind kind, SendGroups::GroupSet selected)
{
    const WriteRequest request = ChosenTarget(kind, selected);
    const CResult assembled = AssembleBeforeWrite(request.sendsStore, m_store, m_session.Image());
    ShowMessages(assembled);
    // Nothing is sent, and the write controls stay as they were, ready for the next press.
    if (!assembled)
        return;
    // Locked before the request goes out, so an unlock signalled by the session, however early, is
    // not undone here.
    SetWriteControlsEnabled(false);
    ResetProgress();
    m_session.Request(request);
}

QLabel* CWriteDialog::BuildPlanLabel()
{
    m_plan = new QLabel(this);
    m_plan->setAccessibleName(QStringLiteral("将发送的帧数和时间"));
    return m_plan;
}

// Qt runs the slots of one signal in the order they were connected. The handlers connected earlier
// have therefore already set the COM port or TCP target, or started or stopped UDP, when the plan
// is worked out; connected before them, it would show the former target.
void CWriteDialog::ConnectPlan()
{
    for (QCheckBox* box : m_itemBoxes)
        connect(box, &QCheckBox::toggled, this, &CWriteDialog::ShowNewPlan);
    // Two buttons are enough: leaving or choosing serial toggles one of these as well. A change
    // between UDP and TCP toggles both and works the plan out twice.
    connect(m_udpRadio, &QRadioButton::toggled, this, &CWriteDialog::ShowNewPlan);
    connect(m_tcpRadio, &QRadioButton::toggled, this, &CWriteDialog::ShowNewPlan);
    for (QLineEdit* edit : {m_tcpHost, m_tcpPort})
        connect(edit, &QLineEdit::textChanged, this, &CWriteDialog::ShowNewPlan);
    connect(m_comList, &QComboBox::currentIndexChanged, this, &CWriteDialog::ShowNewPlan);
    // The source port is left out, since neither the plan nor the key of a panel copy uses it.
    connect(m_targetIp, &QLineEdit::textChanged, this, &CWriteDialog::ShowNewPlan);
    connect(m_destinationPort, &QLineEdit::textChanged, this, &CWriteDialog::ShowNewPlan);
    connect(m_startButton, &QPushButton::clicked, this, &CWriteDialog::ShowNewPlan);
    connect(m_stopButton, &QPushButton::clicked, this, &CWriteDialog::ShowNewPlan);
    // A transfer changes what the panel holds, and the pace a UDP estimate goes by.
    connect(&m_session, &CTransferSession::WriteControlsEnabled, this, &CWriteDialog::ShowPlan);
}

// The user chose other items or another target: the bar's last transfer is not of this plan.
void CWriteDialog::ShowNewPlan()
{
    ResetProgress();
    ShowPlan();
}

void CWriteDialog::ShowPlan()
{
    const QString selected = PlanText(m_session.Plan(ChosenTarget(WriteRequest::Kind::SelectedItems, TickedGroups()), {}));
    const QString all = PlanText(m_session.Plan(ChosenTarget(WriteRequest::Kind::All), {}));
    m_plan->setText(QStringLiteral("写入选择的配置项：%1\n写入所有的配置：%2\n写入改动：%3").arg(selected, all, ChangesPlanText()));
}

// The changes against the store as the write will assemble it, without touching the image before the write.
QString CWriteDialog::ChangesPlanText()
{
    // Assembled once and kept for the later plans. The flag is set before the attempt, so a
    // failure is not repeated at each tick of a box; the image is then left empty, which marks the
    // failure below.
    if (!m_assembledForPlan) {
        m_assembledForPlan = true;
        if (!AssembledImage(m_store, m_session.Image().Path(), m_assembledImage))
            m_assembledImage.clear();
    }
    if (m_assembledImage.isEmpty())
        return QStringLiteral("不能写入");
    WriteRequest request = ChosenTarget(WriteRequest::Kind::Changed);
    // The session narrows a write of the changes with the same call. It can clear the boot text
    // and voice file flags even when the image has no copy and known is false. The messages of a
    // refused copy are dropped here; the write names them.
    const bool known = CTransferSession::NarrowToChanges(request, ChosenPanelCopyPath(request)).Ok();
    const TransferProgress plan = m_session.Plan(request, m_assembledImage);
    if (plan.totalFrames == 0)
        return QStringLiteral("没有改动");
    return known ? PlanText(plan) + SeparatePartsText(request) : QStringLiteral("没有主机记录，") + PlanText(plan);
}

// The boot text and the voice file go with the changes but not with a full write: the plan says which
// of their frames are counted and why, so frames left after a full write are not a riddle.
QString CWriteDialog::SeparatePartsText(const WriteRequest& narrowed)
{
    const QString copyPath = ChosenPanelCopyPath(narrowed);
    QStringList parts;
    // NarrowToChanges has cleared the flag of a part whose own copy holds all of it, so such a
    // part is not named.
    if (narrowed.withBootText)
        parts << SeparatePartText(QStringLiteral("引导文件"), WriteRequest::Kind::BootText,
                                  CPanelCopy::Beside(copyPath, CPanelCopy::Content::BootText));
    if (narrowed.withVoiceFile)
        parts << SeparatePartText(QStringLiteral("声音文件"), WriteRequest::Kind::VoiceFile,
                                  CPanelCopy::Beside(copyPath, CPanelCopy::Content::VoiceFile));
    // A part without frames gives an empty text, which would leave a stray separator when joined.
    // With both parts the result reads like "（其中引导文件10帧：从未写入主机；声音文件3帧：与主机记录不同）".
    parts.removeAll(QString());
    return parts.isEmpty() ? QString() : QStringLiteral("（其中") + parts.join(u'；') + QStringLiteral("）");
}

// "引导文件10帧：从未写入主机"; nothing when the part has no frames to send.
QString CWriteDialog::SeparatePartText(const QString& name, WriteRequest::Kind kind, const QString& copyPath)
{
    const int frames = m_session.Plan(ChosenTarget(kind), {}).totalFrames;
    if (frames == 0)
        return {};
    CPanelCopy copy(kind == WriteRequest::Kind::BootText ? CPanelCopy::Content::BootText
                                                         : CPanelCopy::Content::VoiceFile);
    // NarrowToChanges left this part in, so a copy that knows any byte does not match it in full.
    // A copy that does not load or knows nothing counts as never written.
    const bool recorded = copy.Load(copyPath) && copy.KnowsAny();
    return QStringLiteral("%1%2帧：%3")
        .arg(name)
        .arg(frames)
        .arg(recorded ? QStringLiteral("与主机记录不同") : QStringLiteral("从未写入主机"));
}

// Before "启动" the UDP target is the one typed.
QString CWriteDialog::ChosenPanelCopyPath(const WriteRequest& request)
{
    QHostAddress address;
    switch (ChosenTransport()) {
    case IPanelLink::Kind::Serial:
    case IPanelLink::Kind::Tcp:
        break;
    case IPanelLink::Kind::Udp:
        // A stopped link still holds the target of its last start, so a full typed address goes
        // first. The cut to 16 bits matches Start, and the path is the one the link will give once
        // started. A partial address such as "10.0..5" falls through to the link's own target.
        if (!m_session.Udp().IsStarted() && ParseIpv4(m_targetIp->text(), address))
            return CTransferSession::UdpCopyPath(address, quint16(m_destinationPort->text().toUInt()));
        break;
    }
    return m_session.PanelCopyPath(request);
}

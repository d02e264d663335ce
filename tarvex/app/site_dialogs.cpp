/*
 * Collects what the user has to say about sites: a form for the details, a choice of how to start,
 * a table of past writes, and choosers for a folder or a package. The dialogs create or open no
 * site themselves; they keep the answer in their widgets or members, and the caller reads it
 * through the getters once the dialog has closed. The details form builds its rows through
 * AddRow(), so the order of those calls is the order on screen. An empty string from a chooser
 * means that nothing was chosen.
 */
#include "app/site_dialogs.h"

#include "base/message_sink.h"
#include "transfer/write_history.h"
#include "widgets/dialog_kit.h"
#include "widgets/ky_list_ctrl.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The limits handed to the line edits; the place has a larger one of its own, and the notes get
// none.
constexpr int DetailLength = 100;
constexpr int NameLength = 64;

// A screen reader says the caption without its colon.
void AddRow(QGridLayout* grid, const QString& caption, QWidget* input)
{
    // Taking rowCount() as the row appends below what is there, so a row needs no number of its
    // own and can be added or left out freely.
    DialogKit::AddCaptionedRow(grid, grid->rowCount(), caption, input);
    // Only the ASCII colon is removed; a caption written with the full-width one would keep it in
    // the spoken name.
    DialogKit::NameInput(input, QString(caption).remove(u':'));
}

QLineEdit* AddTextRow(QGridLayout* grid, const QString& caption, int maxLength)
{
    QLineEdit* edit = DialogKit::NewTextEdit(maxLength);
    AddRow(grid, caption, edit);
    return edit;
}

} // namespace

CSiteDetailsDialog::CSiteDetailsDialog(Purpose purpose, const Site::Details& details, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(purpose == Purpose::NewSite ? QStringLiteral("新建工程") : QStringLiteral("工程属性"));
    auto* grid = new QGridLayout(this);
    // For Properties these rows are left out and m_name, m_place and m_content stay null, which
    // Folder() and Content() have to allow for.
    if (purpose == Purpose::NewSite)
        AddNewSiteRows(grid);
    m_customer = AddTextRow(grid, QStringLiteral("客户名称:"), DetailLength);
    m_address = AddTextRow(grid, QStringLiteral("地址:"), DetailLength);
    m_contact = AddTextRow(grid, QStringLiteral("联系人:"), DetailLength);
    m_phone = AddTextRow(grid, QStringLiteral("电话:"), DetailLength);
    // The one field with several lines; Details() returns it untrimmed, so that its line breaks
    // and indents survive.
    m_notes = new QPlainTextEdit(this);
    AddRow(grid, QStringLiteral("备注:"), m_notes);
    DialogKit::AddOkCancel(this, grid);
    m_customer->setText(details.customer);
    m_address->setText(details.address);
    m_contact->setText(details.contact);
    m_phone->setText(details.phone);
    m_notes->setPlainText(details.notes);
    DialogKit::FitToScreen(this);
}

// Sets m_name, m_place and m_content together, so a test of m_name for null also covers m_place.
void CSiteDetailsDialog::AddNewSiteRows(QGridLayout* grid)
{
    m_name = AddTextRow(grid, QStringLiteral("工程名称:"), NameLength);
    m_place = DialogKit::NewTextEdit(4096);
    m_place->setText(RecentSites::DefaultSitesFolder());
    // AddRow() takes a single widget, so the edit and its button share a plain container without
    // margins, which lines up with the other inputs.
    auto* place = new QWidget(this);
    auto* row = new QHBoxLayout(place);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_place, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), place);
    // Otherwise the button could become the dialog's default and Enter would open the folder
    // chooser instead of confirming.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CSiteDetailsDialog::ChoosePlace);
    row->addWidget(browse);
    AddRow(grid, QStringLiteral("位置:"), place);
    // AddRow() gave the name to the container; the edit inside, which takes the focus, needs its
    // own.
    DialogKit::NameInput(m_place, QStringLiteral("位置"));
    // The order of the two captions matters: Content() reads index 1 as the demo and anything else
    // as empty.
    m_content = DialogKit::NewList({QStringLiteral("空工程"), QStringLiteral("演示安装")});
    m_content->setCurrentIndex(0);
    AddRow(grid, QStringLiteral("内容:"), m_content);
}

// A cancelled chooser returns an empty string, and the place typed so far is then kept.
void CSiteDetailsDialog::ChoosePlace()
{
    if (const QString folder = ChooseSiteFolder(this, QStringLiteral("位置")); !folder.isEmpty())
        m_place->setText(folder);
}

Site::Details CSiteDetailsDialog::Details() const
{
    return {m_customer->text().trimmed(), m_address->text().trimmed(), m_contact->text().trimmed(),
            m_phone->text().trimmed(), m_notes->toPlainText()};
}

// Joins place and trimmed name: "/home/installer/sites" and " 甲 " give "/home/installer/sites/甲".
// Without a name, or in the Properties form, the result is empty rather than the place itself, so
// that the place is not mistaken for the site's folder.
QString CSiteDetailsDialog::Folder() const
{
    const QString name = m_name ? m_name->text().trimmed() : QString();
    return name.isEmpty() ? QString() : QDir(m_place->text().trimmed()).filePath(name);
}

// The Properties form has no content list and answers Empty.
Site::Content CSiteDetailsDialog::Content() const
{
    return m_content && m_content->currentIndex() == 1 ? Site::Content::Demo : Site::Content::Empty;
}

// The recent sites are read once, when the dialog is built. ChooseRecent() depends on table row i
// showing m_recent[i], so the two must be kept in the same order.
CSiteChoiceDialog::CSiteChoiceDialog(QWidget* parent) : QDialog(parent), m_recent(RecentSites::List())
{
    setWindowTitle(QStringLiteral("选择工程"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("这里没有配置数据库。请新建工程、打开工程或导入工程包："), this));
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, Choice> choices[] = {
        {"新建工程...", Choice::NewSite}, {"打开工程...", Choice::OpenSite}, {"导入工程包...", Choice::ImportPackage}};
    for (const auto& [caption, choiceOfButton] : choices) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setAutoDefault(false);
        // The choice is captured as a copy, because the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, choice = choiceOfButton] { Choose(choice); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("最近的工程:"), this));
    m_list = new CKyListCtrl(this);
    m_list->setAccessibleName(QStringLiteral("最近的工程"));
    m_list->SetUpEditorList({{QStringLiteral("工程"), CKyListCtrl::AlignLeft, 260},
                             {QStringLiteral("客户名称"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("最近写入"), CKyListCtrl::AlignLeft, 200}});
    for (const RecentSites::Entry& entry : m_recent) {
        // Inserting at rowCount() appends, which keeps the row number equal to the index in
        // m_recent.
        const int row = m_list->InsertItem(m_list->rowCount(), entry.folder);
        m_list->SetItemText(row, 1, entry.customer);
        m_list->SetItemText(row, 2, entry.lastWrite);
    }
    layout->addWidget(m_list, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    DialogKit::AddCommandButton(bottom, QStringLiteral("打开所选工程"), this, &CSiteChoiceDialog::ChooseRecent);
    auto* leave = new QPushButton(QStringLiteral("退出"), this);
    leave->setAutoDefault(false);
    // Leaving rejects the dialog without going through Choose(), so Chosen() still says None.
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(leave);
    layout->addLayout(bottom);
    // A double click takes the same path as the button, including its check of the selection.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CSiteChoiceDialog::ChooseRecent);
    DialogKit::FitToScreen(this);
}

// The choice is stored before accept() ends the dialog, so it is in place when the caller looks at
// it.
void CSiteChoiceDialog::Choose(Choice choice)
{
    m_choice = choice;
    accept();
}

void CSiteChoiceDialog::ChooseRecent()
{
    const int row = m_list->SelectedItem();
    // The selected row becomes an index into m_recent, so a row outside it, as when nothing is
    // selected, only brings a warning and the dialog stays open.
    if (row < 0 || row >= int(m_recent.size())) {
        ShowWarning(QStringLiteral("请先选择一个工程"));
        return;
    }
    // Set before Choose() closes the dialog; the other choices leave RecentFolder() empty.
    m_recentFolder = m_recent[size_t(row)].folder;
    Choose(Choice::Recent);
}

CWriteHistoryWindow::CWriteHistoryWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("写入记录"));
    m_list = new CKyListCtrl(this);
    m_list->setAccessibleName(QStringLiteral("写入记录"));
    m_list->SetUpEditorList({{QStringLiteral("时间"), CKyListCtrl::AlignLeft, 150},
                             {QStringLiteral("用户"), CKyListCtrl::AlignLeft, 80},
                             {QStringLiteral("目标"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("方式"), CKyListCtrl::AlignLeft, 80},
                             {QStringLiteral("项目"), CKyListCtrl::AlignLeft, 160},
                             {QStringLiteral("帧数"), CKyListCtrl::AlignRight, 80},
                             {QStringLiteral("结果"), CKyListCtrl::AlignLeft, 120},
                             {QStringLiteral("忽略的主机数据"), CKyListCtrl::AlignRight, 110}});
    std::vector<WriteHistory::Entry> entries;
    // A message from reading does not stop the window: whatever rows arrived in entries are still
    // listed, and with none the table stays empty.
    ShowMessages(WriteHistory::Read(entries));
    for (const WriteHistory::Entry& entry : entries) {
        // Fields and headings are matched by position alone, the time first, so a column added,
        // moved or dropped above needs the same change in WriteHistory::Fields(). At least one
        // field is required, as first() is taken unchecked.
        const QStringList fields = WriteHistory::Fields(entry);
        const int row = m_list->InsertItem(m_list->rowCount(), fields.first());
        for (int column = 1; column < fields.size(); ++column)
            m_list->SetItemText(row, column, fields[column]);
    }
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    DialogKit::FitToScreen(this);
}

QString ChooseSiteFolder(QWidget* parent, const QString& caption)
{
    QFileDialog chooser(parent, caption);
    // Set before the other properties, as Qt asks for this option, since it decides which kind of
    // dialog they apply to.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    // The list is also tested for emptiness because first() on an empty list is undefined.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().first();
}

// One chooser for both directions, with forSaving picking the title, the button's role and which
// names are accepted.
QString ChoosePackage(QWidget* parent, bool forSaving)
{
    QFileDialog chooser(parent, forSaving ? QStringLiteral("打包工程") : QStringLiteral("导入工程包"), QString(),
                        QStringLiteral("工程包 (*.tvx)"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A package to write may have a name that does not exist yet; one to import must be an
    // existing file.
    chooser.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets this one: "甲" is returned as "甲.tvx".
    chooser.setDefaultSuffix(QStringLiteral("tvx"));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().first();
}

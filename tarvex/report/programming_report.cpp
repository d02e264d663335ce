/*
 * Collects the site's settings into a CPagedDocument of headings, paragraphs and tables, then
 * draws that document on a paged device or into a PDF. Document fixes the order of the sections:
 * title and communicators come from the store passed in, while the keyboard, phone, network, IC
 * card, voice and history sections load their own data. A section whose data can't be loaded says
 * so under its heading, and the rest of the report goes on. WritePdf paints through PaintPdf and
 * Paint into memory before it writes the file. Options travels down to the helpers that hide
 * passwords.
 */
#include "report/programming_report.h"

#include "report/paged_document.h"

#include "base/file_errors.h"
#include "base/ipv4_address.h"
#include "image/regions.h"
#include "settings/ic_card_settings.h"
#include "settings/keyboard_settings.h"
#include "settings/network_settings.h"
#include "settings/phone_settings.h"
#include "settings/voice_file.h"
#include "store/config_database.h"
#include "store/config_store.h"
#include "transfer/write_history.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace ProgrammingReport {

namespace {

// It has a fixed length, so a hidden password shows neither how long it is nor whether it is
// empty.
const QString Mask = QStringLiteral("******");
const QString ReportFont = QStringLiteral("WenQuanYi Zen Hei");

// Totals for the title page, where links takes in zone linkages, buzzer links and display links
// together.
struct Counts
{
    int devices = 0, zones = 0, links = 0;
};

// Walks every device of the store once. A device with one buzzer link, no display link and two
// zones of 3 and 1 linkages adds 1 to devices, 2 to zones and 5 to links.
Counts CountsOf(const CConfigStore& store)
{
    Counts counts;
    store.ForEachDevice([&](const DeviceRecord& d) {
        ++counts.devices;
        counts.links += int(d.buzzerLinks.size() + d.displayLinks.size());
        for (const auto& z : d.zones) {
            ++counts.zones;
            counts.links += int(z->linkages.size());
        }
    });
    return counts;
}

void AddTitlePage(CPagedDocument& document, const CConfigStore& store, const Options& options)
{
    const Counts counts = CountsOf(store);
    document.AddHeading(1, QStringLiteral("编程报告"));
    document.AddParagraph(QStringLiteral("配置文件：") + CConfigDatabase::DisplayPath(CConfigDatabase::DatabasePath()));
    document.AddParagraph(QStringLiteral("日期时间：") + options.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    document.AddParagraph(QStringLiteral("设备：%1 个，防区：%2 个，联动：%3 个")
                              .arg(counts.devices)
                              .arg(counts.zones)
                              .arg(counts.links));
    // The first communicator section starts on a fresh page, so the title page stands alone.
    document.AddPageBreak();
}

QString Password(const QString& password, const Options& options)
{
    return options.showPasswords ? password : Mask;
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

// Names a linked device by its communicator, counted from 1 on paper though CommID starts at 0,
// and gives "-" when the link has no target. TerName is filled in last, because a "%1" within a
// name would otherwise be replaced by a later arg.
QString TargetText(const DeviceRecord* target)
{
    return target ? QStringLiteral("通讯机 %1 / %2:%3").arg(target->CommID() + 1).arg(target->TerID).arg(target->TerName)
                  : QStringLiteral("-");
}

// One pass over the zones fills two tables: a row per zone, and a row per linkage that repeats its
// zone's number. Buzzer and display links share a third table. Each table is added only when it
// has rows, so a device without any of these leaves just its heading.
void AddDeviceSection(CPagedDocument& document, const DeviceRecord& d)
{
    document.AddHeading(3, QStringLiteral("设备 %1:%2").arg(d.TerID).arg(d.TerName));
    QList<QStringList> zones, links;
    for (const auto& z : d.zones) {
        // value() gives an empty text for a type or sound number that has no name, so an odd
        // stored number leaves a blank cell.
        zones << QStringList{QString::number(z->ZoneID), z->ZoneName, ZoneTypeNames().value(z->ZoneType),
                             VoiceModeNames().value(z->Sound)};
        for (const auto& l : z->linkages)
            links << QStringList{QString::number(z->ZoneID), QString::number(l->LinkID), TargetText(l->target),
                                 QString::number(l->OutputPos), LinkTypeNames().value(l->LinkType),
                                 QString::number(l->ResetTime)};
    }
    if (!zones.isEmpty())
        document.AddTable(
            {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("语音")},
            std::move(zones));
    if (!links.isEmpty())
        document.AddTable({QStringLiteral("防区"), QStringLiteral("联动编号"), QStringLiteral("联动设备"),
                           QStringLiteral("输出点"), QStringLiteral("联动类型"), QStringLiteral("恢复时间")},
                          std::move(links));
    QList<QStringList> others;
    for (const auto& b : d.buzzerLinks)
        others << QStringList{QStringLiteral("蜂鸣器"), TargetText(b->target), QString::number(b->ResetTime),
                              YesNo(b->CanShow != 0)};
    // Display links have no reset time or show flag here; the two empty cells keep their rows as
    // wide as the four headers.
    for (const DisplayLinkRecord& s : d.displayLinks)
        others << QStringList{QStringLiteral("显示"), TargetText(s.target), QString(), QString()};
    if (!others.isEmpty())
        document.AddTable({QStringLiteral("联动"), QStringLiteral("被联动设备"), QStringLiteral("响时间"),
                           QStringLiteral("是否可显示")},
                          std::move(others));
}

// Gives an overview table of the communicator's devices first and then a section for each in the
// same order. A communicator without devices still gets its heading, so its number isn't missing
// from the report.
void AddCommunicatorSection(CPagedDocument& document, const CommunicatorRecord& comm, const Options& options)
{
    document.AddHeading(2, QStringLiteral("通讯机 %1").arg(comm.CommID + 1));
    if (comm.devices.empty()) {
        document.AddParagraph(QStringLiteral("无设备"));
        return;
    }
    QList<QStringList> rows;
    for (const auto& d : comm.devices)
        rows << QStringList{QString::number(d->TerID), d->TerName, DeviceTypeNames().value(d->TerType),
                            QString::number(d->OutputNum), QString::number(d->CheckTime), Password(d->TerPsw, options)};
    document.AddTable({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("输出"),
                       QStringLiteral("在线检测时间"), QStringLiteral("设备密码")},
                      std::move(rows));
    for (const auto& d : comm.devices)
        AddDeviceSection(document, *d);
}

// Ends a section whose Load returned false; the callers have already added the heading, so the
// reader sees which settings are absent.
void AddMissing(CPagedDocument& document)
{
    document.AddParagraph(QStringLiteral("未设置"));
}

// A field's value as the report shows it, a password hidden unless asked.
template <typename Form> QString FieldText(const Form& form, const SettingField<Form>& field, const Options& options)
{
    // The control kind alone decides what is hidden, so a field added to a table as
    // FieldControl::Password is masked without a change here.
    const QString shown = SettingFields::ShownValue(form, field);
    return field.control == FieldControl::Password ? Password(shown, options) : shown;
}

// The operation passwords of a keyboard that may disarm, "密码2、密码7".
QString DisarmingPasswords(const KeyboardRecord& r)
{
    const KeyboardSettings::DisarmRows& rows = KeyboardSettings::Disarm();
    QStringList passwords;
    for (const SettingField<KeyboardDisarmRecord>& field : rows.fields())
        for (int p = 0; p < rows.Count; ++p)
            if (SettingFields::StoredValue(rows.Of(r, p), field) != 0)
                passwords << rows.RecordName(p);
    return passwords.isEmpty() ? QStringLiteral("无") : passwords.join(QStringLiteral("、"));
}

// The operation passwords of a keyboard, each hidden unless asked.
QString OperationPasswordsText(const KeyboardRecord& r, const Options& options)
{
    const KeyboardSettings::OperationPasswordRows& rows = KeyboardSettings::OperationPasswords();
    QStringList passwords;
    for (const SettingField<OperationPasswordRecord>& field : rows.fields())
        for (int p = 0; p < rows.Count; ++p)
            passwords << FieldText(rows.Of(r, p), field, options);
    return passwords.join(u' ');
}

// The devices of a keyboard by communicator, "通讯机1：设备3、设备5；通讯机3：设备0".
QString KeyboardDevicesText(const KeyboardRecord& r)
{
    QStringList communicators;
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        QStringList devices;
        // Communicators are printed from 1 but devices from 0: flags at [0][3] and [0][5] give
        // "通讯机1：设备3、设备5". A communicator with no flag set is left out of the text.
        for (int d = 0; d < KeyboardDevices; ++d)
            if (r.deviceFlags[size_t(c)][size_t(d)])
                devices << QStringLiteral("设备%1").arg(d);
        if (!devices.isEmpty())
            communicators << QStringLiteral("通讯机%1：").arg(c + 1) + devices.join(QStringLiteral("、"));
    }
    return communicators.isEmpty() ? QStringLiteral("-") : communicators.join(QStringLiteral("；"));
}

// The headers and values of a keyboard's settings of one control kind, in the order of the table.
QStringList KeyboardCaptions(FieldControl control)
{
    QStringList captions;
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        if (field.control == control)
            captions << field.Caption();
    return captions;
}

// Uses the same table and the same filter as KeyboardCaptions, which is what keeps each value
// under its header. A change to the filter in one must be made in the other.
QStringList KeyboardValues(const KeyboardRecord& r, FieldControl control, const Options& options)
{
    QStringList values;
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        if (field.control == control)
            values << FieldText(r, field, options);
    return values;
}

void AddKeyboardSection(CPagedDocument& document, const Options& options)
{
    document.AddHeading(2, QStringLiteral("键盘"));
    CKeyboardSettings keyboards;
    if (!keyboards.Load())
        return AddMissing(document);
    // Two tables are filled side by side, one of passwords, digits and devices and one of check
    // boxes, and the keyboard number in the first column ties their rows together.
    QList<QStringList> rows, permissions;
    for (int k = 0; k < KeyboardCount; ++k) {
        const KeyboardRecord& r = keyboards.Record(k);
        // The parts must follow the order of the headers below: number, password fields, operation
        // passwords, digits fields, devices. A keyboard field of another control kind than
        // Password, Digits or Check would appear in neither table.
        rows << QStringList{QString::number(k + 1)} + KeyboardValues(r, FieldControl::Password, options)
                    + QStringList{OperationPasswordsText(r, options)} + KeyboardValues(r, FieldControl::Digits, options)
                    + QStringList{KeyboardDevicesText(r)};
        permissions << QStringList{QString::number(k + 1)} + KeyboardValues(r, FieldControl::Check, options)
                           + QStringList{DisarmingPasswords(r)};
    }
    document.AddTable(QStringList{QStringLiteral("键盘")} + KeyboardCaptions(FieldControl::Password)
                          + QStringList{QStringLiteral("操作密码")} + KeyboardCaptions(FieldControl::Digits)
                          + QStringList{Regions::Words(Region::ZdsbKeypad)},
                      std::move(rows));
    document.AddTable(QStringList{QStringLiteral("键盘")} + KeyboardCaptions(FieldControl::Check)
                          + QStringList{KeyboardSettings::Disarm().fields().front().Caption()},
                      std::move(permissions));
}

template <size_t N>
QString Numbers(const std::array<QString, N>& numbers)
{
    // Empty places are skipped, so three numbers with the second one empty print as two joined by
    // "，", and an array with nothing filled in prints "-".
    QStringList given;
    for (const QString& n : numbers)
        if (!n.isEmpty())
            given << n;
    return given.isEmpty() ? QStringLiteral("-") : given.join(QStringLiteral("，"));
}

void AddPhoneSection(CPagedDocument& document)
{
    document.AddHeading(2, QStringLiteral("电话与短信号码"));
    PhoneForm phone;
    if (!PhoneSettings::Load(phone))
        return AddMissing(document);
    document.AddTable({QStringLiteral("号码"), QStringLiteral("内容")},
                      {{QStringLiteral("中心号码"), Numbers(phone.centerNumbers)},
                       {QStringLiteral("用户号码"), Numbers(phone.userNumbers)},
                       {QStringLiteral("短信号码"), Numbers(phone.smsNumbers)}});
    QList<QStringList> settings;
    // Phone settings added to the field table show up as further rows here, in the order of that
    // table.
    for (const SettingField<PhoneForm>& field : PhoneSettings::Fields())
        settings << QStringList{field.Caption(), SettingFields::ShownValue(phone, field)};
    document.AddTable({QStringLiteral("设置"), QStringLiteral("内容")}, std::move(settings));
}

// The rows of records that each hold one field: a row per record where the field's words number the
// records ("中心2通讯机地址"), else one row of the records' values by name ("密码1 是，密码2 否，…").
template <typename Form, typename Record, std::size_t N>
void AddRecordRows(QList<QStringList>& lines, const Form& form, const RepeatedRows<Form, Record, N>& rows,
                   const Options& options)
{
    for (const SettingField<Record>& field : rows.fields()) {
        // The first record's name answers for all: records are either all named or all told apart
        // by the number in the field's caption. In the unnamed case Caption(r) must differ from
        // record to record, or the rows couldn't be told apart.
        if (rows.RecordName(0).isEmpty()) {
            for (int r = 0; r < rows.Count; ++r)
                lines << QStringList{field.Caption(r), FieldText(rows.Of(form, r), field, options)};
            continue;
        }
        QStringList values;
        for (int r = 0; r < rows.Count; ++r)
            values << rows.RecordName(r) + u' ' + FieldText(rows.Of(form, r), field, options);
        lines << QStringList{field.Caption(), values.join(QStringLiteral("，"))};
    }
}

// A table of records, one row per record under its name, a column per field; the field that is the
// record itself (an IP centre's address) stands under "地址".
template <typename Form, typename Record, std::size_t N>
void AddRecordTable(CPagedDocument& document, const QString& title, const Form& form,
                    const RepeatedRows<Form, Record, N>& rows, const Options& options)
{
    QStringList headers{title};
    // The title heads the column of record names, so two records of three fields make two rows of
    // four cells. The rows below walk the same fields in the same order, which keeps the cells
    // under their headers.
    for (const SettingField<Record>& field : rows.fields())
        headers << (field.Caption().isEmpty() ? QStringLiteral("地址") : field.Caption());
    QList<QStringList> lines;
    for (int r = 0; r < rows.Count; ++r) {
        QStringList line{rows.RecordName(r)};
        for (const SettingField<Record>& field : rows.fields())
            line << FieldText(rows.Of(form, r), field, options);
        lines << line;
    }
    document.AddTable(headers, std::move(lines));
}

// Every setting of the system dialog under the dialog's own caption.
QList<QStringList> NetworkRows(const NetworkForm& network, const Options& options)
{
    QList<QStringList> rows;
    for (const SettingField<NetworkForm>& field : NetworkSettings::Fields())
        rows << QStringList{field.Caption(), FieldText(network, field, options)};
    // Plain fields come by themselves through the loop above, but each group of repeated rows
    // needs a call of its own. The IP centres are not added here, as AddNetworkSection gives them
    // a separate table.
    AddRecordRows(rows, network, NetworkSettings::CenterAddresses(), options);
    AddRecordRows(rows, network, NetworkSettings::Disarm(), options);
    return rows;
}

void AddNetworkSection(CPagedDocument& document, const Options& options)
{
    document.AddHeading(2, QStringLiteral("系统与网络设置"));
    NetworkForm network;
    if (!NetworkSettings::Load(network))
        return AddMissing(document);
    document.AddTable({QStringLiteral("设置"), QStringLiteral("内容")}, NetworkRows(network, options));
    AddRecordTable(document, QStringLiteral("网络中心设置"), network, NetworkSettings::IpCenters(), options);
}

void AddIcCardSection(CPagedDocument& document)
{
    document.AddHeading(2, QStringLiteral("IC 卡分组"));
    IcCardForm cards;
    if (!IcCardSettings::Load(cards))
        return AddMissing(document);
    QList<QStringList> rows;
    for (int g = 0; g < IcCardGroupCount; ++g) {
        QStringList row{QString::number(g + 1)};
        // The header has two columns after the group number, start and then end, so Fields has to
        // give its members in that order.
        for (const IcCardSettings::GroupField& field : IcCardSettings::Fields())
            row << (cards.*field.member)[g];
        rows << row;
    }
    document.AddTable({QStringLiteral("组"), QStringLiteral("起始"), QStringLiteral("结束")}, std::move(rows));
}

// Tells the state of the voice file in one sentence. A missing file is an ordinary answer and is
// tested before the other errors, which are reported with their own text; bytes that don't parse
// as WAV get a third wording.
QString VoiceText()
{
    QByteArray bytes;
    const kalvo::FileError error = ReadVoiceFile(VoiceFilePath(), bytes);
    if (error == kalvo::FileError::Missing)
        return QStringLiteral("无语音文件");
    if (error != kalvo::FileError::None)
        return FileErrorText(error, VoiceFilePath());
    const std::optional<WavAudio> audio = ParseWav(bytes);
    if (!audio)
        return QStringLiteral("语音文件不是有效的 WAV 文件");
    // The length follows from the data rate: 8000 samples a second, one channel and 16 bits make
    // 16000 bytes a second, so 40000 bytes of samples last 2.5 seconds. A rate of zero gives a
    // length of 0 and avoids the division.
    const int bytesPerSecond = audio->sampleRate * audio->channels * audio->bitsPerSample / 8;
    const double seconds = bytesPerSecond > 0 ? double(audio->samples.size()) / bytesPerSecond : 0;
    return QStringLiteral("有语音文件，长度 %1 秒").arg(seconds, 0, 'f', 1);
}

void AddVoiceSection(CPagedDocument& document)
{
    document.AddHeading(2, QStringLiteral("语音文件"));
    document.AddParagraph(VoiceText());
}

// The writes are many over the years of a site: the report shows the latest.
void AddHistorySection(CPagedDocument& document)
{
    constexpr int ShownWrites = 20;
    document.AddHeading(2, QStringLiteral("写入记录"));
    std::vector<WriteHistory::Entry> entries;
    // A history that can't be read puts its error texts into the section, and the report is still
    // made.
    if (const CResult read = WriteHistory::Read(entries); !read) {
        document.AddParagraph(read.Texts().join(u' '));
        return;
    }
    if (entries.empty()) {
        document.AddParagraph(QStringLiteral("没有写入记录"));
        return;
    }
    // Entries are taken from the end, which relies on Read giving the newest last. With 25 entries
    // first is 5, so entries 5 to 24 are shown under a note of the total; with 20 or fewer first
    // is 0 and there is no note.
    const size_t first = entries.size() > ShownWrites ? entries.size() - ShownWrites : 0;
    if (first > 0)
        document.AddParagraph(QStringLiteral("共 %1 次写入，下表是最近 %2 次").arg(entries.size()).arg(ShownWrites));
    QList<QStringList> rows;
    for (size_t i = first; i < entries.size(); ++i) {
        const WriteHistory::Entry& e = entries[i];
        rows << QStringList{e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")),          e.user,  e.target, e.items,
                            QStringLiteral("%1/%2").arg(e.sentFrames).arg(e.totalFrames), e.result};
    }
    document.AddTable({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("目标"), QStringLiteral("项目"),
                       QStringLiteral("帧数"), QStringLiteral("结果")},
                      rows);
}

// The order of these calls is the order of the report. Nothing is drawn yet: the document is
// complete before Paint lays it on a device.
CPagedDocument Document(const CConfigStore& store, const Options& options)
{
    CPagedDocument document;
    AddTitlePage(document, store, options);
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c)
        AddCommunicatorSection(document, store.Communicator(c), options);
    AddKeyboardSection(document, options);
    AddPhoneSection(document);
    AddNetworkSection(document, options);
    AddIcCardSection(document);
    AddVoiceSection(document);
    AddHistorySection(document);
    return document;
}

} // namespace

// Paint doesn't call this, so whoever owns the device sets up its page before painting, as
// PaintPdf does.
void SetUpPage(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

CResult Paint(const CConfigStore& store, QPagedPaintDevice& device, const Options& options)
{
    QPainter painter;
    if (!painter.begin(&device))
        return CResult::Failure(QStringLiteral("无法生成报告"));
    const int pages = Document(store, options).Paint(painter, device, ReportFont);
    // end() is called by hand because the painter's destructor couldn't report that finishing the
    // output failed.
    if (!painter.end())
        return CResult::Failure(QStringLiteral("报告写入失败"));
    return CResult().Inform(QStringLiteral("已生成报告：%1 页").arg(pages));
}

namespace {

// Paints the report into a PDF in memory. The PDF writer goes on after a failed write to its device
// without a word, so it writes where nothing can fail, and the file gets the whole document in one
// checked write.
CResult PaintPdf(const CConfigStore& store, QByteArray& pdf, const Options& options)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // The writer keeps a pointer to the buffer, so the buffer is declared first and outlives it.
    QPdfWriter writer(&buffer);
    SetUpPage(writer);
    writer.setTitle(QStringLiteral("编程报告"));
    return Paint(store, writer, options);
}

} // namespace

// Only a whole report takes the place of the previous one: it is written beside it and renamed over it.
CResult WritePdf(const CConfigStore& store, const QString& path, const Options& options)
{
    kalvo::removeStaleReplacements(path);
    kalvo::ReplacingFile file(path);
    // Opening comes before painting, so a path that can't be written is refused before any work is
    // done.
    if (const kalvo::FileError refused = file.open(); refused != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(refused, path));
    QByteArray pdf;
    const CResult painted = PaintPdf(store, pdf, options);
    // Nothing is committed unless painting succeeded, gave some bytes and all of them were
    // written; write returns -1 or a smaller count when it falls short.
    if (!painted || pdf.isEmpty() || file.file().write(pdf) != pdf.size())
        return CResult::Failure(QStringLiteral("无法写入报告文件：") + path);
    if (const kalvo::FileError failed = file.commit(); failed != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(failed, path));
    // Passes on Paint's own result, so the caller gets the message with the page count.
    return painted;
}

} // namespace ProgrammingReport

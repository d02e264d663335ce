#include "report/programming_report.h"

#include "base/ipv4_address.h"
#include "store/config_database.h"
#include "store/config_store.h"
#include "settings/ic_card_settings.h"
#include "settings/keyboard_settings.h"
#include "settings/network_settings.h"
#include "settings/phone_settings.h"
#include "settings/voice_file.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace ProgrammingReport {

namespace {

const QString Mask = QStringLiteral("******");
const QString ReportFont = QStringLiteral("WenQuanYi Zen Hei");

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A table whose header row repeats on every page it runs onto.
QString Table(const QStringList& header, const QList<QStringList>& rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    for (const QString& caption : header)
        html += QStringLiteral("<th>") + Escaped(caption) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>") + Escaped(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString Heading(int level, const QString& text)
{
    return QStringLiteral("<h%1>%2</h%1>").arg(level).arg(Escaped(text));
}

QString Paragraph(const QString& text)
{
    return QStringLiteral("<p>") + Escaped(text) + QStringLiteral("</p>");
}

struct Counts
{
    int devices = 0, zones = 0, links = 0;
};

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

QString TitlePage(const CConfigStore& store, const Options& options)
{
    const Counts counts = CountsOf(store);
    return QStringLiteral("<div style=\"page-break-after: always\">") + Heading(1, QStringLiteral("编程报告")) +
           Paragraph(QStringLiteral("配置文件：") + CConfigDatabase::DisplayPath(CConfigDatabase::DatabasePath())) +
           Paragraph(QStringLiteral("日期时间：") + options.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) +
           Paragraph(QStringLiteral("设备：%1 个，防区：%2 个，联动：%3 个").arg(counts.devices).arg(counts.zones).arg(counts.links)) +
           QStringLiteral("</div>");
}

QString Password(const QString& password, const Options& options)
{
    return options.showPasswords ? password : Mask;
}

QString TargetText(const DeviceRecord* target)
{
    return target ? QStringLiteral("通讯机 %1 / %2:%3").arg(target->CommID() + 1).arg(target->TerID).arg(target->TerName)
                  : QStringLiteral("-");
}

QString DeviceSection(const DeviceRecord& d)
{
    QString html = Heading(3, QStringLiteral("设备 %1:%2").arg(d.TerID).arg(d.TerName));
    QList<QStringList> zones, links;
    for (const auto& z : d.zones) {
        zones << QStringList{QString::number(z->ZoneID), z->ZoneName, ZoneTypeNames().value(z->ZoneType),
                             VoiceModeNames().value(z->Sound)};
        for (const auto& l : z->linkages)
            links << QStringList{QString::number(z->ZoneID), QString::number(l->LinkID), TargetText(l->target),
                                 QString::number(l->OutputPos), LinkTypeNames().value(l->LinkType),
                                 QString::number(l->ResetTime)};
    }
    if (!zones.isEmpty())
        html += Table({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("语音")}, zones);
    if (!links.isEmpty())
        html += Table({QStringLiteral("防区"), QStringLiteral("联动编号"), QStringLiteral("联动设备"), QStringLiteral("输出点"),
                       QStringLiteral("联动类型"), QStringLiteral("恢复时间")},
                      links);
    QList<QStringList> others;
    for (const auto& b : d.buzzerLinks)
        others << QStringList{QStringLiteral("蜂鸣器"), TargetText(b->target), QString::number(b->ResetTime),
                              b->CanShow ? QStringLiteral("是") : QStringLiteral("否")};
    for (const DisplayLinkRecord& s : d.displayLinks)
        others << QStringList{QStringLiteral("显示"), TargetText(s.target), QString(), QString()};
    if (!others.isEmpty())
        html += Table({QStringLiteral("联动"), QStringLiteral("被联动设备"), QStringLiteral("响时间"), QStringLiteral("是否可显示")},
                      others);
    return html;
}

QString CommunicatorSection(const CommunicatorRecord& comm, const Options& options)
{
    QString html = Heading(2, QStringLiteral("通讯机 %1").arg(comm.CommID + 1));
    if (comm.devices.empty())
        return html + Paragraph(QStringLiteral("无设备"));
    QList<QStringList> rows;
    for (const auto& d : comm.devices)
        rows << QStringList{QString::number(d->TerID), d->TerName, DeviceTypeNames().value(d->TerType),
                            QString::number(d->OutputNum), QString::number(d->CheckTime), Password(d->TerPsw, options)};
    html += Table({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("输出"),
                   QStringLiteral("在线检测时间"), QStringLiteral("设备密码")},
                  rows);
    for (const auto& d : comm.devices)
        html += DeviceSection(*d);
    return html;
}

QString Missing()
{
    return Paragraph(QStringLiteral("未设置"));
}

QString KeyboardSection(const Options& options)
{
    QString html = Heading(2, QStringLiteral("键盘"));
    CKeyboardSettings keyboards;
    if (!keyboards.Load())
        return html + Missing();
    QList<QStringList> rows;
    for (int k = 0; k < KeyboardCount; ++k) {
        const KeyboardRecord& r = keyboards.Record(k);
        QStringList operations;
        for (const QString& password : r.operationPasswords)
            operations << Password(password, options);
        rows << QStringList{QString::number(k + 1), Password(r.programmingPassword, options), operations.join(u' '),
                            QString::number(r.alarmTime), QString::number(r.enterTime), QString::number(r.quitTime),
                            r.deviceLists[0] + u' ' + r.deviceLists[1] + u' ' + r.deviceLists[2]};
    }
    return html + Table({QStringLiteral("键盘"), QStringLiteral("编程密码"), QStringLiteral("操作密码"),
                         QStringLiteral("报警时间"), QStringLiteral("进入延时"), QStringLiteral("退出延时"),
                         QStringLiteral("设备")},
                        rows);
}

template <size_t N>
QString Numbers(const std::array<QString, N>& numbers)
{
    QStringList given;
    for (const QString& n : numbers)
        if (!n.isEmpty())
            given << n;
    return given.isEmpty() ? QStringLiteral("-") : given.join(QStringLiteral("，"));
}

QString PhoneSection()
{
    QString html = Heading(2, QStringLiteral("电话与短信号码"));
    PhoneForm phone;
    if (!PhoneSettings::Load(phone))
        return html + Missing();
    return html + Table({QStringLiteral("号码"), QStringLiteral("内容")},
                        {{QStringLiteral("中心号码"), Numbers(phone.centerNumbers)},
                         {QStringLiteral("用户号码"), Numbers(phone.userNumbers)},
                         {QStringLiteral("短信号码"), Numbers(phone.smsNumbers)},
                         {QStringLiteral("振铃次数"), phone.ringCount},
                         {QStringLiteral("中心编号"), phone.centerId}});
}

QString NetworkSection(const Options& options)
{
    QString html = Heading(2, QStringLiteral("系统与网络设置"));
    NetworkForm network;
    if (!NetworkSettings::Load(network))
        return html + Missing();
    html += Table({QStringLiteral("设置"), QStringLiteral("内容")},
                  {{QStringLiteral("管理员密码"), Password(network.adminPassword, options)},
                   {QStringLiteral("中心地址"), Numbers(network.centerAddresses)},
                   {QStringLiteral("主机 IP"), Ipv4::Text(network.masterIp)},
                   {QStringLiteral("网关"), Ipv4::Text(network.gateway)},
                   {QStringLiteral("子网掩码"), Ipv4::Text(network.subMask)},
                   {QStringLiteral("RS232"), NetworkSettings::Rs232ProtocolNames().value(network.rs232)}});
    QList<QStringList> centers;
    for (int c = 0; c < IpCenterCount; ++c) {
        const IpCenterForm& center = network.centers[c];
        centers << QStringList{QString::number(c + 1), Ipv4::Text(center.address), center.sourcePort,
                               center.destinationPort, NetworkSettings::IpCenterProtocolNames().value(center.protocol)};
    }
    return html + Table({QStringLiteral("IP 中心"), QStringLiteral("地址"), QStringLiteral("源端口"),
                         QStringLiteral("目的端口"), QStringLiteral("协议")},
                        centers);
}

QString IcCardSection()
{
    QString html = Heading(2, QStringLiteral("IC 卡分组"));
    IcCardForm cards;
    if (!IcCardSettings::Load(cards))
        return html + Missing();
    QList<QStringList> rows;
    for (int g = 0; g < IcCardGroupCount; ++g)
        rows << QStringList{QString::number(g + 1), cards.starts[g], cards.ends[g]};
    return html + Table({QStringLiteral("组"), QStringLiteral("起始"), QStringLiteral("结束")}, rows);
}

QString VoiceSection()
{
    QString html = Heading(2, QStringLiteral("语音文件"));
    QFile file(VoiceFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return html + Paragraph(QStringLiteral("无语音文件"));
    const std::optional<WavAudio> audio = ParseWav(file.readAll());
    if (!audio)
        return html + Paragraph(QStringLiteral("语音文件不是有效的 WAV 文件"));
    const int bytesPerSecond = audio->sampleRate * audio->channels * audio->bitsPerSample / 8;
    const double seconds = bytesPerSecond > 0 ? double(audio->samples.size()) / bytesPerSecond : 0;
    return html + Paragraph(QStringLiteral("有语音文件，长度 %1 秒").arg(seconds, 0, 'f', 1));
}

void DrawFooter(QPainter& painter, const QRectF& area, int page, int pages)
{
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages));
}

} // namespace

QString Html(const CConfigStore& store, const Options& options)
{
    QString html = QStringLiteral("<html><body>") + TitlePage(store, options);
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c)
        html += CommunicatorSection(store.Communicator(c), options);
    return html + KeyboardSection(options) + PhoneSection() + NetworkSection(options) + IcCardSection() +
           VoiceSection() + QStringLiteral("</body></html>");
}

CResult Paint(const CConfigStore& store, QPagedPaintDevice& device, const Options& options)
{
    QPainter painter;
    if (!painter.begin(&device))
        return CResult::Failure(QStringLiteral("无法生成报告"));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(QFont(ReportFont, 10));
    document.setHtml(Html(store, options));
    const QRectF page = painter.viewport();
    const qreal footer = painter.fontMetrics().height() * 2.0;
    const QSizeF body(page.width(), page.height() - footer);
    document.setPageSize(body);
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            device.newPage();
        painter.save();
        painter.translate(0, -p * body.height());
        document.drawContents(&painter, QRectF(0, p * body.height(), body.width(), body.height()));
        painter.restore();
        painter.setFont(QFont(ReportFont, 9));
        DrawFooter(painter, QRectF(0, body.height(), body.width(), footer), p + 1, pages);
    }
    if (!painter.end())
        return CResult::Failure(QStringLiteral("报告写入失败"));
    return CResult().Inform(QStringLiteral("已生成报告：%1 页").arg(pages));
}

CResult WritePdf(const CConfigStore& store, const QString& path, const Options& options)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("编程报告"));
    const CResult painted = Paint(store, writer, options);
    return painted ? painted : CResult::Failure(QStringLiteral("无法写入报告文件：") + path);
}

} // namespace ProgrammingReport

/*
 * Turns a finished panel write into one CSV row and reads such rows back. EntryOf builds an Entry
 * from the request and the writer, Append puts it at the end of the history file, and Read returns
 * the rows in file order. Heading, Fields and EntryOfRow share one column order, so a changed
 * column has to change in these three together. Append cuts the old file at raw line breaks while
 * Read parses quoted fields; the two agree because Field leaves no line break inside a field it
 * writes.
 */
#include "transfer/write_history.h"

#include "base/file_errors.h"
#include "transfer/send_groups.h"

#include "regular_file.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace WriteHistory {

namespace {

// Far more than KeptEntries rows can take.
constexpr qint64 MaxHistorySize = qint64(64) << 20;
// Whole seconds only: an entry read back has lost the milliseconds of the time it was written
// with.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QByteArray Heading = "时间,用户,目标,方式,项目,帧数,结果,忽略的主机数据\r\n";

// Each row is one line of the file: a line break in a message is written as a blank.
QString Field(const QString& text)
{
    QString field = text;
    field.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!field.contains(u',') && !field.contains(u'"'))
        return field;
    // Doubling the inner quotes lets SplitRows tell them from the closing one: a,"b" is written as
    // "a,""b""".
    return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The rows of the file without the oldest beyond KeptEntries - 1, so that the next one makes KeptEntries.
QByteArray KeptRows(const QByteArray& bytes)
{
    // Everything up to the first line break is the old heading, which is dropped here and written
    // anew below.
    QList<QByteArray> rows = bytes.mid(bytes.indexOf('\n') + 1).split('\n');
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    // With 10000 rows in the file, 10000 - 9999 = 1 row goes from the front; with 9999 none does.
    if (rows.size() >= KeptEntries)
        rows.remove(0, rows.size() - (KeptEntries - 1));
    QByteArray kept = Heading;
    // Each row still ends in the '\r' of its line ending, so only the '\n' that split() took has
    // to come back.
    for (const QByteArray& row : rows)
        kept += row + '\n';
    return kept;
}

QByteArray Row(const Entry& entry)
{
    QStringList written;
    for (const QString& field : Fields(entry))
        written << Field(field);
    return written.join(u',').toUtf8() + "\r\n";
}

// The rows of the file, each split into its fields; quoted fields may hold commas, quotes and line breaks.
std::vector<QStringList> SplitRows(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Within quotes, commas and line breaks are plain text. A doubled quote gives one quote
        // and skips its second half; a single one ends the quoted part.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << std::exchange(field, {});
        } else if (c == u'\n') {
            row << std::exchange(field, {});
            rows.push_back(std::exchange(row, {}));
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last row without a line break at its end is still taken; after a final line break both are
    // empty and no extra row appears.
    if (!field.isEmpty() || !row.isEmpty())
        rows.push_back(row << field);
    return rows;
}

// Reads the columns by index. value() gives an empty text for a missing column, so a short row
// yields empty fields and zeros instead of an access out of range.
Entry EntryOfRow(const QStringList& row)
{
    // Sent and total frames share one column: "120/300" gives 120 and 300.
    const QStringList frames = row.value(5).split(u'/');
    return {QDateTime::fromString(row.value(0), TimeFormat),
            row.value(1),
            row.value(2),
            row.value(3),
            row.value(4),
            frames.value(0).toInt(),
            frames.value(1).toInt(),
            row.value(6),
            row.value(7).toInt()};
}

QString ModeOf(const WriteRequest& request)
{
    switch (request.mode) {
    case WriteRequest::Mode::BootText:
        return QStringLiteral("引导文件");
    case WriteRequest::Mode::VoiceFile:
        return QStringLiteral("声音文件");
    case WriteRequest::Mode::Regions:
        break;
    }
    return request.changedOnly ? QStringLiteral("写入改动") : QStringLiteral("写入配置");
}

QString ItemsOf(const WriteRequest& request)
{
    if (request.mode != WriteRequest::Mode::Regions)
        return ModeOf(request);
    if (request.groups == SendGroups::AllRegionGroups())
        return QStringLiteral("全部");
    QStringList captions;
    for (const SendGroups::WriteItem& item : SendGroups::WriteItems())
        for (const int group : item.groups)
            if (group < SendGroups::RegionGroupCount && request.groups.test(size_t(group))) {
                captions << item.caption;
                // One chosen group is enough to name the item, and the break keeps an item with
                // several chosen groups from being listed twice.
                break;
            }
    return captions.join(QStringLiteral("、"));
}

QString ResultOf(CPanelWriter::Outcome outcome, const QString& message)
{
    switch (outcome) {
    case CPanelWriter::Outcome::Completed:
        return QStringLiteral("完成");
    case CPanelWriter::Outcome::Unchanged:
        return QStringLiteral("没有改动");
    case CPanelWriter::Outcome::Aborted:
        return QStringLiteral("中止");
    case CPanelWriter::Outcome::Failed:
    case CPanelWriter::Outcome::StoppedAtStart:
    case CPanelWriter::Outcome::None:
        break;
    }
    // The outcomes that break out of the switch share this text, with the message as the reason
    // when there is one.
    return message.isEmpty() ? QStringLiteral("失败") : QStringLiteral("失败：") + message;
}

} // namespace

QStringList Fields(const Entry& entry)
{
    return {entry.time.toString(TimeFormat),
            entry.user,
            entry.target,
            entry.mode,
            entry.items,
            QStringLiteral("%1/%2").arg(entry.sentFrames).arg(entry.totalFrames),
            entry.result,
            QString::number(entry.ignored)};
}

QString Path()
{
    return QStringLiteral("panels/history.csv");
}

QString OperatingSystemUser()
{
    // The first variable that is set and not empty wins, in this order.
    for (const char* name : {"USER", "USERNAME", "LOGNAME"})
        if (const QString user = qEnvironmentVariable(name); !user.isEmpty())
            return user;
    return {};
}

Entry EntryOf(const WriteRequest& request, const QString& target, const CPanelWriter& writer, const QString& message)
{
    // Progress, outcome and ignored count are read from the writer as it stands now, so the call
    // belongs after the end of the transfer.
    const TransferProgress progress = writer.Progress();
    return {QDateTime::currentDateTime(),
            OperatingSystemUser(),
            target,
            ModeOf(request),
            ItemsOf(request),
            progress.sentFrames,
            progress.totalFrames,
            ResultOf(writer.LastOutcome(), message),
            writer.IgnoredMessages()};
}

CResult Append(const Entry& entry, const QString& path)
{
    // Stays empty for a missing file, which then starts with the heading alone. A file that exists
    // but can't be read ends the call before the replacement, so its rows aren't overwritten.
    QByteArray bytes;
    if (kalvo::pathKind(path) != kalvo::PathKind::Missing) {
        if (const kalvo::FileError error = kalvo::readRegularFile(path, MaxHistorySize, bytes);
            error != kalvo::FileError::None)
            return CResult::Failure(QStringLiteral("写入记录保存失败：")
                                    + FileErrorText(error, QDir::toNativeSeparators(path)));
    }
    const QByteArray kept = bytes.isEmpty() ? Heading : KeptRows(bytes);
    // The first write of a site may come before the folder exists.
    QDir().mkpath(QFileInfo(path).path());
    if (const kalvo::FileError error = kalvo::replaceRegularFile(path, kept + Row(entry));
        error != kalvo::FileError::None)
        return CResult::Failure(QStringLiteral("写入记录保存失败：")
                                + FileErrorText(error, QDir::toNativeSeparators(path)));
    return {};
}

CResult Read(std::vector<Entry>& entries, const QString& path)
{
    entries.clear();
    if (kalvo::pathKind(path) == kalvo::PathKind::Missing)
        return {};
    QByteArray bytes;
    if (const kalvo::FileError error = kalvo::readRegularFile(path, MaxHistorySize, bytes);
        error != kalvo::FileError::None)
        return CResult::Failure(QStringLiteral("读取写入记录失败：")
                                + FileErrorText(error, QDir::toNativeSeparators(path)));
    std::vector<QStringList> rows = SplitRows(QString::fromUtf8(bytes));
    // Row 0 is the heading. An empty file has no rows, and the loop doesn't run.
    for (size_t i = 1; i < rows.size(); ++i)
        entries.push_back(EntryOfRow(rows[i]));
    return {};
}

} // namespace WriteHistory

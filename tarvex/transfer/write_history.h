#pragma once

#include "base/result.h"
#include "transfer/panel_writer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The site's record of its writes to panels: one row for every transfer, however it ended, kept in
// panels/history.csv beside the panel copies so that it travels with the site.
namespace WriteHistory {

struct Entry
{
    QDateTime time;
    // The operating system's user who ran the write.
    QString user;
    // The target by the key its panel copies are filed under (the serial device, "10.0.0.5:5000").
    QString target;
    QString mode;
    QString items;
    int sentFrames = 0;
    int totalFrames = 0;
    QString result;
    // Data from the panel that was no valid message.
    int ignored = 0;

    bool operator==(const Entry&) const = default;
};

// How many rows the file keeps; the oldest go first.
inline constexpr int KeptEntries = 10000;

QString Path();
// The user the program runs as; empty when the system names none.
QString OperatingSystemUser();

// The row of a transfer that has ended: what the request sent, over which target, and how it ended.
Entry EntryOf(const WriteRequest& request, const QString& target, const CPanelWriter& writer, const QString& message);

// The row's fields as the file and the 写入记录 window show them, in the order of the file's heading.
QStringList Fields(const Entry& entry);

// Adds the row; the file is replaced as a whole, so a write killed part-way leaves the old one.
CResult Append(const Entry& entry, const QString& path = Path());
// The rows in the order they were written; none, and success, when the site has no history yet.
CResult Read(std::vector<Entry>& entries, const QString& path = Path());

} // namespace WriteHistory

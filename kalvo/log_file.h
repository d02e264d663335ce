#pragma once

#include <QFile>
#include <QString>

namespace kalvo {

enum class LogFileStart { Continue, Empty };

// Opens a log file for appending (creating it when missing) and holds it exclusively, so that a second
// writer cannot interleave its lines; Empty also drops what the file held.
bool openLogFile(QFile &file, const QString &path, LogFileStart start);

} // namespace kalvo

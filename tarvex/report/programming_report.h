#pragma once

#include "base/result.h"

#include <QDateTime>
#include <QString>

class CConfigStore;
class QPagedPaintDevice;

// The programming report: a title page (site file, date and time, counts), then per communicator its
// devices, their zones, zone linkages and buzzer linkages, then keyboards, telephone and SMS numbers,
// system and network settings, IC card groups, the voice file and the latest writes of the site, as the
// installer files it.
namespace ProgrammingReport {

struct Options
{
    bool showPasswords = false;
    QDateTime made = QDateTime::currentDateTime();
};

// A4 with 15 mm margins, for the PDF and the printer alike: printers cut narrower margins.
void SetUpPage(QPagedPaintDevice& device);

// Draws the report on the pages of a device (a PDF writer, a printer, a print preview) with "第 N 页 /
// 共 M 页" under every page; every password is "******" unless showPasswords. Needs a QGuiApplication
// (for the fonts).
CResult Paint(const CConfigStore& store, QPagedPaintDevice& device, const Options& options);

// Paints the report into an A4 PDF; the CJK font is embedded.
CResult WritePdf(const CConfigStore& store, const QString& path, const Options& options);

} // namespace ProgrammingReport

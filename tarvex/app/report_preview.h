#pragma once

#include "report/programming_report.h"

class CConfigStore;
class QWidget;

// The programming report in Qt's print preview, printed on the pages tarvex-cli report writes: A4 with
// the same margins. Its 打印 comes first in the tool bar, where a 1024 px wide screen still shows it.
void ShowReportPreview(const CConfigStore& store, const ProgrammingReport::Options& options, QWidget* parent);

// A commit of 10 000 rows x 10 columns to a workbook and reading it back through the sheet table,
// against writing and reading the same cells as a CSV file through QFile.
#include "ratio_reporter.h"

#include "kalvo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <string>

namespace {

// Times a round trip of generated cells, once through a workbook table and once as quoted text.
// Both benchmarks take their rows from the same generator and build them before the timed loop, so
// a pass covers writing, reading back and counting. A pass whose cell count differs from the
// expected total ends the run with an error. The files live in a temporary folder owned by main,
// which must last until the runs are over.
constexpr int Rows = 10000;
constexpr int Columns = 10;
constexpr long long Cells = static_cast<long long>(Rows) * Columns;

QTemporaryDir* g_dir = nullptr;

// Row 0 is the header and counts among the 10000 rows. Row 12, column 3 gives 防区12-3.
QStringList RowValues(int row)
{
    QStringList values;
    for (int column = 0; column < Columns; ++column)
        values.append(row == 0 ? QStringLiteral("字段%1").arg(column) : QStringLiteral("防区%1-%2").arg(row).arg(column));
    return values;
}

// The number of cells read, or -1 when a row cannot be read.
long long ReadAllRows(CSheetTable& table)
{
    long long cells = 0;
    QStringList fields;
    // Table rows are numbered from 1, unlike the generator's rows, so the last one equals
    // GetTotalRows().
    for (qint32 row = 1; row <= table.GetTotalRows(); ++row) {
        if (!table.ReadRow(fields, row))
            return -1;
        cells += fields.size();
    }
    return cells;
}

// A run that lost or misread cells measures nothing.
bool CheckCells(benchmark::State& state, long long cells)
{
    if (cells == Cells)
        return true;
    state.SkipWithError(("read back " + std::to_string(cells) + " cells of " + std::to_string(Cells)).c_str());
    return false;
}

void BM_WorkbookCommitAndRead(benchmark::State& state)
{
    const QString path = g_dir->filePath(QStringLiteral("bench.xls"));
    // The library may call this function several times while it settles the iteration count;
    // removing the file keeps an earlier call's workbook out of this one.
    QFile::remove(path);
    CSheetTable table(path, QStringLiteral("Data"), false);
    table.BeginTransaction();
    for (int row = 0; row < Rows; ++row) {
        if (!table.AddRow(RowValues(row), row == 0 ? 1 : 0, true)) {
            state.SkipWithError(table.GetLastError().toUtf8().constData());
            return;
        }
    }
    for (auto _ : state) {
        if (!table.Commit()) {
            state.SkipWithError(table.GetLastError().toUtf8().constData());
            break;
        }
        // A second table object opened after the commit does the reading, so the counted cells do
        // not come from the object the rows were added to.
        CSheetTable reread(path, QStringLiteral("Data"), false);
        if (!CheckCells(state, ReadAllRows(reread)))
            break;
    }
}

QString CsvLine(const QStringList& values)
{
    // Nothing is escaped, so values must hold no quotes or line breaks. Those from RowValues hold
    // neither, which also lets the reader split on the bare separators.
    return QLatin1Char('"') + values.join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n");
}

void BM_CsvWriteAndRead(benchmark::State& state)
{
    const QString path = g_dir->filePath(QStringLiteral("bench.csv"));
    QList<QStringList> rows;
    for (int row = 0; row < Rows; ++row)
        rows.append(RowValues(row));
    for (auto _ : state) {
        QSaveFile out(path);
        const bool opened = out.open(QIODevice::WriteOnly);
        for (const QStringList& row : rows)
            out.write(CsvLine(row).toUtf8());
        // Opened only in the condition below, after commit() has put the new content under this
        // path; the || order guarantees that.
        QFile in(path);
        // QSaveFile's commit fails after any failed write.
        if (!opened || !out.commit() || !in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the CSV file cannot be written or read");
            break;
        }
        long long cells = 0;
        // The last line also ends in a line break, leaving an empty tail. Unless skipped, it would
        // count as one cell and give 100001 instead of 100000.
        for (const QString& line : QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            cells += line.mid(1, line.size() - 2).split(QStringLiteral("\",\"")).size();
        if (!CheckCells(state, cells))
            break;
    }
}

} // namespace

BENCHMARK(BM_WorkbookCommitAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvWriteAndRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    return RunWithRatios(argc, argv, {{"BM_WorkbookCommitAndRead", "BM_CsvWriteAndRead", 3.0}});
}

// kalvo-sheet: the sheet tables of Kalvo's CSheetTable from the command line, for users and support.
#include "csv.h"

#include "kalvo.h"
#include "tarvex_version.h"
#include "xls_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// The defaults named in the last line are chosen in tableArgument, so a change to either must be
// made in both.
const char kUsage[] =
    "usage: kalvo-sheet cat FILE [SHEET|SEPARATOR]     print the table as CSV\n"
    "       kalvo-sheet put FILE [SHEET|SEPARATOR]     replace the table with the CSV on standard input\n"
    "       kalvo-sheet sheets FILE.xls                list the sheets of a workbook\n"
    "       kalvo-sheet convert FILE ARG [SHEET|SEPARATOR]\n"
    "                                                  write FILE as .csv (ARG: separator) or .xls (ARG: sheet)\n"
    "A workbook's sheet defaults to its first sheet (\"Sheet1\" for a new file), a text file's separator to \",\".\n";

// Exit statuses: fail returns Failed when a command could not do its work, runCommand returns
// BadUsage when the command line fits no command, and 0 is success.
constexpr int Failed = 1;
constexpr int BadUsage = 2;

// Returns the exit status so that callers can end with "return fail(...)". Trimming keeps a line
// break at the end of a message from leaving an empty line.
int fail(const QString &message)
{
    std::fprintf(stderr, "kalvo-sheet: %s\n", message.trimmed().toLocal8Bit().constData());
    return Failed;
}

// Goes by the name alone, so it also answers for a file that does not exist yet. "Book.XLS" is a
// workbook; "book.xlsx" is not, as its last four characters are "xlsx".
bool isWorkbook(const QString &path)
{
    return path.right(4).toLower() == QLatin1String(".xls");
}

// On failure names keeps what it held, because it is cleared only after the workbook was read.
bool readSheetNames(const QString &path, QStringList &names, QString &error)
{
    kalvo::Workbook book;
    if (!kalvo::readWorkbookFile(path, book, error))
        return false;
    names.clear();
    for (const kalvo::Worksheet &sheet : book.sheets)
        names.append(sheet.name);
    return true;
}

// The sheet or separator named on the command line, else the default of the file's kind.
bool tableArgument(const QString &path, const std::optional<QString> &given, QString &argument,
                   QString &error)
{
    argument = given.value_or(isWorkbook(path) ? QStringLiteral("Sheet1") : QStringLiteral(","));
    // Only an existing workbook without a named sheet has to be opened here. A sheet given by the
    // user is taken unchecked; loadProblem looks for it later when the command needs it.
    if (given || !isWorkbook(path) || !QFileInfo::exists(path))
        return true;
    QStringList names;
    if (!readSheetNames(path, names, error))
        return false;
    if (names.isEmpty()) {
        error = path + QStringLiteral(": the workbook has no sheet");
        return false;
    }
    // Replaces the "Sheet1" set above: a workbook with the sheets "Prices" and "Stock" gives
    // "Prices".
    argument = names.first();
    return true;
}

// Why the table cannot be used: the file exists but cannot be read, or it must hold the table and
// does not. Empty when it can.
QString loadProblem(const CSheetTable &table, const QString &path, const QString &sheet, bool mustExist)
{
    const bool exists = QFileInfo::exists(path);
    // The table's error counts only when the file exists, since put may name a file that is still
    // to be made.
    if (exists && !table.GetLastError().isEmpty())
        return table.GetLastError();
    if (!mustExist)
        return QString();
    if (!exists)
        return path + QStringLiteral(": no such file");
    QStringList names;
    QString error;
    // The comparison ignores case, so "prices" finds "Prices". A text file skips the whole test
    // and leaves error empty; a failed read of the names also skips the message, and its error is
    // returned below.
    if (isWorkbook(path) && readSheetNames(path, names, error) && !names.contains(sheet, Qt::CaseInsensitive))
        return path + QStringLiteral(": no sheet named ") + sheet;
    return error;
}

// Writes UTF-8 whatever the locale is, unlike fail, which uses the local encoding. The explicit
// length lets a null character in a cell pass through.
void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A workbook table holds an empty cell as one blank; on the way out it is empty again.
QStringList shownFields(QStringList fields, bool workbook)
{
    if (workbook) {
        for (QString &field : fields) {
            // Only a field of exactly one blank is cleared; two blanks stay as they are, and so
            // does a single blank from a text file.
            if (field == QLatin1String(" "))
                field.clear();
        }
    }
    return fields;
}

int catTable(const QString &path, const std::optional<QString> &given)
{
    QString argument, error;
    if (!tableArgument(path, given, argument, error))
        return fail(error);
    CSheetTable table(path, argument, false);
    const QString problem = loadProblem(table, path, argument, true);
    if (!problem.isEmpty())
        return fail(problem);
    QStringList fields;
    // Rows are numbered from 1, so the total itself is the last row read.
    for (qint32 row = 1; row <= table.GetTotalRows(); ++row) {
        table.ReadRow(fields, row);
        print(csvRecord(shownFields(fields, isWorkbook(path))));
    }
    return 0;
}

bool readStandardInput(QString &text)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return false;
    // Reads until the input ends and decodes UTF-8, the encoding print writes, so the output of
    // cat can be piped into put.
    text = QString::fromUtf8(input.readAll());
    return true;
}

// All rows go in one transaction, so the file changes only when every row was taken.
bool putRecords(CSheetTable &table, const QList<QStringList> &records)
{
    table.BeginTransaction();
    // The old table goes first, inside the transaction. Each early return below skips Commit, and
    // the caller then reports the table's last error.
    if (!table.DeleteSheet())
        return false;
    // The first record becomes the headers and the rest become rows: of three records, record 0
    // goes to AddHeaders and records 1 and 2 to AddRow. Empty input adds nothing, so the commit
    // then holds only the deletion.
    if (!records.isEmpty() && !table.AddHeaders(records.first(), false))
        return false;
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (!table.AddRow(records.at(i), 0, false))
            return false;
    }
    return table.Commit();
}

int putTable(const QString &path, const std::optional<QString> &given)
{
    QString input;
    // The input is read to its end before the table is opened. In a pipe from cat to put on the
    // same file, cat has therefore finished its output before put loads the file.
    if (!readStandardInput(input))
        return fail(QStringLiteral("cannot read standard input"));
    QString argument, error;
    if (!tableArgument(path, given, argument, error))
        return fail(error);
    CSheetTable table(path, argument, false);
    // With mustExist false, a missing file or sheet is no problem here, but an existing file that
    // cannot be read still stops the command before anything is replaced.
    const QString problem = loadProblem(table, path, argument, false);
    if (!problem.isEmpty())
        return fail(problem);
    return putRecords(table, parseCsv(input)) ? 0 : fail(table.GetLastError());
}

int listSheets(const QString &path)
{
    if (!isWorkbook(path))
        return fail(path + QStringLiteral(": not a workbook (.xls)"));
    if (!QFileInfo::exists(path))
        return fail(path + QStringLiteral(": no such file"));
    QStringList names;
    QString error;
    if (!readSheetNames(path, names, error))
        return fail(error);
    // One name to a line, ended by LF alone, unlike the CSV records of cat.
    for (const QString &name : names)
        print(name + QLatin1Char('\n'));
    return 0;
}

// Two arguments of the same kind meet here: given picks the table in the source file, while
// targetArgument is the separator or sheet of the copy.
int convertTable(const QString &path, const QString &targetArgument, const std::optional<QString> &given)
{
    QString argument, error;
    if (!tableArgument(path, given, argument, error))
        return fail(error);
    CSheetTable table(path, argument, false);
    const QString problem = loadProblem(table, path, argument, true);
    if (!problem.isEmpty())
        return fail(problem);
    if (table.Convert(targetArgument))
        return 0;
    // Convert can fail without leaving an error text; that case is reported as a copy that already
    // holds a table.
    return fail(table.GetLastError().isEmpty() ? QStringLiteral("the converted copy already holds a table")
                                               : table.GetLastError());
}

// No value means the argument was left out, which lets tableArgument choose a default. An empty
// string on the command line still counts as given.
std::optional<QString> optionalArgument(const QStringList &arguments, qsizetype index)
{
    return index < arguments.size() ? std::optional<QString>(arguments.at(index)) : std::nullopt;
}

int runCommand(const QStringList &arguments)
{
    // The count includes the program name: "cat FILE" makes 3 and "cat FILE Sheet2" makes 4. A
    // known command with a wrong count falls through to the usage text.
    const qsizetype count = arguments.size();
    const QString command = count > 1 ? arguments.at(1) : QString();
    if (command == QLatin1String("cat") && (count == 3 || count == 4))
        return catTable(arguments.at(2), optionalArgument(arguments, 3));
    if (command == QLatin1String("put") && (count == 3 || count == 4))
        return putTable(arguments.at(2), optionalArgument(arguments, 3));
    if (command == QLatin1String("sheets") && count == 3)
        return listSheets(arguments.at(2));
    if (command == QLatin1String("convert") && (count == 4 || count == 5))
        return convertTable(arguments.at(2), arguments.at(3), optionalArgument(arguments, 4));
    std::fputs(kUsage, stderr);
    return BadUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    if (PrintVersionWhenAsked(argc, argv, "kalvo-sheet"))
        return 0;
    QCoreApplication application(argc, argv);
    return runCommand(QCoreApplication::arguments());
}

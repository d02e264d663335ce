/*
 * Checks how settings are read from and written to INI files, both through the AppSettings getters
 * and through CIniFile directly. The tests write exact bytes into a CWorkFolder, let the program
 * load them, and compare the values or the saved bytes with what is expected. They cover defaults
 * for absent entries, edits that leave other lines alone, and paths or sizes that must not be
 * taken for a settings file. The file has to be in place before Load is called.
 */
#include "base/app_settings.h"
#include "base/ini_file.h"

#include "not_a_file.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <limits>


namespace {

// Opened without the Text flag, so line ends reach the disk exactly as given. WriteOnly alone also
// empties an existing file, and the destructor closes it before the program reads it.
void WriteFile(const QString& name, const QByteArray& content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << QStringLiteral("1280") << 1280;
        QTest::newRow("trailing text") << QStringLiteral("12x") << 12;
        // Leading blanks are skipped, the sign counts, and reading stops at the first character
        // that is no digit.
        QTest::newRow("blanks and sign") << QStringLiteral("  -7 ;c") << -7;
        QTest::newRow("no digits") << QStringLiteral("abc") << 0;
        QTest::newRow("empty") << QString() << 0;
        // This value still fits an int exactly, whereas the two rows below lie outside the range
        // and are held at its ends.
        QTest::newRow("lowest int") << QStringLiteral("-2147483648") << std::numeric_limits<int>::min();
        QTest::newRow("saturated high") << QStringLiteral("99999999999") << std::numeric_limits<int>::max();
        QTest::newRow("saturated low") << QStringLiteral("-99999999999") << std::numeric_limits<int>::min();
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(LeadingNumber(text), number);
    }

    void defaultsWithoutFile()
    {
        CWorkFolder folder;
        QCOMPARE(AppSettings::DatabasePassword(), QStringLiteral("417"));
        QCOMPARE(AppSettings::GuardCode(), QByteArray("000000"));
        QCOMPARE(AppSettings::SerialDevice(1), QStringLiteral("/dev/ttyS0"));
        // Port numbers count from 1 and device names from 0, so port 9 becomes ttyS8.
        QCOMPARE(AppSettings::SerialDevice(9), QStringLiteral("/dev/ttyS8"));
        QVERIFY(AppSettings::LocalAddress().isEmpty());
    }

    void valuesFromTheFile()
    {
        CWorkFolder folder;
        WriteFile(QStringLiteral("Tarvex.ini"), "[database]\npassword = a,b=c\n[Serial]\nCOM3=/tmp/pty3\n"
                                               "[Panel]\nGuardCode=12\n[Network]\nLocalAddress=127.0.0.1\n");
        // The value starts after the first '=' without the blanks around it, and later commas and
        // '=' belong to it.
        QCOMPARE(AppSettings::DatabasePassword(), QStringLiteral("a,b=c"));
        QCOMPARE(AppSettings::SerialDevice(3), QStringLiteral("/tmp/pty3"));
        // The file names only COM3, so port 2 falls back to its default.
        QCOMPARE(AppSettings::SerialDevice(2), QStringLiteral("/dev/ttyS1"));
        // A short code is filled up with zero bytes to six. The explicit length is needed because
        // a QByteArray made from the literal alone would end at the first zero.
        QCOMPARE(AppSettings::GuardCode(), QByteArray("12\0\0\0\0", 6));
        QCOMPARE(AppSettings::LocalAddress(), QStringLiteral("127.0.0.1"));
    }

    // The file keeps its byte order mark and its line ends; added lines take the line end it has.
    void writeChangesOnlyItsLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The new key w lands after the last key of [A], ahead of the blank line, while the new
        // section [C] goes to the end. The spacing of "y = 2" stays as it was.
        QTest::newRow("line feeds") << QByteArray("; comment\n[A]\nx=1\n\n[B]\ny = 2\n")
                                    << QByteArray("; comment\n[A]\nx=5\nw=6\n\n[B]\ny = 2\n[C]\nv=7\n");
        // The last line has no line end here, so it must get a CR LF before [C] is added.
        QTest::newRow("byte order mark, CR LF")
            << QByteArray("\xEF\xBB\xBF; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny = 2")
            << QByteArray("\xEF\xBB\xBF; comment\r\n[A]\r\nx=5\r\nw=6\r\n\r\n[B]\r\ny = 2\r\n[C]\r\nv=7\r\n");
    }
    void writeChangesOnlyItsLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        CWorkFolder folder;
        WriteFile(QStringLiteral("s.ini"), before);
        CIniFile ini(QStringLiteral("s.ini"));
        ini.Load();
        QCOMPARE(ini.Number(QStringLiteral("B"), QStringLiteral("y"), 9), 2);
        // An absent key gives the default passed in, and 9 differs from the stored 2 so the two
        // cases cannot be confused.
        QCOMPARE(ini.Number(QStringLiteral("B"), QStringLiteral("z"), 9), 9);
        ini.SetValue(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("5"));
        ini.SetValue(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("6"));
        ini.SetValue(QStringLiteral("C"), QStringLiteral("v"), QStringLiteral("7"));
        QVERIFY(ini.Save());
        QCOMPARE(ReadFile(QStringLiteral("s.ini")), after);
    }

    void onlyARegularSettingsFileIsReadOrWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << QStringLiteral("link");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    // Tarvex.ini and KyAdjust.ini are never written through a link (the file it points to keeps its
    // bytes), and a FIFO is neither waited on when read nor written.
    void onlyARegularSettingsFileIsReadOrWritten()
    {
        QFETCH(QString, kind);
        CWorkFolder folder;
        const QString path = QStringLiteral("Tarvex.ini");
        const QByteArray outside("[Database]\nPassword=Other\n");
        WriteFile(QStringLiteral("outside.ini"), outside);
        QVERIFY(PutInsteadOfAFile(path, kind, folder.File(QStringLiteral("outside.ini"))));
        CIniFile ini(path);
        ini.Load();
        // Reading does follow a link and finds the password in outside.ini; for a FIFO or a folder
        // only the default passed in comes back.
        QCOMPARE(ini.Value(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("417")),
                 kind == QLatin1String("link") ? QStringLiteral("Other") : QStringLiteral("417"));
        ini.SetValue(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("new"));
        QVERIFY(!ini.Save());
        QCOMPARE(ReadFile(QStringLiteral("outside.ini")), outside);
        // Saving must not swap the link for a regular file either.
        QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link"));
        // Without QDir::System a FIFO is not listed, so outside.ini is the only name expected for
        // all three kinds. A temporary file left behind by the refused save would show up here.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks), QStringList{QStringLiteral("outside.ini")});
    }

    // A settings file is a few lines; what is far larger is no settings file and is not read into memory.
    void aHugeSettingsFileReadsAsNone()
    {
        CWorkFolder folder;
        QByteArray huge("[Database]\nPassword=Huge\n");
        // The filler is one long comment line, so only the size can make the file unacceptable: 25
        // bytes of settings plus 1048576 make 1048601.
        huge.append(QByteArray(1 << 20, ';'));
        WriteFile(QStringLiteral("Tarvex.ini"), huge);
        CIniFile ini(QStringLiteral("Tarvex.ini"));
        ini.Load();
        QCOMPARE(ini.Value(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("417")), QStringLiteral("417"));
        // Cut to exactly 1048576 bytes the file is accepted, and loading again with the same
        // object picks up the new content.
        WriteFile(QStringLiteral("Tarvex.ini"), huge.left(1 << 20));
        ini.Load();
        QCOMPARE(ini.Value(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("417")), QStringLiteral("Huge"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"

// Started from a desktop menu the program gets "/" or a folder it cannot write as its working folder;
// the installation's files then go to the home folder.
#include "app/start_folder.h"

#include "work_folder.h"

#include <QTest>

// One half calls StartFolder with plain values; the other calls EnterStartFolder, which reads and
// changes the real working folder.
class TestStartFolder : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheFolder_data()
    {
        QTest::addColumn<QString>("working");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected");
        const QString home = QStringLiteral("/home/installer");
        QTest::newRow("writable folder") << QStringLiteral("/srv/site") << true << QStringLiteral("/srv/site");
        QTest::newRow("folder not writable") << QStringLiteral("/srv/site") << false << home;
        // The root folder is refused even when it can be written, so write access alone does not
        // decide.
        QTest::newRow("root folder") << QStringLiteral("/") << true << home;
        QTest::newRow("root folder not writable") << QStringLiteral("/") << false << home;
    }

    void choosesTheFolder()
    {
        QFETCH(QString, working);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        QCOMPARE(StartFolder(working, writable, QStringLiteral("/home/installer")), expected);
    }

    void startedInTheRootFolderEntersHome()
    {
        CWorkFolder home;
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", home.Path().toUtf8());
        // Has to follow the CWorkFolder, which makes its own folder the current one when it is
        // created.
        QDir::setCurrent(QStringLiteral("/"));
        const bool entered = EnterStartFolder();
        const QString now = QDir::currentPath();
        // HOME is put back before the checks, because a failing QVERIFY returns at once and would
        // leave the changed value behind.
        qputenv("HOME", previousHome);
        QVERIFY(entered);
        QCOMPARE(now, QDir(home.Path()).canonicalPath());
    }

    void startedInAWritableFolderStaysThere()
    {
        // Nothing else in this test sets the working folder, so it relies on CWorkFolder having
        // entered its own.
        CWorkFolder site;
        QVERIFY(EnterStartFolder());
        QCOMPARE(QDir::currentPath(), QDir(site.Path()).canonicalPath());
    }
};

QTEST_GUILESS_MAIN(TestStartFolder)
#include "test_start_folder.moc"

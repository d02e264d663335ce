#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A pseudo-terminal pair made by socat: what is written to one end can be read at the other, as over a
// null-modem cable.
class CPtyPair
{
public:
    CPtyPair()
    {
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("-d"), QStringLiteral("-d"), Link(First()), Link(Second())});
        m_ready = m_socat.waitForStarted()
                  && QTest::qWaitFor([this] { return QFileInfo::exists(First()) && QFileInfo::exists(Second()); }, 5000);
    }
    ~CPtyPair()
    {
        m_socat.terminate();
        m_socat.waitForFinished(3000);
    }

    bool IsReady() const { return m_ready; }
    QString First() const { return m_dir.filePath(QStringLiteral("panel-a")); }
    QString Second() const { return m_dir.filePath(QStringLiteral("panel-b")); }

private:
    static QString Link(const QString& path) { return QStringLiteral("pty,raw,echo=0,link=") + path; }

    QTemporaryDir m_dir;
    QProcess m_socat;
    bool m_ready = false;
};

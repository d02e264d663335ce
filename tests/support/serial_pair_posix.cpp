/*
 * Keeps a socat child process running for the lifetime of the pair; it holds the two
 * pseudo-terminals, whose links lie in a temporary folder of their own.
 */
#include "serial_pair.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

struct CSerialPair::Devices
{
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Declared before socat and so destroyed after it: the folder outlives the process that has
    // its links there.
    QTemporaryDir dir;
    QProcess socat;
    bool ready = false;
};

namespace {

QString Link(const QString& path)
{
    return QStringLiteral("pty,raw,echo=0,link=") + path;
}

} // namespace

CSerialPair::CSerialPair() : m_devices(std::make_unique<Devices>())
{
    m_devices->socat.start(QStringLiteral("socat"),
                           {QStringLiteral("-d"), QStringLiteral("-d"), Link(First()), Link(Second())});
    const auto bothThere = [this] { return QFileInfo::exists(First()) && QFileInfo::exists(Second()); };
    // A started socat has not yet made its links, so readiness also waits up to 5 seconds for
    // both.
    m_devices->ready = m_devices->socat.waitForStarted() && QTest::qWaitFor(bothThere, 5000);
}

CSerialPair::~CSerialPair()
{
    m_devices->socat.terminate();
    m_devices->socat.waitForFinished(3000);
}

bool CSerialPair::IsReady() const
{
    return m_devices->ready;
}

QString CSerialPair::First() const
{
    return m_devices->Path(QStringLiteral("panel-a"));
}

QString CSerialPair::Second() const
{
    return m_devices->Path(QStringLiteral("panel-b"));
}

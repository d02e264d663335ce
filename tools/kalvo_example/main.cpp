// kalvo_example [settings file]: writes a few lines through Kalvo's log module.
//
// Without an argument it uses kalvo_example.ini in the working directory and creates it when missing,
// so a first run logs into logs/example1.log; each run continues the ring where the last one stopped.

#include "kalvo.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

const QByteArray exampleSettings = "[KyLogConf]\r\n"
                                   "UseKyLog=1\r\n"
                                   "Level=2\r\n"
                                   "FileSize=4096\r\n"
                                   "FileNum=3\r\n"
                                   "CurFile=1\r\n"
                                   "FileName=example\r\n"
                                   "DirName=logs\r\n";

bool ensureSettings(const QString &path)
{
    if (QFile::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(exampleSettings) == exampleSettings.size();
}

} // namespace

int main(int argc, char *argv[])
{
    const QString settings = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                      : QStringLiteral("kalvo_example.ini");
    if (argc <= 1 && !ensureSettings(settings)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(settings));
        return 1;
    }
    if (InitLogModule(settings) == 0) {
        std::fprintf(stderr, "logging is off: set UseKyLog=1 in section [KyLogConf] of %s\n",
                     qPrintable(settings));
        return 1;
    }
    PushLogMsg(QStringLiteral("example started"), 0);
    PushLogMsg(QStringLiteral("details appear when Level is 1 or more"), 1);
    PushLogMsg(QStringLiteral("a message of two lines:\nthe second line"), 2);
    PushLogMsg(QStringLiteral("never written while Level is below 3"), 3);
    CloseLogModule();
    std::printf("logged through %s\n", qPrintable(settings));
    return 0;
}

#pragma once

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// An invariant of the code under test. A broken one ends the run like a crash, so libFuzzer keeps the
// input that broke it.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);     \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

// Qt's warnings (a write to a port that is not open, and the like) would drown the fuzzer's own output.
inline void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

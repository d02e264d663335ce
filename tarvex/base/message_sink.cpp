#include "base/message_sink.h"

#include <cstdio>

namespace {

CStderrMessageSink& StderrSink()
{
    static CStderrMessageSink sink;
    return sink;
}

IMessageSink* g_sink = nullptr;

} // namespace

void SetMessageSink(IMessageSink* sink)
{
    g_sink = sink;
}

IMessageSink& MessageSink()
{
    return g_sink ? *g_sink : StderrSink();
}

void ShowWarning(const QString& text)
{
    MessageSink().Warning(text);
}

void ShowMessages(const CResult& result)
{
    for (const UserMessage& message : result.Messages())
        MessageSink().Warning(message.text);
}

bool AskQuestion(const QString& text)
{
    return MessageSink().Question(text);
}

void CStderrMessageSink::Warning(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

bool CStderrMessageSink::Question(const QString& text)
{
    std::fprintf(stderr, "%s (Cancel)\n", text.toUtf8().constData());
    std::fflush(stderr);
    return false;
}

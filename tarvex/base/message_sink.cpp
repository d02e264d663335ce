/*
 * Routes messages and questions to one replaceable sink, falling back to standard error while none
 * is set. A CResult's messages are shown one by one in their order, each by its kind.
 */
#include "base/message_sink.h"

#include <cstdio>

namespace {

CStderrMessageSink& StderrSink()
{
    static CStderrMessageSink sink;
    return sink;
}

// Not owned: nothing here deletes the sink, so it must be replaced or reset to null before it is
// destroyed.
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

void ShowInformation(const QString& text)
{
    MessageSink().Information(text);
}

void ShowMessage(const UserMessage& message)
{
    if (message.kind == UserMessage::Kind::Information)
        ShowInformation(message.text);
    else
        ShowWarning(message.text);
}

void ShowMessages(const CResult& result)
{
    for (const UserMessage& message : result.Messages())
        ShowMessage(message);
}

bool AskQuestion(const QString& text)
{
    return MessageSink().Question(text);
}

SaveAnswer AskToSave(const QString& text)
{
    return MessageSink().SaveQuestion(text);
}

void CStderrMessageSink::Warning(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

void CStderrMessageSink::Information(const QString& text)
{
    Warning(text);
}

bool CStderrMessageSink::Question(const QString& text)
{
    std::fprintf(stderr, "%s (Cancel)\n", text.toUtf8().constData());
    std::fflush(stderr);
    // Nobody can answer on standard error, so the answer is the refusal that the printed
    // "(Cancel)" announces.
    return false;
}

SaveAnswer CStderrMessageSink::SaveQuestion(const QString& text)
{
    Question(text);
    return SaveAnswer::Cancel;
}

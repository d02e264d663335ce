/*
 * A CResult gathers messages in call order and remembers a failure until Take empties it. The
 * chaining methods return the object itself, so calls can be strung together.
 */
#include "base/result.h"

#include <utility>

CResult CResult::Failure(const QString& warning)
{
    CResult result;
    result.Fail(warning);
    return result;
}

QStringList CResult::Texts() const
{
    QStringList texts;
    for (const UserMessage& message : m_messages)
        texts << message.text;
    return texts;
}

CResult& CResult::Warn(const QString& text)
{
    m_messages << UserMessage{UserMessage::Kind::Warning, text};
    return *this;
}

CResult& CResult::Inform(const QString& text)
{
    m_messages << UserMessage{UserMessage::Kind::Information, text};
    return *this;
}

CResult& CResult::Fail(const QString& warning)
{
    Warn(warning);
    return Fail();
}

CResult& CResult::Fail()
{
    m_ok = false;
    return *this;
}

CResult& CResult::Add(const CResult& step)
{
    m_messages << step.m_messages;
    // A failure sticks: a later step that succeeds cannot turn the flag back to true.
    m_ok = m_ok && step.m_ok;
    return *this;
}

CResult CResult::Take()
{
    // The old value is returned while a default-built one, successful and without messages, takes
    // its place.
    return std::exchange(*this, CResult());
}

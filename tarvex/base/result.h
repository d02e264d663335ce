#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One text for the user, as a core operation hands it to whoever shows it.
struct UserMessage
{
    enum class Kind { Warning, Information };

    Kind kind = Kind::Warning;
    QString text;

    bool operator==(const UserMessage&) const = default;
};

// What a core operation ended with: whether it succeeded and the messages to show, in the order the user
// sees them. Core never shows them itself; a dialog hands them to the message boxes, the command line
// prints them.
class CResult
{
public:
    CResult() = default;
    static CResult Failure(const QString& warning);

    bool Ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QList<UserMessage>& Messages() const { return m_messages; }
    // The texts of the messages, in order.
    QStringList Texts() const;

    // A warning that does not end the operation.
    CResult& Warn(const QString& text);
    CResult& Inform(const QString& text);
    // The operation failed, with or without a warning of its own.
    CResult& Fail(const QString& warning);
    CResult& Fail();
    // Appends what a step ended with: its messages follow, and its failure is this one's.
    CResult& Add(const CResult& step);
    // Hands the messages over and starts afresh (success, none left).
    CResult Take();

private:
    bool m_ok = true;
    QList<UserMessage> m_messages;
};

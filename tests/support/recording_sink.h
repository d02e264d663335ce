#pragma once

#include "base/message_sink.h"

#include <QStringList>

#include <deque>

// Records every warning, information and question and answers questions from a script (OK when the script is empty
// unless told otherwise). Installs itself for its lifetime.
class CRecordingSink : public IMessageSink
{
public:
    CRecordingSink() { SetMessageSink(this); }
    ~CRecordingSink() override { SetMessageSink(nullptr); }

    void Warning(const QString& text) override { warnings << text; }
    void Information(const QString& text) override { information << text; }
    bool Question(const QString& text) override
    {
        questions << text;
        if (answers.empty())
            return defaultAnswer;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void Clear()
    {
        warnings.clear();
        information.clear();
        questions.clear();
    }

    QStringList warnings;
    QStringList information;
    QStringList questions;
    std::deque<bool> answers;
    bool defaultAnswer = true;
};

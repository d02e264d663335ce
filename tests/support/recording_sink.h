#pragma once

#include "base/message_sink.h"

#include <QStringList>

#include <deque>

// Records every warning, information and question and answers questions from a script (OK when the script is empty
// unless told otherwise; Cancel to whether to save before closing). Installs itself for its lifetime.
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
    SaveAnswer SaveQuestion(const QString& text) override
    {
        questions << text;
        if (saveAnswers.empty())
            return SaveAnswer::Cancel;
        const SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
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
    // The answers to the questions whether to save before closing; Cancel when the script is empty.
    std::deque<SaveAnswer> saveAnswers;
    bool defaultAnswer = true;
};

#pragma once

#include <QString>

// Where every warning and question of the program goes: a message box in the GUI, standard error in the
// command-line tool, a recording in the tests. No other code shows message boxes.
class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // A warning with an OK button, titled with the program's name.
    virtual void Warning(const QString& text) = 0;
    // A question titled "系统提示" with OK and Cancel; true for OK.
    virtual bool Question(const QString& text) = 0;
};

// Installs the process-wide sink (not owned); nullptr restores the standard-error sink.
void SetMessageSink(IMessageSink* sink);
IMessageSink& MessageSink();

void ShowWarning(const QString& text);
bool AskQuestion(const QString& text);

// Writes warnings to standard error and answers every question with Cancel.
class CStderrMessageSink : public IMessageSink
{
public:
    void Warning(const QString& text) override;
    bool Question(const QString& text) override;
};

#pragma once

#include "base/result.h"

#include <QString>

// The answers to whether changed input is saved before its dialog closes.
enum class SaveAnswer { Save, Discard, Cancel };

// Where the windows and dialogs send every warning and question: a message box in the GUI, a recording in
// the tests, standard error while none is installed. Core operations never use it; they return a CResult
// whose messages the dialog shows here. No other code shows message boxes.
class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // A warning with an OK button, titled with the program's name.
    virtual void Warning(const QString& text) = 0;
    // A success or other plain news with an OK button and the information icon, titled as a warning.
    virtual void Information(const QString& text) = 0;
    // A question titled "系统提示" with OK and Cancel; true for OK.
    virtual bool Question(const QString& text) = 0;
    // A question titled "系统提示" with "保存", "不保存" and "取消".
    virtual SaveAnswer SaveQuestion(const QString& text) = 0;
};

// Installs the process-wide sink (not owned); nullptr restores the standard-error sink.
void SetMessageSink(IMessageSink* sink);
IMessageSink& MessageSink();

void ShowWarning(const QString& text);
void ShowInformation(const QString& text);
void ShowMessage(const UserMessage& message);
// Shows the messages of a core operation one after the other, each as its kind: a success never looks
// like a failure.
void ShowMessages(const CResult& result);
bool AskQuestion(const QString& text);
SaveAnswer AskToSave(const QString& text);

// Writes warnings to standard error and answers every question with Cancel.
class CStderrMessageSink : public IMessageSink
{
public:
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    bool Question(const QString& text) override;
    SaveAnswer SaveQuestion(const QString& text) override;
};

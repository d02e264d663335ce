#pragma once

#include "base/message_sink.h"

// Shows warnings, news and questions as modal message boxes over the active window.
class CGuiMessageSink : public IMessageSink
{
public:
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    bool Question(const QString& text) override;
    SaveAnswer SaveQuestion(const QString& text) override;
};

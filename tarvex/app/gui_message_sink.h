#pragma once

#include "base/message_sink.h"

// Shows warnings and questions as modal message boxes over the active window.
class CGuiMessageSink : public IMessageSink
{
public:
    void Warning(const QString& text) override;
    bool Question(const QString& text) override;
};

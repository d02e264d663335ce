#pragma once

#include <QString>

namespace kalvo {

// Hands a message to the sink the host installed with SetKalvoMessageSink.
void showMessage(const QString &title, const QString &text);

} // namespace kalvo

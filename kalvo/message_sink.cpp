#include "kalvo.h"

#include "message_sink.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// A console host has no windows to show a box in; it gets the text on standard error.
void showByDefault(const QString &title, const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.exec();
}

KalvoMessageSink &currentSink()
{
    static KalvoMessageSink sink = showByDefault;
    return sink;
}

} // namespace

KalvoMessageSink SetKalvoMessageSink(KalvoMessageSink sink)
{
    KalvoMessageSink previous = std::move(currentSink());
    currentSink() = sink ? std::move(sink) : KalvoMessageSink(showByDefault);
    return previous;
}

namespace kalvo {

void showMessage(const QString &title, const QString &text)
{
    currentSink()(title, text);
}

} // namespace kalvo

#pragma once

#include <QAbstractButton>
#include <QKeyEvent>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Whether the dialog an AnswerNextDialog call waited for came. The watch owns the polling, so its end
// stops the waiting and frees everything the waiting held.
struct CDialogWatch
{
    bool seen = false;
    QTimer poll;
};

// Handles the next modal dialog of type Dialog once its event loop runs, so an exec() call in the code
// under test returns; answer fills it and ends it. Waiting stops when the returned watch goes away, so a
// dialog that never opens leaves nothing behind for the next test.
template <typename Dialog>
std::shared_ptr<CDialogWatch> AnswerNextDialog(std::function<void(Dialog&)> answer)
{
    auto watch = std::make_shared<CDialogWatch>();
    CDialogWatch* watching = watch.get();
    QObject::connect(&watching->poll, &QTimer::timeout, [watching, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            watching->seen = true;
            watching->poll.stop();
            answer(*dialog);
        }
    });
    watching->poll.start(0);
    return watch;
}

// The control of a dialog that assistive technology knows by caption.
template <typename Control>
Control* Captioned(const QWidget& dialog, const QString& caption)
{
    for (Control* control : dialog.findChildren<Control*>())
        if (control->accessibleName() == caption)
            return control;
    return nullptr;
}

// Presses the button with the caption, as the user does.
inline bool Press(const QWidget& dialog, const QString& caption)
{
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->text() == caption) {
            if (!button->isEnabled())
                return false;
            button->click();
            return true;
        }
    }
    return false;
}

// Types text into a widget one character at a time, as a keyboard or an input method delivers it
// (QTest::keyClicks takes Latin-1 only).
inline void Type(QWidget* widget, const QString& text)
{
    for (int i = 0; i < text.size();) {
        const int width = text[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, width));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, width));
        QApplication::sendEvent(widget, &release);
        i += width;
    }
}

#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Handles the next modal dialog of type Dialog once its event loop runs, so an exec() call in the code
// under test returns; answer decides how the dialog ends. The returned flag tells whether it came. The
// watch gives up after a fixed number of event-loop turns, so a dialog that never opens ends no test.
template <typename Dialog>
std::shared_ptr<bool> AnswerNextDialog(std::function<void(Dialog&)> answer)
{
    auto seen = std::make_shared<bool>(false);
    auto poll = std::make_shared<std::function<void()>>();
    auto turnsLeft = std::make_shared<int>(10000);
    *poll = [seen, poll, answer, turnsLeft] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            *seen = true;
            answer(*dialog);
            *poll = nullptr;
            return;
        }
        if (--*turnsLeft == 0) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
    return seen;
}

#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

// The small window "Loading..." shown while the store loads. The load starts 500 ms after the window
// is shown, so that it has painted before the load blocks the thread; then the window closes itself.
class CLoadingWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CLoadingWindow(std::function<void()> load, QWidget* parent = nullptr);

    static constexpr int DelayMs = 500;

public slots:
    // The load must run once whatever the user presses, so the window cannot be closed before it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTimer();

    std::function<void()> m_load;
    QTimer m_timer;
};

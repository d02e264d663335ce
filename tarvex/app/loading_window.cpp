/*
 * Runs a given function once behind a small waiting window: showing the window starts a one-shot
 * timer, whose handler calls the function on the same thread and then accepts the dialog.
 */
#include "app/loading_window.h"

#include <QLabel>
#include <QVBoxLayout>

CLoadingWindow::CLoadingWindow(std::function<void()> load, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_load(std::move(load))
{
    setWindowTitle(QStringLiteral("Loading..."));
    auto* line = new QLabel(QStringLiteral("正在载入数据，请稍后..."), this);
    line->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->addWidget(line);
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &CLoadingWindow::OnTimer);
}

void CLoadingWindow::reject() {}

void CLoadingWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_load)
        m_timer.start();
}

void CLoadingWindow::OnTimer()
{
    m_timer.stop();
    // Taking the function out of m_load first means a later show event finds it empty and does not
    // start the timer again.
    const auto load = std::exchange(m_load, nullptr);
    load();
    accept();
}

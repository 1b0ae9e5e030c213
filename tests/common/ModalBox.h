#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

/// Acts on the next message box that comes up modal, looking for it each time the event loop
/// runs. A box not answered by the deadline is closed, so that a test that misses it fails
/// instead of waiting for its box forever.
class WhenBoxShown {
public:
    /// Starts looking; act gets the box once it is the active modal window.
    explicit WhenBoxShown(std::function<void(QMessageBox*)> act, int deadlineMs = 10000)
        : m_act(std::move(act)), m_deadlineMs(deadlineMs) {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(5);
    }
    WhenBoxShown(const WhenBoxShown&) = delete;
    WhenBoxShown& operator=(const WhenBoxShown&) = delete;

    /// Whether a box came up and was handed to act.
    bool Seen() const { return m_seen; }

private:
    void Look() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_timer.stop();
            m_seen = true;
            m_act(box);
        } else if (m_clock.elapsed() > m_deadlineMs) {
            m_timer.stop();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    box->reject();
                }
            }
        }
    }

    std::function<void(QMessageBox*)> m_act;
    int m_deadlineMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_seen = false;
};

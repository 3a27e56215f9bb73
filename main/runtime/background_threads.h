#pragma once

#include <QThread>

#include <functional>
#include <list>
#include <memory>
#include <mutex>

// Short-lived background threads for blocking work (service calls, the
// avatar, the walk of dropped folders).
// They do not hold up the window; at shutdown the app asks every one still
// running to stop (QThread::isInterruptionRequested, which the network waits
// check) and waits a moment for it. Network waits stop within a few dozen
// milliseconds; work that cannot be interrupted is not waited for longer than
// that moment, so closing the window never hangs on it.
class BackgroundThreads {
public:
    BackgroundThreads() = default;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    ~BackgroundThreads();

    // Interface thread. Ignored after stop_all(); false then.
    bool start(std::function<void()> work);
    // Interface thread: asks every running thread to stop and waits for them,
    // `wait_ms` at most in all; threads still running then are abandoned.
    void stop_all(int wait_ms = STOP_WAIT_MS);

    static constexpr int STOP_WAIT_MS = 1000;

private:
    void reap_finished();

    std::mutex mutex_;
    std::list<std::unique_ptr<QThread>> threads_;
    bool stopped_ = false;
};

// For blocking waits on a background thread: true once the app asked it to stop.
inline bool stop_requested() { return QThread::currentThread()->isInterruptionRequested(); }

#pragma once

#include <QThread>

#include <functional>
#include <list>
#include <memory>
#include <mutex>

// Short-lived background threads for blocking work (service calls, the avatar).
// They do not hold up the window; at shutdown the app asks every one still
// running to stop (QThread::isInterruptionRequested, which the network waits
// check) and waits for it, so none outlives the application objects.
class BackgroundThreads {
public:
    BackgroundThreads() = default;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    ~BackgroundThreads();

    // Interface thread. Ignored after stop_all().
    void start(std::function<void()> work);
    // Interface thread: asks every running thread to stop and waits for it.
    void stop_all();

private:
    void reap_finished();

    std::mutex mutex_;
    std::list<std::unique_ptr<QThread>> threads_;
    bool stopped_ = false;
};

// For blocking waits on a background thread: true once the app asked it to stop.
inline bool stop_requested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

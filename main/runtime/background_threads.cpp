#include "runtime/background_threads.h"

#include "runtime/runtime_log.h"

#include <QDeadlineTimer>

BackgroundThreads::~BackgroundThreads() { stop_all(); }

bool BackgroundThreads::start(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    reap_finished();
    auto& thread = threads_.emplace_back(QThread::create(std::move(work)));
    thread->start();
    return true;
}

void BackgroundThreads::stop_all(int wait_ms)
{
    std::list<std::unique_ptr<QThread>> running;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        running.swap(threads_);
    }
    for (auto& thread : running)
        thread->requestInterruption();
    const QDeadlineTimer deadline(wait_ms);
    for (auto& thread : running) {
        if (!thread->wait(deadline)) {
            // Busy with work that cannot be interrupted (an image decode): it is
            // left to end with the process. Its object must outlive it, since
            // destroying a running QThread aborts the program.
            qCWarning(lcRuntime) << "background thread still busy at shutdown; left to end with the process";
            (void)thread.release();
        }
    }
}

void BackgroundThreads::reap_finished()
{
    // Threads end on their own; their objects are dropped at the next start.
    threads_.remove_if([](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
}

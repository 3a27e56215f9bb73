/*
 * Runs each work item on its own QThread, kept in a mutex-guarded list until it is reaped or
 * joined at shutdown.
 */
#include "background_threads.h"

BackgroundThreads::~BackgroundThreads() { stop_all(); }

void BackgroundThreads::start(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    reap_finished();
    auto& thread = threads_.emplace_back(QThread::create(std::move(work)));
    thread->start();
}

void BackgroundThreads::stop_all()
{
    std::list<std::unique_ptr<QThread>> running;
    {
        // The flag and the swap share one lock, so a later start() cannot add a thread that is
        // never joined.
        std::lock_guard lock(mutex_);
        stopped_ = true;
        running.swap(threads_);
    }
    // Interrupting all before the first wait lets them wind down together.
    for (auto& thread : running)
        thread->requestInterruption();
    for (auto& thread : running)
        thread->wait();
}

void BackgroundThreads::reap_finished()
{
    // Threads end on their own; their objects are dropped at the next start.
    threads_.remove_if([](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
}

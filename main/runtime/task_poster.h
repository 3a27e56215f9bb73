#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

// The one way background threads reach the interface thread. Threads hold a
// shared_ptr to it and post tasks; tasks run on the interface thread in the
// order posted. After close() (at shutdown) further posts are dropped, so a
// late thread never touches a destroyed application.
class TaskPoster {
public:
    static std::shared_ptr<TaskPoster> create(QObject* target);

    void post(std::function<void()> task);  // any thread
    void close();                           // interface thread, at shutdown

private:
    explicit TaskPoster(QObject* target) : target_(target) {}
    std::mutex mutex_;
    QObject* target_;
};

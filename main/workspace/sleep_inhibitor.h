#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Keeps the computer from going to sleep while a batch runs, through the
// system's own means: on Windows the thread's execution state, on Linux the
// login manager's inhibitor lock over D-Bus where one answers. Where neither
// is there, holding does nothing. Create, hold and release on one thread.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // The lock the platform gave; released when destroyed.
    class Lock {
    public:
        virtual ~Lock() = default;
        // True once the system has granted it (a D-Bus reply comes later).
        virtual bool granted() const = 0;
    };

    // `bus_address`: the D-Bus bus whose login manager is asked; empty for
    // the system bus. Not used on Windows.
    explicit SleepInhibitor(QObject* parent = nullptr, QString bus_address = {});
    ~SleepInhibitor() override;

    // Asks for the lock unless it is held; returns at once.
    void hold();
    // Gives the lock back; does nothing when not held.
    void release();
    bool held() const { return lock_ != nullptr; }
    bool granted() const { return lock_ && lock_->granted(); }

signals:
    // The system granted a lock asked for by hold().
    void lock_granted();

private:
    QString bus_address_;
    std::unique_ptr<Lock> lock_;
};

// The platform's lock (one of the sleep_lock_*.cpp files is built);
// `granted` is called once, on the owner's thread, when the system grants it.
std::unique_ptr<SleepInhibitor::Lock> make_sleep_lock(QObject* owner, const QString& bus_address,
                                                      std::function<void()> granted);

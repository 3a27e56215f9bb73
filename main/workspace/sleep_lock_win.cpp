// Windows: the interface thread's execution state asks the system to stay
// awake until it is reset. The display may still turn off.
#include "workspace/sleep_inhibitor.h"

#ifdef Q_OS_WIN

#include <windows.h>

namespace {

class ExecutionStateLock final : public SleepInhibitor::Lock {
public:
    ExecutionStateLock() : granted_(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0) {}
    ~ExecutionStateLock() override { SetThreadExecutionState(ES_CONTINUOUS); }
    bool granted() const override { return granted_; }

private:
    bool granted_;
};

}  // namespace

std::unique_ptr<SleepInhibitor::Lock> make_sleep_lock(QObject*, const QString&, std::function<void()> granted)
{
    auto lock = std::make_unique<ExecutionStateLock>();
    if (lock->granted() && granted)
        granted();
    return lock;
}

#endif

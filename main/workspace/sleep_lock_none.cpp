// Systems with neither Windows nor Qt's D-Bus module: nothing keeps them awake.
#include "workspace/sleep_inhibitor.h"

namespace {

class NoLock final : public SleepInhibitor::Lock {
public:
    bool granted() const override { return false; }
};

}  // namespace

std::unique_ptr<SleepInhibitor::Lock> make_sleep_lock(QObject*, const QString&, std::function<void()>)
{
    return std::make_unique<NoLock>();
}

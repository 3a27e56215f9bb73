#pragma once

#include <atomic>

// Set from any thread to stop a running job: the job sees it between two
// packets of its source, removes its unfinished output and ends with a
// cancelled JobError.
class CancelToken {
public:
    void cancel() noexcept { flag_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return flag_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

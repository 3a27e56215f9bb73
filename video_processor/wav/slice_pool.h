#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A fixed set of worker threads that run one job at a time, cut into slices
// that the workers take in turn. The caller starts a job, does other work
// (reading and writing), then waits for it.
class SlicePool {
public:
    using Job = std::function<void(int slice, int slices)>;

    explicit SlicePool(int workers);
    ~SlicePool();  // waits for a running job, then stops the workers
    SlicePool(const SlicePool&) = delete;
    SlicePool& operator=(const SlicePool&) = delete;

    int workers() const { return static_cast<int>(threads_.size()); }
    // Starts `job` as `slices` slices (at least 1); the previous job must have been waited for.
    void start(Job job, int slices);
    void wait();

    // The half-open range [first, last) of `count` items that `slice` of `slices` takes.
    static std::pair<std::int64_t, std::int64_t> range(std::int64_t count, int slice, int slices);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job job_;
    int slices_ = 0;
    int next_ = 0;       // next slice to take
    int remaining_ = 0;  // slices not finished
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

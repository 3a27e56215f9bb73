#include "video_processor/wav/slice_pool.h"

namespace {

// A new thread starts with its creator's vector registers. When the creator
// has left the upper halves of the AVX registers in use (vectorised library
// routines can), every SSE instruction of the transform pays a transition
// penalty against the AVX code of the sine: seen here as a 10-minute track
// taking 2.6 s instead of 0.3 s inside a job. vzeroupper clears that state.
void clear_upper_vector_state()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has_avx = __builtin_cpu_supports("avx");
    if (has_avx)
        __asm__ volatile("vzeroupper");
#endif
}

}  // namespace

SlicePool::SlicePool(int workers)
{
    const int count = workers < 1 ? 1 : workers;
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { loop(); });
}

SlicePool::~SlicePool()
{
    wait();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void SlicePool::start(Job job, int slices)
{
    const int count = slices < 1 ? 1 : slices;
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        slices_ = count;
        next_ = 0;
        remaining_ = count;
    }
    if (count >= workers()) {
        wake_.notify_all();
    } else {
        for (int i = 0; i < count; ++i)
            wake_.notify_one();
    }
}

void SlicePool::wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return remaining_ == 0; });
}

std::pair<std::int64_t, std::int64_t> SlicePool::range(std::int64_t count, int slice, int slices)
{
    return {count * slice / slices, count * (slice + 1) / slices};
}

void SlicePool::loop()
{
    clear_upper_vector_state();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || next_ < slices_; });
        if (stopping_)
            return;
        const int slice = next_++;
        const int slices = slices_;
        lock.unlock();
        job_(slice, slices);  // job_ is not replaced until every slice is done
        lock.lock();
        if (--remaining_ == 0)
            done_.notify_all();
    }
}

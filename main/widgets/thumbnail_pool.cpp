/*
 * Runs thumbnail grabs on background threads, started on demand up to a limit. request() queues a
 * job and wakes or adds a worker; a worker takes jobs in order, grabs the picture and sends it
 * through the job's ResultSender. One mutex guards the queue and counters, while stop_flag lets a
 * running grab notice the shutdown without taking it. stop() drops queued jobs and joins the
 * threads, and the destructor calls it, so State outlives its workers.
 */
#include "widgets/thumbnail_pool.h"

#include "runtime/result_relay.h"
#include "widgets/frame_buffers.h"
#include "widgets/video_card.h"

#include "video_processor/cancel_token.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Job {
    QString filepath;
    std::optional<ResultSender<QImage>> deliver;
};

}  // namespace

struct ThumbnailPool::State {
    Grab grab;
    int max_workers = 1;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;  // guarded by mutex
    std::size_t idle = 0;   // workers waiting for a job; guarded by mutex
    std::size_t busy = 0;   // jobs taken by workers and not through; guarded by mutex
    bool stopping = false;  // guarded by mutex
    CancelToken stop_flag;
    std::vector<std::unique_ptr<QThread>> workers;  // interface thread only

    void run_worker();
    bool next_job(Job& job);
};

bool ThumbnailPool::State::next_job(Job& job)
{
    std::unique_lock lock(mutex);
    // Tested again after each wake-up, as another worker may have taken the job or the wake may be
    // spurious.
    while (queue.empty() && !stopping) {
        ++idle;
        wake.wait(lock);
        --idle;
    }
    if (stopping)
        return false;
    job = std::move(queue.front());
    queue.pop_front();
    ++busy;
    return true;
}

void ThumbnailPool::State::run_worker()
{
    const QSize thumb(VideoCard::THUMB_W, VideoCard::THUMB_H);
    Job job;
    while (next_job(job)) {
        const ResultSender<QImage>& deliver = *job.deliver;
        const GrabStop stop = [this, &deliver] { return stop_flag.cancelled() || deliver.context_gone(); };
        QImage image = stop() ? QImage() : grab(job.filepath, thumb, stop);
        if (!image.isNull() && !stop())
            deliver.send(std::move(image));
        // Frees the sender before a possibly long wait; `deliver` and `stop` refer into the job
        // and must not be used after this. busy drops only afterwards, so pending() counts the job
        // until then.
        job = {};
        bool drained = false;
        {
            std::lock_guard lock(mutex);
            --busy;
            drained = queue.empty();
        }
        if (drained)
            release_frame_buffers();
    }
}

ThumbnailPool::ThumbnailPool(int workers, Grab grab) : state_(std::make_unique<State>())
{
    state_->grab = std::move(grab);
    state_->max_workers = workers > 0 ? workers : std::max(1, QThread::idealThreadCount());
}

ThumbnailPool::~ThumbnailPool() { stop(); }

void ThumbnailPool::request(const QString& filepath, QObject* context, std::function<void(const QImage&)> deliver)
{
    if (!state_->grab || !context || !deliver)
        return;
    std::unique_lock lock(state_->mutex);
    if (state_->stopping)
        return;
    state_->queue.push_back({filepath, ResultSender<QImage>(context, std::move(deliver))});
    // Every idle worker takes one queued job; start another only when the
    // queue outgrows them and the limit allows.
    if (state_->idle >= state_->queue.size()) {
        lock.unlock();
        state_->wake.notify_one();
        return;
    }
    // A notified worker counts as idle until it wakes, so idle is compared with the queue's
    // length, not with zero: 1 idle and 2 queued starts a thread.
    if (state_->workers.size() < static_cast<std::size_t>(state_->max_workers)) {
        State* state = state_.get();
        auto& worker = state_->workers.emplace_back(QThread::create([state] { state->run_worker(); }));
        worker->start();
    }
}

std::size_t ThumbnailPool::pending() const
{
    std::lock_guard lock(state_->mutex);
    return state_->queue.size() + state_->busy;
}

void ThumbnailPool::stop()
{
    // Outlives the lock below, so the dropped callbacks are destroyed without the mutex held.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->stop_flag.cancel();
        dropped.swap(state_->queue);
    }
    state_->wake.notify_all();
    // Joined without the mutex, which workers need to lower busy and to leave next_job.
    for (auto& worker : state_->workers)
        worker->wait();
    state_->workers.clear();
}

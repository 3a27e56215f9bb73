/*
 * Repeats a step, with doubling pauses, while its error says that another program has the file.
 */
#include "video_processor/output/held_retry.h"

#include "video_processor/output/file_moves.h"

#include <QLoggingCategory>

#include <algorithm>
#include <thread>

namespace held_retry {
namespace {

Q_LOGGING_CATEGORY(lcHeld, "orvane.held")

}  // namespace

std::error_code run(const std::function<std::error_code()>& step, const Schedule& schedule)
{
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds wait = schedule.first_wait;
    for (;;) {
        const std::error_code error = step();
        // Checked after the step, so it runs at least once, and once more after the last pause.
        if (!error || !held_by_another_program(error) || waited >= schedule.total)
            return error;
        // By default 10, 20 and so on to 640 ms, three of 1000, then the remaining 730.
        wait = std::min({wait, schedule.longest_wait, schedule.total - waited});
        qCInfo(lcHeld) << "file held by another program, trying again in" << wait.count() << "ms";
        std::this_thread::sleep_for(wait);
        waited += wait;
        wait *= 2;
    }
}

}  // namespace held_retry

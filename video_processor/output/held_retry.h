#pragma once

#include <chrono>
#include <functional>
#include <system_error>

// Virus scanners, search indexers and sync clients open a new file for a
// moment; a rename or removal in that moment fails. Such a step is tried
// again after growing waits for about five seconds in all.
namespace held_retry {

struct Schedule {
    std::chrono::milliseconds first_wait{10};
    std::chrono::milliseconds longest_wait{1000};
    std::chrono::milliseconds total{5000};
};

// Runs `step` until it succeeds, fails for another reason than the file being
// held by another program (held_by_another_program), or the schedule's time
// is used up; returns its last result.
std::error_code run(const std::function<std::error_code()>& step, const Schedule& schedule = {});

}  // namespace held_retry

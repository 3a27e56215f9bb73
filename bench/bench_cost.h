#pragma once

#include <functional>

// What a step costs: its wall time and the CPU time of this process and its
// children together (getrusage), so that a job in this process and a child
// ffmpeg run compare fairly.
namespace bench {

struct Cost {
    double wall = 0;  // seconds
    double cpu = -1;  // seconds of this process and its children; -1 where unknown
};

Cost measure(const std::function<void()>& step);

}  // namespace bench

/*
 * Restarts one clock on each shot of a zero-interval timer and keeps the longest reading, so work
 * that holds the event loop shows up as a long gap.
 */
#include "stall_meter.h"

#include <algorithm>

StallMeter::StallMeter()
{
    beat_.setInterval(0);
    connect(&beat_, &QTimer::timeout, this, [this] { tick(); });
}

void StallMeter::start()
{
    longest_ns_ = 0;
    turns_ = 0;
    clock_.start();
    beat_.start();
}

void StallMeter::stop()
{
    // Counts the stretch since the last shot, so a stall just before the stop is not lost; this
    // adds one to the turns.
    tick();
    beat_.stop();
}

void StallMeter::tick()
{
    longest_ns_ = std::max(longest_ns_, clock_.nsecsElapsed());
    clock_.restart();
    ++turns_;
}

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Longest gap between two turns of the interface thread's event loop while it
// runs: a timer that fires on every turn records it. The longest time the
// window could not answer.
class StallMeter : public QObject {
public:
    StallMeter();
    void start();
    void stop();
    double longest_ms() const { return static_cast<double>(longest_ns_) / 1e6; }
    int turns() const { return turns_; }

private:
    void tick();

    QTimer beat_;
    QElapsedTimer clock_;
    qint64 longest_ns_ = 0;
    int turns_ = 0;
};

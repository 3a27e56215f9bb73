#pragma once

#include <QObject>
#include <QTimer>

// A flag set by a call queued on this thread now, or by a single-shot timer
// of `ms` started now. Once it is set, everything queued before it has run
// and every timer of this thread due no later than it has fired: what has
// not happened by then was not going to happen that soon.
class Sentinel {
public:
    explicit Sentinel(int ms = 0)
    {
        if (ms == 0)
            QMetaObject::invokeMethod(
                &context_, [this] { passed_ = true; }, Qt::QueuedConnection);
        else
            QTimer::singleShot(ms, &context_, [this] { passed_ = true; });
    }
    bool passed() const { return passed_; }

private:
    QObject context_;
    bool passed_ = false;
};

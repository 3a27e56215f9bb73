#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for ffmpeg (a shell script) that the test holds at will: each run
// records its arguments and how many runs were alive when it started, then
// blocks until the test releases it, copies `frame` to its last argument (the
// output file; bytes that are no picture when the input's name holds
// "undecodable") and ends. Runs are named by their process id.
class FakeFfmpeg {
public:
    explicit FakeFfmpeg(const QString& frame);

    bool ok() const { return ok_; }
    QString program() const;

    QStringList started() const;  // every run that began
    QStringList running() const;  // begun, not yet released
    QStringList done() const;     // released and ended
    QStringList arguments(const QString& run) const;
    // The run whose "-i" argument is `input`, or empty.
    QString run_for(const QString& input) const;
    // The most runs ever alive at once.
    int most_at_once() const;
    // Lets a blocked run go on.
    bool release(const QString& run) const;

private:
    QStringList runs(const QString& prefix) const;
    QTemporaryDir dir_;
    bool ok_ = false;
};

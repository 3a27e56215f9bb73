#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reading ffmpeg's standard-error text (run with -hide_banner) after a run:
// the few lines that say why it failed, a plain reason for the common causes,
// and whether a signal stopped it.
namespace ffmpeg_log {

// A text to show in place of another in the lines kept, such as a job's
// temporary folder (shown as nothing) or a temporary output name.
struct Renaming {
    QString from;
    QString to;
};

struct Context {
    QString input;              // the source file, to tell its faults from the output's
    QList<Renaming> renamings;  // applied in order to every line kept
};

// Why the run failed, for a person: a plain Chinese reason on the first line
// when the log shows a common cause (no sound stream, no picture stream, a
// picture codec MP4 cannot hold, disk full, source unreadable), then at most
// MAX_CAUSE_LINES of ffmpeg's last lines that state it. Stream listings,
// progress, hints and memory addresses are left out; every line is bounded
// and stripped of control characters. Empty when the log says nothing.
inline constexpr int MAX_CAUSE_LINES = 3;
QString summary(const QByteArray& log, const Context& context = {});

// The plain reason alone, or empty.
QString reason(const QByteArray& log, const Context& context = {});

// The signal that stopped ffmpeg, when it says it was ("Exiting normally,
// received signal 2." with exit code 255); 0 otherwise.
int received_signal(const QByteArray& log, int exit_code);

// The log as text for the details of an error: decoded, at most MAX_DETAILS
// characters (the end kept, where the cause is), carriage returns of the
// progress lines made line breaks.
inline constexpr int MAX_DETAILS = 1 << 20;
QString details(const QByteArray& log);

}  // namespace ffmpeg_log

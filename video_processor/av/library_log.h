#pragma once

#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstddef>

// What FFmpeg's libraries say while a job runs, kept per job. The libraries
// have one log callback for the whole process; it runs on the thread that
// logs, so each job points a thread-local at its own log for as long as it
// runs. Messages from threads without a job go to the library's own output.
class LibraryLog {
public:
    // At most this many lines are kept: the first few (how the job started)
    // and the most recent ones (how it ended).
    static constexpr int MAX_LINES = 300;
    static constexpr int HEAD_LINES = 40;
    static constexpr int MAX_LINE_CHARS = 500;

    LibraryLog();
    ~LibraryLog();
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    // The lines kept, with a note of how many were left out between them.
    QString text() const;
    // text() of the log of the job running on this thread; empty without one.
    static QString current_text();

    void _append(const QString& line);
    // One call of the library's log callback on this log's thread.
    void _receive(void* avcl, int level, const char* format, va_list arguments);

private:
    LibraryLog* previous_;
    // av_log_format_line2 tells from this whether a line continues the last one.
    int print_prefix_ = 1;
    QString partial_;  // the start of a line whose newline has not come yet
    QStringList head_;
    QStringList tail_;  // a ring of MAX_LINES - HEAD_LINES
    std::size_t tail_next_ = 0;
    qsizetype dropped_ = 0;
};

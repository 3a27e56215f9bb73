#include "video_processor/av/library_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace {

// The log of the job running on this thread, if any. Only plain values are
// thread_local here: the Windows build (MinGW) crashed at a thread's end in
// the destructor of a thread_local QString.
thread_local LibraryLog* current = nullptr;

void route(void* avcl, int level, const char* format, va_list arguments)
{
    if (!current) {
        av_log_default_callback(avcl, level, format, arguments);
        return;
    }
    current->_receive(avcl, level, format, arguments);
}

void install_once()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&route); });
}

}  // namespace

LibraryLog::LibraryLog() : previous_(current)
{
    install_once();
    current = this;
}

LibraryLog::~LibraryLog() { current = previous_; }

void LibraryLog::_receive(void* avcl, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(avcl, level, format, copy, line, sizeof line, &print_prefix_);
    va_end(copy);
    partial_ += QString::fromUtf8(line);
    // A message may come in pieces; a line is complete at its newline.
    qsizetype end = partial_.indexOf(QLatin1Char('\n'));
    while (end >= 0) {
        _append(partial_.left(end));
        partial_.remove(0, end + 1);
        end = partial_.indexOf(QLatin1Char('\n'));
    }
    if (partial_.size() > MAX_LINE_CHARS) {
        _append(partial_);
        partial_.clear();
    }
}

void LibraryLog::_append(const QString& line)
{
    QString kept = line.trimmed();
    if (kept.isEmpty())
        return;
    if (kept.size() > MAX_LINE_CHARS)
        kept = kept.left(MAX_LINE_CHARS - 1) + QChar(0x2026);
    if (head_.size() < HEAD_LINES) {
        head_.append(kept);
        return;
    }
    constexpr auto ring = static_cast<std::size_t>(MAX_LINES - HEAD_LINES);
    if (tail_.size() < static_cast<qsizetype>(ring)) {
        tail_.append(kept);
        return;
    }
    tail_[static_cast<qsizetype>(tail_next_)] = kept;
    tail_next_ = (tail_next_ + 1) % ring;
    ++dropped_;
}

QString LibraryLog::text() const
{
    QStringList lines = head_;
    if (dropped_ > 0)
        lines.append(QStringLiteral("…（省略 %1 行）").arg(dropped_));
    const auto start = static_cast<qsizetype>(tail_next_);
    lines += tail_.mid(start);
    lines += tail_.mid(0, start);
    return lines.join(QLatin1Char('\n'));
}

QString LibraryLog::current_text() { return current ? current->text() : QString(); }

#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Small readers for ffmpeg's log text. The parsers scan bytes by hand rather
// than through QRegularExpression: they run on job threads, and its JIT keeps
// a thread_local stack whose destructor crashes at thread exit in MinGW builds.
namespace log_scan {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads at least `min` and at most `max` digits at `at`, advancing past them;
// nothing when there are fewer, or more digits follow.
inline std::optional<std::int64_t> digits(QByteArrayView text, qsizetype& at, int min, int max)
{
    std::int64_t value = 0;
    int count = 0;
    while (at < text.size() && is_digit(text[at]) && count < max) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    if (count < min || (at < text.size() && is_digit(text[at])))
        return std::nullopt;
    return value;
}

}  // namespace log_scan

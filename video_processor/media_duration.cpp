/*
 * Finds a fixed key in ffmpeg's log text and parses by hand what follows it. The duration search
 * returns at the first key followed by a well-formed clock, while the audio search runs through
 * the whole log and keeps its last match. Both pass over a key whose value does not parse, and
 * return nothing when no occurrence does.
 */
#include "media_duration.h"

#include "log_scan.h"

namespace {

using log_scan::digits;
using log_scan::is_digit;

bool is_word(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool skip(QByteArrayView text, qsizetype& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// "H+:MM:SS[.fff]" at `at`.
std::optional<double> clock_at(QByteArrayView text, qsizetype at)
{
    // Fifteen digits fit both int64 and a double's exact integers, so the sum below starts from an
    // exact hour count.
    const auto hours = digits(text, at, 1, 15);
    if (!hours || !skip(text, at, ':'))
        return std::nullopt;
    const auto minutes = digits(text, at, 2, 2);
    if (!minutes || !skip(text, at, ':'))
        return std::nullopt;
    const qsizetype seconds_at = at;
    if (!digits(text, at, 2, 2))
        return std::nullopt;
    // A dot with no digit after it stays outside the number, so "05." reads as 5.
    if (at + 1 < text.size() && text[at] == '.' && is_digit(text[at + 1])) {
        for (++at; at < text.size() && is_digit(text[at]);)
            ++at;
    }
    const double seconds = text.sliced(seconds_at, at - seconds_at).toByteArray().toDouble();
    // "01:02:03.45" gives 3600 + 120 + 3.45 = 3723.45.
    return double(*hours) * 3600.0 + double(*minutes) * 60.0 + seconds;
}

}  // namespace

std::optional<double> duration_from_ffmpeg_log(const QByteArray& log)
{
    const QByteArrayView text(log);
    static constexpr QByteArrayView key("Duration:");
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        qsizetype value = at + key.size();
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
            ++value;
        if (const auto seconds = clock_at(text, value))
            return seconds;
    }
    return std::nullopt;
}

std::optional<std::int64_t> audio_bytes_from_ffmpeg_log(const QByteArray& log)
{
    const QByteArrayView text(log);
    static constexpr QByteArrayView key("audio:");
    // The closing line is the last one that says it.
    std::optional<std::int64_t> bytes;
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        if (at > 0 && is_word(text[at - 1]))
            continue;
        qsizetype value = at + key.size();
        const auto kilobytes = digits(text, value, 1, 15);
        if (!kilobytes || !text.sliced(value).startsWith("kB"))
            continue;
        value += 2;
        // The unit has to end here, so "517kBx" is passed over.
        if (value < text.size() && is_word(text[value]))
            continue;
        // With at most 15 digits the product stays below 1.03e18, inside int64; 517 gives 529408.
        bytes = *kilobytes * 1024;
    }
    return bytes;
}

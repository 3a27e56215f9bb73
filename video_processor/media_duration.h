#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The length of a source as ffmpeg reports it when reading it
// ("Duration: 01:02:03.45"); absent when it gives none ("N/A" or no input).
std::optional<double> duration_from_ffmpeg_log(const QByteArray& log);

// The bytes of sound a finished ffmpeg run reports having written, from its
// closing line ("video:0kB audio:517kB ..."); absent when the log has none.
std::optional<std::int64_t> audio_bytes_from_ffmpeg_log(const QByteArray& log);

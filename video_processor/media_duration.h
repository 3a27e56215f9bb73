#pragma once

#include <QByteArray>

#include <optional>

// The length of a source as ffmpeg reports it when reading it
// ("Duration: 01:02:03.45"); absent when it gives none ("N/A" or no input).
std::optional<double> duration_from_ffmpeg_log(const QByteArray& log);

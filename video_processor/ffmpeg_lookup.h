#pragma once

#include <QString>

// Where ffmpeg is taken from, in this order: "ffmpeg.exe", then
// "ffmpeg/ffmpeg.exe" in the program's own folder; on Windows the same two
// in the working folder (a shortcut starts the program in its own folder);
// then "ffmpeg" on the search path if its "-version" probe exits with 0.
// A candidate that is not an executable file is passed over.
struct FfmpegLookup {
    QString command;       // "ffmpeg.exe", "ffmpeg/ffmpeg.exe" or "ffmpeg"; empty: not found
    QString program;       // the file to start, as an absolute path; empty: not found
    int probe_signal = 0;  // the signal that stopped the probe (Ctrl+C during start-up), or 0
};

// `working_dir` may be empty: no working-folder candidates then.
FfmpegLookup locate_ffmpeg(const QString& program_dir, const QString& working_dir);

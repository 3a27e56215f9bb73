#pragma once

#include "video_processor/audio_constants.h"
#include "video_processor/cancel_token.h"
#include "video_processor/job_error.h"

#include <QString>

#include <functional>

namespace output_name {
class Reservation;
}

// The media engine's jobs: a video's sound made a mirror track (process) or
// solved back from one (restore), the picture copied untouched. One pass in
// this process: the source is read, its sound decoded and transformed in
// blocks, encoded and written beside the copied picture as it comes.
class VideoProcessor {
public:
    using ProgressCallback = std::function<void(int percent, const QString& text)>;

    static constexpr double AUDIO_CARRIER_FREQ = audio_constants::AUDIO_CARRIER_FREQ;
    static constexpr double AUDIO_CARRIER_AMP = audio_constants::AUDIO_CARRIER_AMP;
    static constexpr double AUDIO_LEFT_LIFT = audio_constants::AUDIO_LEFT_LIFT;
    static constexpr double AUDIO_OUT_GAIN = audio_constants::AUDIO_OUT_GAIN;

    // Both write `output_path` only once it is complete, report progress from
    // 10 to 100 as the source is read, stop soon after `cancel` is set, and
    // throw JobError on every failure (reading: "分析视频失败: …", encoding or
    // writing: "合成视频失败: …"), with the libraries' log as its details.
    // An older file at `output_path` is replaced; with `claim` (a name the
    // batch reserved, `output_path` being its path) nothing is replaced, and
    // when another program took the name meanwhile the output goes under the
    // claim's next free name, which `claim` then holds.
    bool process_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr,
                       output_name::Reservation* claim = nullptr) const;
    bool restore_video(const QString& input_path, const QString& output_path,
                       const ProgressCallback& progress_callback = {}, const CancelToken* cancel = nullptr,
                       output_name::Reservation* claim = nullptr) const;

    // The transform of a WAV file (RF64 included), for the command-line tool.
    static void _process_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr);
    static void _restore_audio(const QString& input_path, const QString& output_path,
                               const CancelToken* cancel = nullptr);

private:
    struct JobKind;
    bool _run_job(const JobKind& kind, const QString& input_path, const QString& output_path,
                  const ProgressCallback& progress_callback, const CancelToken* cancel,
                  output_name::Reservation* claim) const;
};

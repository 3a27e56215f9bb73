#pragma once

#include "video_processor/av/av_holders.h"

#include <QString>

// How every source is opened, by jobs and thumbnails alike: a regular file,
// through FFmpeg's `file` protocol only, read by one of the container formats
// videos come in. A playlist, a concat script or any other format that would
// reach for other files or protocols is refused as not a video.
namespace source_file {

// The demuxers a source may be read by: the MP4/MOV family, Matroska and
// WebM, AVI, FLV, ASF (WMV), MPEG-TS and MPEG-PS, RealMedia, Ogg and MXF.
extern const char* const CONTAINERS;

enum class Failure {
    none,
    not_a_file,   // a folder, a pipe or a device: reading could wait for good
    cannot_open,  // the file itself did not open (missing, no permission, ...)
    unreadable,   // opened, but its header is damaged or not a video container
};

// An opened source. The input is freed before the file it reads.
struct Source {
    av::Io file;
    av::Input input;
    Failure failure = Failure::none;
    int code = 0;  // the library's error code behind a failure, 0 without one
};

// Opens `path` and reads its header. `interrupt` (may be null) is asked
// while the library waits on the file. On failure `input` is null.
Source open(const QString& path, const AVIOInterruptCB* interrupt = nullptr);

}  // namespace source_file

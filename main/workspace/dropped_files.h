#pragma once

#include "workspace/skipped_files.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

// The video types the add dialog offers, as lower-case extensions without the dot.
const QStringList& video_extensions();

// True when `path`'s extension (case aside) is one of video_extensions().
bool has_video_extension(const QString& path);

// True when `path`'s file name is one this system gives its outputs:
// "…_已处理.mp4", "…_已处理_{n}.mp4", or anything with "_已还原" in it.
bool looks_like_output(const QString& path);

struct DroppedVideos {
    QStringList paths;
    SkippedFiles skipped;  // what the drop itself left out (its `repeated`: met twice in the drop)
};

// The files a drop of `urls` adds, in the order the add dialog would give:
// each dropped item in turn; a dropped video file as itself, a dropped folder
// as the video files found anywhere below it, sorted by path. Dropped files
// of other types, addresses that are not local and paths met a second time
// are left out and counted; so are outputs of this system found in a folder
// when `leave_out_outputs` is set (a file dropped by itself is always taken).
// Other files inside folders are not candidates and are not counted.
// Links to folders are not followed, so a loop of links cannot run forever.
// `stop`, when set, ends the walk early (what was found so far is returned).
DroppedVideos collect_dropped_videos(const QList<QUrl>& urls, bool leave_out_outputs,
                                     const std::atomic<bool>* stop = nullptr);

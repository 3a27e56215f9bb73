#pragma once

#include "workspace/skipped_files.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The video types the add dialog offers, as lower-case extensions without the dot.
const QStringList& video_extensions();

// True when `path`'s extension (case aside) is one of video_extensions().
bool has_video_extension(const QString& path);

// True when `path`'s file name is one this system gives its outputs:
// "…_已处理.mp4", "…_已处理_{n}.mp4", or anything with "_已还原" in it.
bool looks_like_output(const QString& path);

// How many entries (files and folders) a drop's folder walk looks at, at
// most: a dropped disk or network share is walked in reasonable time.
inline constexpr int MOST_DROPPED_ENTRIES = 100000;

// Asked before each entry a folder walk looks at: true ends the walk.
using WalkStop = std::function<bool()>;

struct DroppedVideos {
    QStringList paths;
    // What the drop itself left out (its `repeated`: met twice in the drop;
    // its `walk_cut_at`: set when the walk stopped at its bound).
    SkippedFiles skipped;
};

// The files a drop of `urls` adds, in the order the add dialog would give:
// each dropped item in turn; a dropped video file as itself, a dropped folder
// as the video files found anywhere below it, sorted by path. Dropped files
// of other types, addresses that are not local and paths met a second time
// are left out and counted; so are outputs of this system found in a folder
// when `leave_out_outputs` is set (a file dropped by itself is always taken).
// Other files inside folders are not candidates and are not counted.
// Links to folders are not followed, so a loop of links cannot run forever.
// The folders of one drop are walked through `most_entries` entries at most;
// a walk that reaches the bound stops there, and so does `stop` when it says
// so: the files found so far are returned, the items dropped after are not
// looked at.
DroppedVideos collect_dropped_videos(const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop = {},
                                     int most_entries = MOST_DROPPED_ENTRIES);

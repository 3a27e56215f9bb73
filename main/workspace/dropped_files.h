#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

// The video types the add dialog offers, as lower-case extensions without the dot.
const QStringList& video_extensions();

// True when `path`'s extension (case aside) is one of video_extensions().
bool has_video_extension(const QString& path);

// The files a drop of `urls` adds, in the order the add dialog would give:
// each dropped item in turn; a dropped video file as itself, a dropped folder
// as the video files found anywhere below it, sorted by path. Other files,
// addresses that are not local and paths met a second time are left out.
// Links to folders are not followed, so a loop of links cannot run forever.
// `stop`, when set, ends the walk early (what was found so far is returned).
QStringList collect_dropped_videos(const QList<QUrl>& urls, const std::atomic<bool>* stop = nullptr);

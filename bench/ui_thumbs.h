#pragma once

#include <QString>

// orvane-ui-bench --videos DIR: the tiles' pictures for every video in DIR.
//   (a) all of them added to a process tab at once, thumbnails made by the
//       pool as the app sets it up, until every tile shows its picture or
//       keeps its placeholder: time to the last picture, the interface
//       thread's longest stall, this process's CPU;
//   (b) the same pictures in-process, one file after another, against the
//       `ffmpeg -ss 1 -i F -frames:v 1` run per file: CPU seconds of this
//       process against those of its children, in one run.
// Returns the exit code.
int run_thumbnail_bench(const QString& folder);

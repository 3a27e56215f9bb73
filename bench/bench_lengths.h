#pragma once

#include <QList>
#include <QString>

// One row per clip length: our job against the one ffmpeg command that makes
// the same mirror track (aeval) and against a plain re-encode of the sound
// (picture copied, AAC 192k: the floor), in CPU seconds from one run each.
namespace bench {

void length_rows(const QString& folder, const QList<int>& seconds);

}  // namespace bench

#pragma once

#include <QString>

// A batch of short clips four ways: the job queue one file at a time and
// side by side, and a loop of one ffmpeg run per clip (the aeval baseline)
// one at a time and two at a time. Prints wall and CPU times and the ratios,
// all from one run each.
namespace bench {

void batch_row(const QString& folder, int clips, int seconds);

}  // namespace bench

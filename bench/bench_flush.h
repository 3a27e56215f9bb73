#pragma once

#include <QString>

// What putting each output on the disk before naming it costs: a batch of
// short clips side by side and one long job, each with and without the
// flush, alternated in one run on the disk that holds `folder`.
namespace bench {

void flush_rows(const QString& folder, int clips, int clip_seconds, int long_minutes);

}  // namespace bench

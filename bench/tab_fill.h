#pragma once

#include <QStringList>

#include <functional>

class TabPage;
class ThumbnailPool;

namespace bench {

// The videos directly in `folder` (the add dialog's types), by name, as absolute paths.
QStringList videos_in(const QString& folder);

// Runs the event loop until `page` has a tile for each of `files`, none is
// waiting to be built and `pool` has no picture left to make; `each_turn`
// runs after every turn. Returns how many tiles show a picture.
int wait_until_settled(const TabPage& page, const ThumbnailPool& pool, const QStringList& files,
                       const std::function<void()>& each_turn = {});

// How many of `files` have a tile on `page` showing a picture.
int pictures_shown(const TabPage& page, const QStringList& files);

}  // namespace bench

/*
 * Finds a tile's child widgets by type and object name, so tests can check them without access to
 * the tile's members.
 */
#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>

// A tile's parts by their object names (see VideoCard); null when missing.
namespace tile_parts {

template <class Part>
Part* part(const QWidget* tile, const char* name)
{
    // Searches nested children too. The type must match as well: a child of that name but of
    // another class gives null.
    return tile->findChild<Part*>(QLatin1StringView(name));
}

inline QFrame* thumb_frame(const QWidget* tile) { return part<QFrame>(tile, "thumb_frame"); }
inline QLabel* thumb_lbl(const QWidget* tile) { return part<QLabel>(tile, "thumb_lbl"); }
inline QLabel* name_lbl(const QWidget* tile) { return part<QLabel>(tile, "name_lbl"); }
inline QProgressBar* pbar(const QWidget* tile) { return part<QProgressBar>(tile, "pbar"); }
inline QLabel* plbl(const QWidget* tile) { return part<QLabel>(tile, "plbl"); }
inline QLabel* rlbl(const QWidget* tile) { return part<QLabel>(tile, "rlbl"); }
inline QLabel* xbtn(const QWidget* tile) { return part<QLabel>(tile, "xbtn"); }

}  // namespace tile_parts

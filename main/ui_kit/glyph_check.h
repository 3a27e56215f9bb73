#pragma once

#include <QFont>
#include <QString>

// Whether `text` set in `font` gets a real glyph for every character, from the
// font or from any font the system falls back to, of a size a glyph can have.
// A system without a colour emoji font (an older or stripped Windows, Wine)
// has no glyph for "🎬", or one with broken metrics: such a mark would be
// drawn as nothing, or as an empty box, and still take its room.
bool has_glyphs(const QFont& font, const QString& text);

// `text` without its leading mark ("📱 打开微信…": what comes before the first
// space) and that space when no font can draw the mark; otherwise `text`.
QString without_undrawn_mark(const QFont& font, const QString& text);

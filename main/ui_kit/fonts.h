#pragma once

#include <QFont>
#include <QString>

// "Microsoft YaHei UI" first; on Linux it falls back to Noto Sans CJK SC.
// Marks inside texts ("➕", "↩️") come from a monochrome symbol font before
// any colour emoji font, so they take the text's colour and size.
QFont ui_font(int point_size, bool bold = false);

// A mark ("🎬", "👤") drawn as a monochrome glyph in the label's text colour:
// "Segoe UI Symbol" on Windows, Symbola on Linux; colour emoji only when
// neither is installed.
QFont mark_font(int point_size);

// A full-colour emoji mark that has no colour of its own.
QFont emoji_font(int point_size);

// The families of ui_font, quoted for a style sheet's font-family.
QString ui_font_families_css();

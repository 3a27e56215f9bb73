/*
 * Holds the interface's colours as compile-time "#rrggbb" strings. The same constant can go as
 * text into a style sheet or through qcolor into a palette or a painter, so both show the same
 * shade.
 */
#pragma once

#include <QColor>

// The colour palette: every colour on screen is taken from here by member name.
struct C {
    static constexpr const char* BG0 = "#08090d";
    static constexpr const char* BG1 = "#0f1119";
    static constexpr const char* BG2 = "#151820";
    static constexpr const char* BG3 = "#1c2030";
    static constexpr const char* BG4 = "#242840";
    static constexpr const char* LINE = "#1e2540";
    static constexpr const char* LINE2 = "#2a3050";
    static constexpr const char* TEXT0 = "#eef2ff";
    static constexpr const char* TEXT1 = "#8b96b8";
    static constexpr const char* TEXT2 = "#50607a";
    static constexpr const char* BLUE = "#4d9eff";
    static constexpr const char* BLUE_H = "#6db0ff";
    static constexpr const char* CYAN = "#00d4e8";
    static constexpr const char* GREEN = "#1ecc72";
    static constexpr const char* GREEN_H = "#30de88";
    static constexpr const char* ORANGE = "#f5a623";
    static constexpr const char* RED = "#ff4d6a";
    // Text on green buttons.
    static constexpr const char* WHITE = "#ffffff";
};

// Parses the text at each call: "#4d9eff" gives red 77, green 158 and blue 255. Text that QColor
// cannot read gives an invalid colour, not an error.
inline QColor qcolor(const char* name) { return QColor(QLatin1StringView(name)); }

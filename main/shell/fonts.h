#pragma once

#include <QFont>

// "Microsoft YaHei UI" / "Segoe UI Emoji" first; on Linux they fall back to
// Noto Sans CJK SC and Noto Color Emoji so Chinese and emoji render.
QFont ui_font(int point_size, bool bold = false);
QFont emoji_font(int point_size);

/*
 * Builds fonts from ordered family lists; Qt takes each character from the first family that has
 * it.
 */
#include "fonts.h"

#include <QStringList>

namespace {

QFont make_font(const QStringList& families, int point_size, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont ui_font(int point_size, bool bold)
{
    // Text families precede emoji ones here and follow them in emoji_font, so a character found in
    // both, such as a digit, takes the look asked for.
    static const QStringList families{QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji")};
    return make_font(families, point_size, bold);
}

QFont emoji_font(int point_size)
{
    static const QStringList families{QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return make_font(families, point_size, false);
}

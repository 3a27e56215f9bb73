/*
 * Builds the application's fonts from ordered family lists: Qt looks for each character in the
 * listed families in turn, so the order decides which look a mark gets. The font functions differ
 * in their list and share make_font, and the style sheet string reuses the list of ui_font so that
 * styled widgets match the rest.
 */
#include "ui_kit/fonts.h"

#include <QStringList>

namespace {

const QString yahei = QStringLiteral("Microsoft YaHei UI");
const QString cjk = QStringLiteral("Noto Sans CJK SC");
const QString mono_symbols_win = QStringLiteral("Segoe UI Symbol");
const QString mono_symbols_linux = QStringLiteral("Symbola");
const QString colour_emoji_win = QStringLiteral("Segoe UI Emoji");
const QString colour_emoji_linux = QStringLiteral("Noto Color Emoji");

const QStringList& ui_families()
{
    // Names for Windows and Linux can stand side by side, since a family that is not installed is
    // passed over.
    static const QStringList families{
        yahei, cjk, mono_symbols_win, mono_symbols_linux, colour_emoji_win, colour_emoji_linux};
    return families;
}

QFont make_font(const QStringList& families, int point_size, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont ui_font(int point_size, bool bold) { return make_font(ui_families(), point_size, bold); }

QFont mark_font(int point_size)
{
    static const QStringList families{mono_symbols_win, mono_symbols_linux, colour_emoji_win, colour_emoji_linux, cjk};
    return make_font(families, point_size, false);
}

QFont emoji_font(int point_size)
{
    static const QStringList families{colour_emoji_win, colour_emoji_linux, cjk};
    return make_font(families, point_size, false);
}

QString ui_font_families_css()
{
    QStringList quoted;
    // Names with spaces need the quotes; the result begins 'Microsoft YaHei UI', 'Noto Sans CJK
    // SC'.
    for (const QString& family : ui_families())
        quoted << QLatin1Char('\'') + family + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

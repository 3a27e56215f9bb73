#include "ui_kit/glyph_check.h"

#include <QGlyphRun>
#include <QTextLayout>

bool has_glyphs(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Where no font has a character, the layout keeps glyph 0, the font's
    // "missing" glyph.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return text.isEmpty();
    for (const QGlyphRun& run : runs) {
        for (const quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
        }
    }
    return true;
}

QString without_undrawn_mark(const QFont& font, const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    if (space <= 0 || has_glyphs(font, text.left(space)))
        return text;
    return text.mid(space + 1);
}

#include "ui_kit/glyph_check.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

// No real glyph is wider than this many lines of its font, nor its line
// taller: a font that says otherwise has broken metrics (under Wine a colour
// emoji font reports a "🎬" nearly two million pixels wide, drawn as nothing).
constexpr qreal WIDEST_GLYPH_LINES = 3;
constexpr qreal TALLEST_LINE_LINES = 3;

bool sane_extent(const QTextLine& line, const QFont& font, qsizetype characters)
{
    const qreal height = QFontMetricsF(font).height();
    return line.naturalTextWidth() <= WIDEST_GLYPH_LINES * height * static_cast<qreal>(characters) &&
           line.height() <= TALLEST_LINE_LINES * height;
}

// Whether drawing `layout`'s line leaves any mark: a colour glyph in a format
// the system cannot draw (Wine) has an index and a size, and paints nothing.
bool paints_something(const QTextLayout& layout, const QTextLine& line)
{
    QImage canvas(QSize(qCeil(line.naturalTextWidth()) + 2, qCeil(line.height()) + 2),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(1, 1));
    }
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]) != 0)
                return true;
        }
    }
    return false;
}

}  // namespace

bool has_glyphs(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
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
    return sane_extent(line, font, text.size()) && paints_something(layout, line);
}

QString without_undrawn_mark(const QFont& font, const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    if (space <= 0 || has_glyphs(font, text.left(space)))
        return text;
    return text.mid(space + 1);
}

/*
 * Builds bands, labels and padded rows with their colours and sizes already applied; the parent
 * passed in owns the new widget, as usual in Qt.
 */
#include "screen_parts.h"

#include "widget_colours.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

QFrame* make_band(QWidget* parent, const char* bg, int height)
{
    auto* band = new QFrame(parent);
    fill_background(*band, bg);
    if (height > 0)
        band->setFixedHeight(height);
    return band;
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg, const char* bg)
{
    auto* label = new QLabel(parent);
    // Set before the text, since a label's default format guesses whether its text is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (bg)
        fill_background(*label, bg);
    set_text_colour(*label, fg);
    return label;
}

void add_padded(QBoxLayout& row, QWidget* widget, int before, int after)
{
    row.addSpacing(before);
    row.addWidget(widget);
    row.addSpacing(after);
}

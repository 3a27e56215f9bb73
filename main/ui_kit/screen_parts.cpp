/*
 * Builds filled frames and padded rows for screens; a band belongs to the parent it is given.
 */
#include "ui_kit/screen_parts.h"

#include "ui_kit/widget_colours.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

QFrame* make_band(QWidget* parent, const char* bg, int height)
{
    auto* band = new QFrame(parent);
    fill_background(*band, bg);
    // At 0 or below, the height is left to the layout.
    if (height > 0)
        band->setFixedHeight(height);
    return band;
}

void add_padded(QBoxLayout& row, QWidget* widget, int before, int after)
{
    row.addSpacing(before);
    row.addWidget(widget);
    row.addSpacing(after);
}

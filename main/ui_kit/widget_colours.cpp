/*
 * Recolours a widget by changing one role in a copy of its palette, so its other roles stay as
 * they were.
 */
#include "ui_kit/widget_colours.h"

#include "ui_kit/palette.h"

#include <QPalette>
#include <QWidget>

void set_text_colour(QWidget& widget, const char* colour)
{
    QPalette p = widget.palette();
    p.setColor(QPalette::WindowText, qcolor(colour));
    widget.setPalette(p);
}

void fill_background(QWidget& widget, const char* colour)
{
    // Without this, Qt leaves a plain child widget's Window colour unpainted.
    widget.setAutoFillBackground(true);
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, qcolor(colour));
    widget.setPalette(p);
}

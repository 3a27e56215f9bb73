#include "screen_parts.h"

#include "palette.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

void set_colours(QWidget& widget, const char* bg, const char* fg)
{
    QPalette p = widget.palette();
    if (bg) {
        p.setColor(QPalette::Window, qcolor(bg));
        widget.setAutoFillBackground(true);
    }
    if (fg)
        p.setColor(QPalette::WindowText, qcolor(fg));
    widget.setPalette(p);
}

QFrame* make_band(QWidget* parent, const char* bg, int height)
{
    auto* band = new QFrame(parent);
    set_colours(*band, bg);
    if (height > 0)
        band->setFixedHeight(height);
    return band;
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg, const char* bg)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    set_colours(*label, bg, fg);
    return label;
}

void add_padded(QBoxLayout& row, QWidget* widget, int before, int after)
{
    row.addSpacing(before);
    row.addWidget(widget);
    row.addSpacing(after);
}

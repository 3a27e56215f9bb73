/*
 * Makes labels and tooltips show their text literally: a label by its text format, a tooltip by
 * escaping the text into markup.
 */
#include "ui_kit/plain_label.h"

#include "ui_kit/widget_colours.h"

#include <QLabel>
#include <QTextDocument>

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg, const char* bg)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (bg)
        fill_background(*label, bg);
    set_text_colour(*label, fg);
    return label;
}

void set_plain_tooltip(QWidget& widget, const QString& text)
{
    // An empty text is passed on unconverted, because conversion would wrap it in tags and the
    // tooltip would no longer count as empty.
    widget.setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

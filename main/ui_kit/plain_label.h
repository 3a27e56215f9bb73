#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A plain-text label (texts from outside are never read as markup: the format
// is set before the text) in `font` and `fg`; it paints its own background
// only when `bg` is given.
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg, const char* bg = nullptr);

// Sets `text` as the widget's tooltip shown as plain text: tooltips guess rich
// text, so a file name like "<img src=…>" would otherwise be rendered.
void set_plain_tooltip(QWidget& widget, const QString& text);

#pragma once

#include <QFont>
#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QWidget;

// Small builders for the workspace screen's bars, rows and labels.

// A frame filled with `bg`; a fixed height when `height` > 0.
QFrame* make_band(QWidget* parent, const char* bg, int height = 0);

// A plain-text label (texts from outside are never read as markup) in `font`
// and `fg`; it paints its own background only when `bg` is given.
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg,
                   const char* bg = nullptr);

// Adds `widget` to `row` with `before` and `after` pixels of space around it.
void add_padded(QBoxLayout& row, QWidget* widget, int before, int after);

#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A plain-text label (texts from outside are never read as markup: the format
// is set before the text) in `font` and `fg`; it paints its own background
// only when `bg` is given.
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* fg,
                   const char* bg = nullptr);

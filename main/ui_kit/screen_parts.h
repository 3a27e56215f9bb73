#pragma once

#include "ui_kit/plain_label.h"

#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QWidget;

// Small builders for the workspace screen's bars, rows and labels.

// A frame filled with `bg`; a fixed height when `height` > 0.
QFrame* make_band(QWidget* parent, const char* bg, int height = 0);

// Adds `widget` to `row` with `before` and `after` pixels of space around it.
void add_padded(QBoxLayout& row, QWidget* widget, int before, int after);

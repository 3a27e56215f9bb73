#pragma once

class QWidget;

// Colours of a widget set through its palette, named as in the palette `C`.

// Text colour (WindowText): a label's text, the border of a plain frame.
void set_text_colour(QWidget& widget, const char* colour);

// Background colour (Window), painted by the widget itself.
void fill_background(QWidget& widget, const char* colour);

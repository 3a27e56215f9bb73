#pragma once

class QWidget;

// Events a person's pointer would cause, sent straight to a widget.
namespace test_gui {

// The pointer enters `widget` (at (2, 2)) when `inside`, else leaves it.
void hover(QWidget* widget, bool inside);

}  // namespace test_gui

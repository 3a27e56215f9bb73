#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Events a person's pointer would cause, sent straight to a widget, and
// finding the widgets a person would see.
namespace test_gui {

// The pointer enters `widget` (at (2, 2)) when `inside`, else leaves it.
void hover(QWidget* widget, bool inside);

// The widget of `name` and type T under `root`; null when there is none.
template <class T = QWidget>
T* named(const QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

// Shows `window`, makes it the active window and takes away the focus its
// activation gave, so the next setFocus() is a change of focus; false when
// the window did not become active.
bool activate(QWidget* window);

// Title and text of every message box or other dialog open now, so a
// cleanup() can fail on one nobody expected.
QStringList open_dialogs();

}  // namespace test_gui

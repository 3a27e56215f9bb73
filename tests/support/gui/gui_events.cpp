/*
 * Drives widgets from a test by sending synthetic pointer events, activating windows and reading
 * which dialogs are visible among the application's top-level widgets.
 */
#include "gui_events.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMessageBox>
#include <QTest>

namespace test_gui {

void hover(QWidget* widget, bool inside)
{
    // sendEvent() runs the handlers before it returns, so an event on the stack is enough and its
    // effects can be checked at once.
    if (inside) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}

bool activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return false;
    if (QWidget* holder = QApplication::focusWidget())
        holder->clearFocus();
    return true;
}

QStringList open_dialogs()
{
    QStringList open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !qobject_cast<QDialog*>(widget))
            continue;
        // A message box is a dialog too; a plain dialog titled Save gives "Save: " with nothing
        // after it.
        auto* box = qobject_cast<QMessageBox*>(widget);
        open.append(widget->windowTitle() + QStringLiteral(": ") + (box ? box->text() : QString()));
    }
    return open;
}

}  // namespace test_gui

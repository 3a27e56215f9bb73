#include "gui_events.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

namespace test_gui {

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}

}  // namespace test_gui

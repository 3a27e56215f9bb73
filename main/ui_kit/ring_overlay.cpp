/*
 * Draws a border over a parent widget and keeps it in step by filtering the parent's events.
 * FocusRing uses the same filter to show or hide itself by the reason a focus change carries, then
 * hands the event to the base filter so that resizing still works.
 */
#include "ui_kit/ring_overlay.h"

#include <QFocusEvent>
#include <QPainter>

RingOverlay::RingOverlay(QWidget* parent, int width) : QWidget(parent), width_(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The parent must not be null: its size is read here and its events are watched from now on.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
}

void RingOverlay::set_colour(const QColor& colour)
{
    colour_ = colour;
    update();
}

void RingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width_;
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), colour_);
    // bottom() is the last row inside the rectangle, hence the + 1: with height 38 and width 2
    // this fills rows 36 and 37.
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour_);
    painter.fillRect(QRect(r.left(), r.top(), w, r.height()), colour_);
    painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), colour_);
}

bool RingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

FocusRing::FocusRing(QWidget* parent, int width, const QColor& colour) : RingOverlay(parent, width)
{
    set_colour(colour);
    // An explicit hide also keeps the ring from appearing together with its parent when that is
    // first shown.
    hide();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: setVisible(true); break;
        // These reasons say nothing about how the focus was first gained, so the state saved at
        // the last focus-out decides.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: setVisible(shown_before_); break;
        default: setVisible(false); break;
        }
        // Puts the ring back above children the parent was given after it.
        raise();
    } else if (watched == parent() && event->type() == QEvent::FocusOut) {
        // Must be read before hide(), after which it would be false every time.
        shown_before_ = isVisible();
        hide();
    }
    return RingOverlay::eventFilter(watched, event);
}

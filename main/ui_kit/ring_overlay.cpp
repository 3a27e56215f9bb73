#include "ui_kit/ring_overlay.h"

#include <QFocusEvent>
#include <QPainter>

#include <algorithm>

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
    // Drawn in the window's own pixels. At a fractional scale (125 %) a widget
    // can start half a pixel into a row; a line one logical pixel from its
    // bottom then rounds onto the first row outside the widget and is lost.
    // The edges here are the rows and columns the widget really covers.
    QPainter painter(this);
    const QTransform to_device = painter.deviceTransform();
    const QRectF mapped = to_device.mapRect(QRectF(rect()));
    const int left = qRound(mapped.left());
    const int top = qRound(mapped.top());
    const int right = qRound(mapped.right());
    const int bottom = qRound(mapped.bottom());
    const int w = std::max(1, qRound(width_ * devicePixelRatioF()));
    painter.setTransform(to_device.inverted());
    painter.fillRect(QRect(left, top, right - left, w), colour_);
    painter.fillRect(QRect(left, bottom - w, right - left, w), colour_);
    painter.fillRect(QRect(left, top, w, bottom - top), colour_);
    painter.fillRect(QRect(right - w, top, w, bottom - top), colour_);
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

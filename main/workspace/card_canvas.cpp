/*
 * Scrolls a tab's tile grid in fixed units and floats two overlays above it. Wheel events from the
 * canvas, its page and its scrollbar meet in take_wheel(), which turns them into units for
 * scroll_units(); WheelToCurrentTab feeds the same function with turns caught elsewhere on the
 * screen. The unit and the overlays both depend on the size of the view, so a resize brings them
 * up to date.
 */
#include "workspace/card_canvas.h"

#include "ui_kit/fonts.h"
#include "ui_kit/palette.h"
#include "ui_kit/plain_label.h"
#include "ui_kit/ring_overlay.h"
#include "ui_kit/styles.h"
#include "ui_kit/widget_colours.h"
#include "workspace/tile_grid_layout.h"

#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int DROP_BORDER_WIDTH = 2;

}  // namespace

CardCanvas::CardCanvas(QWidget* parent, QWidget* page) : QScrollArea(parent), page_(page)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fill_background(*this, C::BG1);
    fill_background(*viewport(), C::BG1);
    verticalScrollBar()->setStyleSheet(scrollbar_style_sheet());
    horizontalScrollBar()->setStyleSheet(scrollbar_style_sheet());

    auto* frame = new QWidget;
    fill_background(*frame, C::BG1);
    new TileGridLayout(frame);
    setWidget(frame);
    // The frame spans the visible width, so the grid can tell how many columns
    // fit, and is as tall as its rows; the scroll range follows it.
    setWidgetResizable(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    page_->installEventFilter(this);
    // Left to itself the scrollbar would handle a wheel turn at its own pace; the filter sends it
    // through take_wheel() instead.
    verticalScrollBar()->installEventFilter(this);

    // Over the view, not in it: neither ever moves a tile.
    hint_ = make_label(this, QStringLiteral("拖放视频或文件夹到这里，或点击 + 添加视频"), ui_font(10), C::TEXT2);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    border_ = new RingOverlay(this, DROP_BORDER_WIDTH);
    border_->hide();
    place_overlays();
}

void CardCanvas::show_hint(bool shown) { hint_->setVisible(shown); }

void CardCanvas::show_drop_border(const char* colour)
{
    if (colour)
        border_->set_colour(qcolor(colour));
    // A null colour only hides the ring; the colour set last stays on it.
    border_->setVisible(colour != nullptr);
    border_->raise();
}

void CardCanvas::place_overlays()
{
    // The hint covers the viewport alone, while the border goes round the whole canvas, scrollbar
    // included. The border is raised last, so it lies above the hint.
    hint_->setGeometry(viewport()->geometry());
    hint_->raise();
    border_->setGeometry(rect());
    border_->raise();
}

// A view 605 pixels high gives a unit of 60. The floor of 1 keeps the wheel working in a view less
// than 10 pixels high.
int CardCanvas::unit() const { return std::max(1, viewport()->height() / 10); }

void CardCanvas::scroll_units(int units)
{
    QScrollBar* bar = verticalScrollBar();
    // setValue() clamps to the bar's range, so a turn past either end stops there.
    bar->setValue(bar->value() + units * unit());
}

void CardCanvas::wheelEvent(QWheelEvent* event) { take_wheel(event); }

void CardCanvas::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    verticalScrollBar()->setSingleStep(unit());
    place_overlays();
}

bool CardCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == page_ || watched == verticalScrollBar())) {
        take_wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CardCanvas::take_wheel(QWheelEvent* event)
{
    // 120 per notch, positive away from the user: one notch away scrolls up one unit.
    scroll_units(-(event->angleDelta().y() / 120));
    // Qt offers an unaccepted wheel event to the parent widget next, where a filter could scroll
    // the grid a second time.
    event->accept();
}

WheelToCurrentTab::WheelToCurrentTab(QWidget* screen, QTabWidget* notebook) : QObject(screen), notebook_(notebook)
{
    screen->installEventFilter(this);
    notebook->tabBar()->installEventFilter(this);
}

bool WheelToCurrentTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    QWidget* page = notebook_->currentWidget();
    if (auto* canvas = page ? page->findChild<CardCanvas*>() : nullptr)
        canvas->take_wheel(static_cast<QWheelEvent*>(event));
    // The turn is swallowed even when the page has no canvas; otherwise the tab bar would switch
    // tabs on it.
    return true;
}

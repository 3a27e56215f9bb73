#pragma once

#include "ui_kit/ring_overlay.h"

#include <QScrollArea>

class QLabel;
class QTabWidget;

// The scrolling canvas of a tab's card grid: the grid frame sits at its
// top-left corner, as wide as the view and as tall as its rows, with a
// vertical scrollbar beside it. A wheel turn anywhere over the tab page it is given (and over the
// canvas and its scrollbar) scrolls it by -(delta / 120) units, truncated
// toward zero; a unit is a tenth of the visible height. Only the page on
// show gets wheel events, so the hidden tab's grid never moves.
class CardCanvas : public QScrollArea {
    Q_OBJECT
public:
    CardCanvas(QWidget* parent, QWidget* page);

    // The frame that holds the tiles (its layout is a TileGridLayout).
    QWidget* grid() const { return widget(); }
    // One unit of scrolling, in pixels.
    int unit() const;
    void scroll_units(int units);
    // -(delta / 120) units, truncated toward zero.
    void take_wheel(QWheelEvent* event);
    // The muted hint in the middle of an empty grid.
    void show_hint(bool shown);
    QLabel* hint() const { return hint_; }
    // A border in `colour` round the grid while files are dragged over it;
    // null takes it away.
    void show_drop_border(const char* colour);
    QWidget* drop_border() const { return border_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_overlays();

    QWidget* page_;
    QLabel* hint_ = nullptr;
    RingOverlay* border_ = nullptr;
};

// Sends wheel turns over the rest of the screen (the bars, the tab headers)
// to the grid of the tab on show, so the wheel always scrolls that grid and
// never switches tabs.
class WheelToCurrentTab : public QObject {
    Q_OBJECT
public:
    // Watches `screen` (where unhandled wheel events end up) and the notebook's tab bar.
    WheelToCurrentTab(QWidget* screen, QTabWidget* notebook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* notebook_;
};

#pragma once

#include <QScrollArea>

// The scrolling canvas of a tab's card grid: the grid frame sits at its
// top-left corner, sized to what it holds, with a vertical scrollbar beside
// it. A wheel turn anywhere over the tab page it is given (and over the
// canvas and its scrollbar) scrolls it by -(delta / 120) units, truncated
// toward zero; a unit is a tenth of the visible height. Only the page on
// show gets wheel events, so the hidden tab's grid never moves.
class CardCanvas : public QScrollArea {
    Q_OBJECT
public:
    CardCanvas(QWidget* parent, QWidget* page);

    // The frame that holds the tiles (its layout is a QGridLayout).
    QWidget* grid() const { return widget(); }
    // One unit of scrolling, in pixels.
    int unit() const;
    void scroll_units(int units);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take_wheel(QWheelEvent* event);
    QWidget* page_;
};

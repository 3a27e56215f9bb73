#pragma once

#include <QColor>
#include <QWidget>

// A border drawn over the whole of its parent, above the parent's children:
// a focus mark, a drop target's outline. Clicks and wheel turns go through
// it; it follows the parent's size.
class RingOverlay : public QWidget {
    Q_OBJECT
public:
    RingOverlay(QWidget* parent, int width);

    void set_colour(const QColor& colour);
    QColor colour() const { return colour_; }
    int width_px() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int width_;
    QColor colour_;
};

// The mark of a widget focused by the keyboard: a ring over its parent while
// the parent holds a focus it got by Tab, Shift+Tab or a shortcut, none when
// it got it by a click. Back from another window, as it was when it left.
class FocusRing : public RingOverlay {
    Q_OBJECT
public:
    FocusRing(QWidget* parent, int width, const QColor& colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_before_ = false;
};

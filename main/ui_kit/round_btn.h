#pragma once

#include "ui_kit/palette.h"

#include <QFont>
#include <QFrame>
#include <QVariantMap>

#include <functional>
#include <optional>

class QLabel;
class FocusRing;

// Named options of RoundBtn::cfg. Anything in `frame` is set on the frame as
// Qt properties (e.g. {"toolTip", "..."}).
struct RoundBtnCfg {
    std::optional<QString> state;  // "disabled" disables, any other value enables
    std::optional<QString> text;
    QVariantMap frame;
};

// The flat button used everywhere: a fixed-size frame holding one label.
// Runs its command and emits pressed() on the press of the left button, not
// on release, and on Space or Enter while it has the focus. Disabled, it
// shows BG3 with TEXT2 and the plain pointer, whatever the hover, and
// ignores both. It takes the focus by Tab and by click; focused by the
// keyboard it shows a ring in a palette colour that stands out on it.
class RoundBtn : public QFrame {
    Q_OBJECT
public:
    RoundBtn(QWidget* parent, const QString& text = {}, std::function<void()> cmd = {}, int w = 120, int h = 38,
             const char* c1 = C::BLUE, const char* c2 = C::BLUE_H, const char* fg = C::TEXT0,
             std::optional<QFont> font = std::nullopt);

    // The string-keyed form of the setters below, plus frame properties.
    void cfg(const RoundBtnCfg& options);

    void set_disabled(bool disabled);
    void set_text(const QString& text);

    bool disabled() const { return _dis; }
    QString text() const;
    QColor colour() const { return _c1; }        // the background at rest
    QColor hover_colour() const { return _c2; }  // ... under the pointer
    // The text colour shown now: its own while enabled, TEXT2 while disabled.
    QColor text_colour() const;
    // The background the button shows now (for tests and screenshots).
    QColor background() const;
    // The focus ring is on show (the button was focused by the keyboard).
    bool focus_ring_shown() const;
    QColor focus_ring_colour() const;
    // What a press does: the command and pressed(), unless disabled.
    void click();

signals:
    // A press of the left button on the enabled button.
    void pressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paint_background(const QColor& colour);

    std::function<void()> _cmd;
    QColor _c1;
    QColor _c2;
    const char* _fg;  // text colour while enabled; a disabled button shows TEXT2
    bool _dis = false;
    QFont _font;
    QLabel* _lbl = nullptr;
    FocusRing* _ring = nullptr;
};

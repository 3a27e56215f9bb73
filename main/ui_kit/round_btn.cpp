#include "ui_kit/round_btn.h"

#include "ui_kit/fonts.h"
#include "ui_kit/ring_overlay.h"
#include "ui_kit/round_btn_access.h"
#include "ui_kit/widget_colours.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace {

constexpr int FOCUS_RING_WIDTH = 2;

// BLUE, or TEXT0 on a button too close to BLUE in lightness for BLUE to show.
QColor ring_colour_on(const QColor& background)
{
    const QColor blue = qcolor(C::BLUE);
    return std::abs(blue.lightnessF() - background.lightnessF()) < 0.2 ? qcolor(C::TEXT0) : blue;
}

}  // namespace

RoundBtn::RoundBtn(QWidget* parent, const QString& text, std::function<void()> cmd, int w, int h, const char* c1,
                   const char* c2, const char* fg, std::optional<QFont> font)
    : QFrame(parent), _cmd(std::move(cmd)), _c1(qcolor(c1)), _c2(qcolor(c2)), _fg(fg), _font(font.value_or(ui_font(10)))
{
    setFixedSize(w, h);  // the text never resizes the frame
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);

    _lbl = new QLabel(this);
    _lbl->setTextFormat(Qt::PlainText);
    _lbl->setText(text);
    _lbl->setAlignment(Qt::AlignCenter);
    _lbl->setFont(_font);
    _lbl->setAutoFillBackground(true);
    _lbl->setCursor(Qt::PointingHandCursor);
    // Presses and hovering over the label count as the button's own.
    _lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    set_text_colour(*_lbl, fg);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_lbl);

    paint_background(_c1);

    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    install_round_btn_access();
    _ring = new FocusRing(this, FOCUS_RING_WIDTH, ring_colour_on(_c1));
}

void RoundBtn::cfg(const RoundBtnCfg& options)
{
    // Each step is guarded on its own: a failing one never stops the next.
    if (options.state) {
        try {
            set_disabled(*options.state == QLatin1StringView("disabled"));
        } catch (...) {
        }
    }
    if (options.text) {
        try {
            set_text(*options.text);
        } catch (...) {
        }
    }
    try {
        for (auto it = options.frame.cbegin(); it != options.frame.cend(); ++it)
            setProperty(it.key().toUtf8().constData(), it.value());
    } catch (...) {
    }
}

void RoundBtn::set_disabled(bool disabled)
{
    _dis = disabled;
    paint_background(_dis ? qcolor(C::BG3) : _c1);
    set_text_colour(*_lbl, _dis ? C::TEXT2 : _fg);
    const Qt::CursorShape pointer = _dis ? Qt::ArrowCursor : Qt::PointingHandCursor;
    setCursor(pointer);
    _lbl->setCursor(pointer);
}

void RoundBtn::set_text(const QString& text)
{
    _lbl->setText(text);
    setAccessibleName(text);
}

QString RoundBtn::text() const { return _lbl->text(); }

QColor RoundBtn::text_colour() const { return _lbl->palette().color(QPalette::WindowText); }

QColor RoundBtn::background() const { return palette().color(QPalette::Window); }

void RoundBtn::enterEvent(QEnterEvent* event)
{
    if (!_dis)
        paint_background(_c2);
    QFrame::enterEvent(event);
}

void RoundBtn::leaveEvent(QEvent* event)
{
    if (!_dis)
        paint_background(_c1);
    QFrame::leaveEvent(event);
}

bool RoundBtn::focus_ring_shown() const { return _ring->isVisible(); }

QColor RoundBtn::focus_ring_colour() const { return _ring->colour(); }

void RoundBtn::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        click();
}

void RoundBtn::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool press_key = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!press_key || (event->modifiers() & ~Qt::KeypadModifier)) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())  // a held key presses once
        click();
}

void RoundBtn::click()
{
    if (_dis)
        return;
    // The command or a receiver may end this button's screen: hold a copy of
    // the command and touch nothing of the button once it is gone.
    const auto command = _cmd;
    const QPointer<RoundBtn> alive(this);
    emit pressed();
    if (!command || !alive)
        return;
    try {
        command();
    } catch (...) {
        // A failing command abandons itself only; the window goes on.
    }
}

void RoundBtn::paint_background(const QColor& colour)
{
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(_lbl)}) {
        QPalette p = widget->palette();
        p.setColor(QPalette::Window, colour);
        widget->setPalette(p);
    }
}

#include "signin/login_screen.h"

#include "signin/login_widgets.h"
#include "ui_kit/fonts.h"
#include "ui_kit/glyph_check.h"
#include "ui_kit/palette.h"
#include "ui_kit/plain_label.h"
#include "ui_kit/round_btn.h"
#include "ui_kit/widget_colours.h"

#include <config.h>

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A frame filled with `colour` inside a 1-pixel `border`; its layout goes inside the border.
QFrame* bordered(QWidget* parent, const char* colour, const char* border)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    fill_background(*frame, colour);
    set_text_colour(*frame, border);  // a plain box is drawn in the foreground colour
    return frame;
}

QFrame* line(QWidget* parent)
{
    auto* separator = new QFrame(parent);
    separator->setFixedHeight(1);
    fill_background(*separator, C::LINE);
    return separator;
}

const char* status_colour(SignInStatus kind)
{
    switch (kind) {
    case SignInStatus::working: return C::TEXT1;
    case SignInStatus::prompt: return C::TEXT0;
    case SignInStatus::warning: return C::ORANGE;
    case SignInStatus::failure: return C::RED;
    case SignInStatus::signed_in: return C::GREEN;
    }
    return C::TEXT1;
}

QLabel* text_label(QWidget* parent, const QString& text, const QFont& font, const char* colour)
{
    QLabel* label = make_label(parent, text, font, colour);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent)
{
    fill_background(*this, C::BG1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QFrame* card = bordered(this, C::BG2, C::LINE2);
    // At least its own size, and as large as its content needs: with other
    // fonts than ours (larger, or lacking a glyph) the content may be taller,
    // and a card held at a fixed size would then draw it over itself.
    card->setMinimumSize(LOGIN_CARD_W, LOGIN_CARD_H);
    outer->addWidget(card, 0, Qt::AlignCenter);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(0, 0, 0, 0);
    card_layout->setSpacing(0);

    auto* strip = new QWidget(card);
    strip->setFixedHeight(3);
    fill_background(*strip, C::BLUE);
    card_layout->addWidget(strip);

    auto* content = new QWidget(card);
    fill_background(*content, C::BG2);
    card_layout->addWidget(content, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(LOGIN_PAD_X, LOGIN_PAD_Y, LOGIN_PAD_X, LOGIN_PAD_Y);
    column->setSpacing(0);
    const auto centred = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
    const auto separator = [column, content](int above, int below) {
        column->addSpacing(above);
        column->addWidget(line(content));
        column->addSpacing(below);
    };

    // A mark no installed font can draw would be an empty line the height of a
    // 40-point font: it is left out, with its gap.
    const QString mark = QStringLiteral("🎬");
    if (has_glyphs(emoji_font(40), mark)) {
        centred(text_label(content, mark, emoji_font(40), C::TEXT0));
        column->addSpacing(8);
    }
    centred(text_label(content, config::APP_NAME, ui_font(15, true), C::TEXT0));
    column->addSpacing(2);
    centred(text_label(content, QStringLiteral("微信扫码  · 安全登录"), ui_font(10), C::TEXT2));
    separator(18, 18);

    QFrame* qr_frame = bordered(content, C::BG3, C::LINE2);
    qr_frame->setObjectName(QStringLiteral("login_qr_frame"));
    auto* qr_layout = new QVBoxLayout(qr_frame);
    qr_layout->setContentsMargins(0, 0, 0, 0);
    qr_layout->setSizeConstraint(QLayout::SetFixedSize);  // as large as the label and its padding
    qr_lbl_ = text_label(qr_frame, {}, ui_font(10), C::TEXT2);
    qr_lbl_->setObjectName(QStringLiteral("login_qr_lbl"));
    qr_lbl_->setMargin(LOGIN_QR_PADDING);
    qr_lbl_->setWordWrap(true);
    show_qr_text(*qr_lbl_, QStringLiteral("正在获取二维码…"), ui_font(10), C::TEXT2);
    qr_layout->addWidget(qr_lbl_);
    centred(qr_frame);
    qr_frame_ = qr_frame;

    column->addSpacing(10);
    status_ = text_label(content, {}, ui_font(10), C::TEXT1);
    status_->setObjectName(QStringLiteral("login_status"));
    // Service messages can be long: lines are broken and cut to fit the card.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing());
    column->addWidget(status_);
    column->addSpacing(10);

    refresh_ = new RoundBtn(content, QStringLiteral("刷新二维码"), {}, 130, 34, C::BG3, C::BG4, C::TEXT1);
    connect(refresh_, &RoundBtn::pressed, this, &LoginScreen::refresh_requested);
    refresh_->setObjectName(QStringLiteral("login_refresh_btn"));
    centred(refresh_);

    separator(18, 10);
    centred(text_label(content, QStringLiteral("客服微信：") + config::WECHAT_ID, ui_font(9), C::TEXT2));
    column->addStretch(1);
}

void LoginScreen::show_status(const QString& message, SignInStatus kind)
{
    // Where no font has the message's mark (Wine, a system without colour
    // emoji) it would be an empty box before the words.
    const QString text = without_undrawn_mark(status_->font(), message);
    const QString shown = fit_lines(text, status_->font(), LOGIN_CONTENT_W, LOGIN_STATUS_LINES);
    status_->setText(shown);
    // A message cut to the one line is whole in the line's tooltip.
    set_plain_tooltip(*status_, shown == text ? QString() : text);
    set_text_colour(*status_, status_colour(kind));
}

void LoginScreen::show_qr_loading() { show_qr_text(*qr_lbl_, QStringLiteral("加载中…"), ui_font(10), C::TEXT2); }

void LoginScreen::show_qr_image(const QImage& image) { ::show_qr_image(*qr_lbl_, image); }

void LoginScreen::show_qr_unavailable()
{
    show_qr_text(*qr_lbl_, QStringLiteral("二维码组件不可用\n请安装二维码组件后显示二维码"), ui_font(9), C::TEXT1);
}

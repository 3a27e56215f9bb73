#pragma once

#include <QFont>
#include <QString>

class QImage;
class QLabel;
class QWidget;

// Pieces of the sign-in screen shared by its building and its flow.

inline constexpr int LOGIN_QR_PX = 180;      // side of the QR image
inline constexpr int LOGIN_QR_PADDING = 16;  // around the QR box's text or image
inline constexpr int LOGIN_QR_COLUMNS = 28;  // text size of the QR box, in characters
inline constexpr int LOGIN_QR_LINES = 10;    // ... and in lines

inline constexpr int LOGIN_CARD_W = 420;
inline constexpr int LOGIN_CARD_H = 560;
inline constexpr int LOGIN_PAD_X = 36;  // the card's content area, left and right
inline constexpr int LOGIN_PAD_Y = 30;  // ... above and below
// Width of the content area: inside the 1-px border and the padding.
inline constexpr int LOGIN_CONTENT_W = LOGIN_CARD_W - 2 - 2 * LOGIN_PAD_X;

// The QR box shows a text: no image, the text in `font` and `colour`, sized
// 28 characters (advances of "0") by 10 lines of that font, plus the padding.
void show_qr_text(QLabel& label, const QString& text, const QFont& font, const char* colour);

// The QR box shows the image alone at 180 x 180, plus the padding.
void show_qr_image(QLabel& label, const QImage& image);

// The status line holds one line (the card has room for no more); a longer text is cut with "…"
// so the fixed-size card never overflows.
inline constexpr int LOGIN_STATUS_LINES = 1;

// `text` broken into lines of at most `width` pixels in `font`, at most
// `max_lines` of them, the last one ending in "…" when the text goes on.
QString fit_lines(const QString& text, const QFont& font, int width, int max_lines);

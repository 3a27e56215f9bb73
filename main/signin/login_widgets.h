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

// The QR box shows a text: no image, the text in `font` and `colour`, sized
// 28 characters (advances of "0") by 10 lines of that font, plus the padding.
void show_qr_text(QLabel& label, const QString& text, const QFont& font, const char* colour);

// The QR box shows the image alone at 180 x 180, plus the padding.
void show_qr_image(QLabel& label, const QImage& image);

#include "signin/login_widgets.h"

#include "ui_kit/widget_colours.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTextLayout>

void show_qr_text(QLabel& label, const QString& text, const QFont& font, const char* colour)
{
    const QFontMetrics metrics(font);
    label.clear();  // drops the image
    label.setFont(font);
    set_text_colour(label, colour);
    label.setText(text);
    // A "character" of width is the advance of the digit 0, as in CSS's ch unit; the
    // font's average width would be a full ideograph with a CJK font and overflow the card.
    label.setFixedSize(LOGIN_QR_COLUMNS * metrics.horizontalAdvance(u'0') + 2 * LOGIN_QR_PADDING,
                       LOGIN_QR_LINES * metrics.lineSpacing() + 2 * LOGIN_QR_PADDING);
}

void show_qr_image(QLabel& label, const QImage& image)
{
    label.clear();
    label.setPixmap(QPixmap::fromImage(image));
    label.setFixedSize(LOGIN_QR_PX + 2 * LOGIN_QR_PADDING, LOGIN_QR_PX + 2 * LOGIN_QR_PADDING);
}

QString fit_lines(const QString& text, const QFont& font, int width, int max_lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == max_lines) {
            // The last line takes the rest of the text, cut to fit.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

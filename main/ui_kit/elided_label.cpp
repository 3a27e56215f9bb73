/*
 * Keeps the whole text apart from the shown one and cuts it afresh on every new text and resize.
 */
#include "ui_kit/elided_label.h"

#include "ui_kit/plain_label.h"

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The row decides the width; the text never widens it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void ElidedLabel::set_whole_text(const QString& text)
{
    whole_ = text;
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit()
{
    // Cut from whole_, not from text(), so a widened label regains its lost characters.
    const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, contentsRect().width());
    setText(shown);
    set_plain_tooltip(*this, shown == whole_ ? QString() : whole_);
}

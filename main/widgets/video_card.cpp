#include "widgets/video_card.h"

#include "runtime/outside_text.h"
#include "ui_kit/fonts.h"
#include "ui_kit/palette.h"
#include "ui_kit/plain_label.h"
#include "ui_kit/ring_overlay.h"
#include "ui_kit/styles.h"
#include "ui_kit/widget_colours.h"
#include "widgets/thumbnail_pool.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qsizetype NAME_LONGEST = 24;  // code points shown whole
constexpr qsizetype NAME_KEEP = 21;     // code points kept before "..."
// The remove mark's top-right corner, from the top-right corner inside the border.
constexpr int XBTN_RIGHT = 6;
constexpr int XBTN_TOP = 4;
// Longest file name or reason kept (in characters) before fitting to the width.
constexpr qsizetype FILENAME_MAX_SHOWN = 260;
// Between the status and a failure's reason on their shared line.
constexpr int REASON_GAP = 6;
constexpr int BORDER_WIDTH = 1;
constexpr int FOCUS_RING_WIDTH = 2;
const QString WAITING_TEXT = QStringLiteral("等待中");
const QString DONE_TEXT = QStringLiteral("✓ 完成");
const QString FAILED_TEXT = QStringLiteral("✗ 失败");

// Where the last folder separator of `path` is; -1 when it has none.
qsizetype last_separator(const QString& path) { return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')); }

QString last_component(const QString& path) { return path.mid(last_separator(path) + 1); }

// The name line's tooltip: the whole name, and under it the folder it is in.
QString name_tooltip(const QString& path, const QString& clean_name)
{
    const qsizetype cut = last_separator(path);
    if (cut < 0)
        return clean_name;
    const QString folder = cut == 0 ? path.left(1) : path.left(cut);
    return clean_name + u'\n' + clean_outside_text(QDir::toNativeSeparators(folder), FILENAME_MAX_SHOWN);
}

}  // namespace

VideoCard::VideoCard(QWidget* parent, const QString& path, ThumbnailPool* thumbnails)
    : QFrame(parent), filepath(path), filename(last_component(path))
{
    // The border is an overlay (made in _build) that draws on whole device
    // pixels; the frame only keeps its room.
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(1, 1, 1, 1);
    fill_background(*this, C::BG2);
    _build();
    _load_thumb(thumbnails);
}

QString VideoCard::short_name(const QString& name)
{
    // Count code points: a surrogate pair is one character and is never split.
    qsizetype points = 0;
    qsizetype cut = name.size();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isLowSurrogate() && name[i - 1].isHighSurrogate())
            continue;
        if (points == NAME_KEEP)
            cut = i;
        ++points;
    }
    if (points <= NAME_LONGEST)
        return name;
    return name.left(cut) + QStringLiteral("...");
}

void VideoCard::set_fitted_text(QLabel& label, const QString& text, int width)
{
    const QString shown = label.fontMetrics().elidedText(text, Qt::ElideRight, width);
    label.setText(shown);
    set_plain_tooltip(label, shown == text ? QString() : text);
}

void VideoCard::_build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    thumb_frame = new QFrame(this);
    thumb_frame->setFixedSize(THUMB_W, THUMB_H);
    fill_background(*thumb_frame, C::BG3);
    auto* thumb_fill = new QVBoxLayout(thumb_frame);
    thumb_fill->setContentsMargins(0, 0, 0, 0);
    thumb_lbl = make_label(thumb_frame, QStringLiteral("🎬"), mark_font(28), C::TEXT2, C::BG3);
    thumb_lbl->setAlignment(Qt::AlignCenter);
    thumb_fill->addWidget(thumb_lbl);
    auto* thumb_row = new QHBoxLayout;
    thumb_row->setContentsMargins(1, 1, 1, 0);
    thumb_row->addWidget(thumb_frame, 0, Qt::AlignHCenter);
    column->addLayout(thumb_row);

    // A file name is outside text: one line, no controls, bounded.
    const QString clean_name = clean_outside_text(filename, FILENAME_MAX_SHOWN);
    name_lbl = make_label(this, {}, ui_font(8), C::TEXT1, C::BG2);
    name_lbl->setMaximumWidth(THUMB_W);
    set_fitted_text(*name_lbl, short_name(clean_name), THUMB_W);
    set_plain_tooltip(*name_lbl, name_tooltip(filepath, clean_name));
    column->addSpacing(4);
    column->addWidget(name_lbl, 0, Qt::AlignHCenter);
    column->addSpacing(2);

    auto* progress_row = new QFrame(this);
    fill_background(*progress_row, C::BG2);
    auto* progress_fill = new QHBoxLayout(progress_row);
    progress_fill->setContentsMargins(0, 0, 0, 0);
    pbar = new QProgressBar(progress_row);
    pbar->setOrientation(Qt::Horizontal);
    pbar->setRange(0, 100);
    pbar->setValue(0);
    pbar->setTextVisible(false);
    pbar->setMinimumWidth(THUMB_W - 16);
    apply_blue_progress_style(*pbar);
    progress_fill->addWidget(pbar);
    auto* progress_margin = new QHBoxLayout;
    progress_margin->setContentsMargins(8, 0, 8, 0);
    progress_margin->addWidget(progress_row);
    column->addLayout(progress_margin);

    // The status and, after a failure, the reason's first words beside it:
    // one line whatever the tile shows, so a failure never changes its height.
    plbl = make_label(this, WAITING_TEXT, ui_font(8), C::TEXT2, C::BG2);
    plbl->setMaximumWidth(THUMB_W);
    rlbl = make_label(this, {}, ui_font(8), C::TEXT2, C::BG2);
    rlbl->hide();
    // The line's height is a waiting tile's: a mark drawn from a taller
    // fallback font ("✗") would push the name above it up a pixel.
    const int status_height = plbl->sizeHint().height();
    plbl->setFixedHeight(status_height);
    rlbl->setFixedHeight(status_height);
    auto* status_row = new QHBoxLayout;
    status_row->setContentsMargins(0, 0, 0, 0);
    status_row->setSpacing(REASON_GAP);
    status_row->addStretch(1);
    status_row->addWidget(plbl);
    status_row->addWidget(rlbl);
    status_row->addStretch(1);
    column->addSpacing(2);
    column->addLayout(status_row);
    column->addSpacing(6);

    // Over the tile, not in the column; created last so it stays above the thumbnail.
    xbtn = make_label(this, QStringLiteral("✕"), ui_font(10), C::TEXT2, C::BG2);
    xbtn->setCursor(Qt::PointingHandCursor);
    xbtn->adjustSize();
    xbtn->installEventFilter(this);
    // A mark alone says nothing to a screen reader.
    xbtn->setAccessibleName(QStringLiteral("移除 ") + clean_name);
    setAccessibleName(clean_name);
    setFocusPolicy(Qt::ClickFocus);

    // The size of a waiting tile, kept whatever the tile shows later, so rows
    // of tiles never change height.
    setFixedSize(TILE_W, sizeHint().height());
    _place_xbtn();
    (new RingOverlay(this, BORDER_WIDTH))->set_colour(qcolor(C::LINE2));
    ring_ = new FocusRing(this, FOCUS_RING_WIDTH, qcolor(C::BLUE));

    thumb_frame->setObjectName(QStringLiteral("thumb_frame"));
    thumb_lbl->setObjectName(QStringLiteral("thumb_lbl"));
    name_lbl->setObjectName(QStringLiteral("name_lbl"));
    pbar->setObjectName(QStringLiteral("pbar"));
    plbl->setObjectName(QStringLiteral("plbl"));
    rlbl->setObjectName(QStringLiteral("rlbl"));
    xbtn->setObjectName(QStringLiteral("xbtn"));
}

void VideoCard::use_green_progress() { apply_green_progress_style(*pbar); }

void VideoCard::set_removable(bool removable) { xbtn->setVisible(removable); }

bool VideoCard::focus_ring_shown() const { return ring_->isVisible(); }

void VideoCard::keyPressEvent(QKeyEvent* event)
{
    const bool remove_key = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (remove_key && event->modifiers() == Qt::NoModifier && !xbtn->isHidden()) {
        event->accept();
        emit remove_requested(filepath);
        return;
    }
    QFrame::keyPressEvent(event);
}

void VideoCard::_place_xbtn()
{
    const QRect inside = contentsRect();
    xbtn->move(inside.right() + 1 - XBTN_RIGHT - xbtn->width(), inside.top() + XBTN_TOP);
    xbtn->raise();
}

void VideoCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    _place_xbtn();
}

void VideoCard::_load_thumb(ThumbnailPool* thumbnails)
{
    if (!thumbnails)
        return;
    // Delivered only while this tile lives; a tile gone first stops its grab.
    thumbnails->request(filepath, this, [this](const QImage& image) { show_thumbnail(image); });
}

void VideoCard::show_thumbnail(const QImage& image)
{
    _thumb = QPixmap::fromImage(image);
    thumb_lbl->setText({});
    thumb_lbl->setPixmap(_thumb);
    xbtn->raise();
}

void VideoCard::update_progress(double val, const QString& text)
{
    QString shown = text;
    const char* colour = C::TEXT2;
    if (!text.isEmpty()) {
        if (val >= 100)
            colour = C::GREEN;
        else if (val == 0 && text.contains(QStringLiteral("失败")))
            colour = C::RED;
    } else if (val >= 100) {
        shown = DONE_TEXT;
        colour = C::GREEN;
    } else {
        shown = QString::number(static_cast<int>(val)) + u'%';
    }
    _show_status(val, shown, colour);
}

void VideoCard::show_state(const FileState& state)
{
    switch (state.outcome) {
    case FileState::Outcome::waiting:
    case FileState::Outcome::stopped: reset_waiting(); break;
    case FileState::Outcome::running:
        // The engine's last step ("处理完成！") is at 100, in green as a done file.
        _show_status(state.percent, state.step, state.percent >= 100 ? C::GREEN : C::TEXT2);
        break;
    case FileState::Outcome::done: _show_status(100, DONE_TEXT, C::GREEN); break;
    case FileState::Outcome::failed:
        _show_status(0, FAILED_TEXT, C::RED);
        show_reason(state.reason);
        break;
    }
}

void VideoCard::_show_status(double val, const QString& shown, const char* colour)
{
    pbar->setValue(std::clamp(static_cast<int>(val), pbar->minimum(), pbar->maximum()));
    set_fitted_text(*plbl, shown, THUMB_W);
    set_text_colour(*plbl, colour);
    if (colour == C::RED && !reason_.isEmpty()) {
        _set_reason(reason_);  // fitted again beside the new status
        set_plain_tooltip(*plbl, reason_);
    } else
        _set_reason({});
}

void VideoCard::show_reason(const QString& reason)
{
    _set_reason(clean_outside_text(reason, FILENAME_MAX_SHOWN));
    // The status and the whole tile show the whole reason too: the pointer
    // finds it anywhere on the tile but the name.
    set_plain_tooltip(*plbl, reason_);
}

void VideoCard::_set_reason(const QString& clean)
{
    reason_ = clean;
    // What the status leaves of the line.
    const int room = THUMB_W - plbl->fontMetrics().horizontalAdvance(plbl->text()) - REASON_GAP;
    set_fitted_text(*rlbl, clean, std::max(room, 0));
    rlbl->setVisible(!clean.isEmpty());
    set_plain_tooltip(*this, clean);
}

void VideoCard::reset_waiting()
{
    _set_reason({});
    pbar->setValue(0);
    set_fitted_text(*plbl, WAITING_TEXT, THUMB_W);
    set_text_colour(*plbl, C::TEXT2);
}

bool VideoCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != xbtn)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: set_text_colour(*xbtn, C::RED); break;
    case QEvent::Leave: set_text_colour(*xbtn, C::TEXT2); break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit remove_requested(filepath);
            return true;
        }
        break;
    default: break;
    }
    return QFrame::eventFilter(watched, event);
}

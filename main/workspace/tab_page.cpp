/*
 * Shows one tab's list as tiles and turns presses and drops into signals, while the list itself
 * stays with the TabSession. After follow(), session signals drive the show_ slots, which bring
 * the widgets in line with what they are told. show_files() compares the new list with the tiles
 * present, discards the unlisted ones and queues the new ones at the builder, whose slices come
 * back through make_card() and _relayout(). The list, the tile map and the layout may therefore
 * differ for a while, and arrange() passes over paths without a tile. Keyboard movement goes by
 * places in the layout, not in the list.
 */
#include "workspace/tab_page.h"

#include "runtime/free_memory.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/fonts.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"
#include "ui_kit/screen_parts.h"
#include "ui_kit/widget_colours.h"
#include "widgets/video_card.h"
#include "workspace/batch_count.h"
#include "workspace/card_canvas.h"
#include "workspace/chunked_builder.h"
#include "workspace/tab_session.h"
#include "workspace/tile_grid_layout.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QTimer>

namespace {

constexpr qsizetype FOLDER_WHOLE = 23;   // longest path shown whole
// Smaller than the limit above: a path of 24 characters loses its first 4 and shows as "…" plus
// 20, which is 21 in all.
constexpr qsizetype FOLDER_TAIL = 20;    // characters kept after "…"
constexpr int NOTE_MS = 6000;            // how long a note stays
constexpr int GIVE_BACK_DELAY_MS = 300;  // after a clear, before the free heap goes back
const QString OTHER_TAB_BUSY = QStringLiteral("另一个标签页正在处理，完成后才能开始");

}  // namespace

QString elide_folder(const QString& path)
{
    // Cutting by code points keeps a character outside the 16-bit range whole; a cut in the
    // QString itself could split its surrogate pair.
    const QList<uint> points = path.toUcs4();
    if (points.size() <= FOLDER_WHOLE)
        return path;
    const QList<uint> tail = points.mid(points.size() - FOLDER_TAIL);
    return QStringLiteral("…") + QString::fromUcs4(reinterpret_cast<const char32_t*>(tail.constData()), tail.size());
}

TabPage::TabPage(Tab which, ThumbnailPool* thumbnails, QWidget* parent)
    : QWidget(parent), which_(which), thumbnails_(thumbnails)
{
    setObjectName(tab_look(which).name + QStringLiteral("_page"));
    fill_background(*this, C::BG1);
    setAcceptDrops(true);
    // The builder's callback needs grid_, which build_controls() sets below. That order works
    // because nothing is queued before show_files(). A tile made here is in the map but not yet in
    // the layout; the relayout after its slice places it.
    builder_ = new ChunkedBuilder(this, [this](const QString& path) { cards_.insert(path, make_card(path)); });
    connect(builder_, &ChunkedBuilder::slice_built, this, [this] { _relayout(); });
    build_controls();
}

// Connects first, then shows the present state through the same slots the signals use. Meant for
// one call per page, as connections to an earlier session are not undone here. The lock is not
// read from the state: it arrives with the session's controls_locked signal.
void TabPage::follow(const TabSession& session, bool running)
{
    // Set before show_files() below, since make_card() reads the files' states through it.
    session_ = &session;
    // These connections die with the page.
    connect(&session, &TabSession::files_changed, this, &TabPage::show_files);
    connect(&session, &TabSession::output_changed, this, &TabPage::show_output);
    connect(&session, &TabSession::running_changed, this, &TabPage::show_running);
    connect(&session, &TabSession::file_state_changed, this, &TabPage::show_file_state);
    connect(&session, &TabSession::count_changed, this, &TabPage::show_count);
    connect(&session, &TabSession::controls_locked, this, &TabPage::show_locked);
    connect(&session, &TabSession::batch_share_changed, this, &TabPage::show_batch_share);
    connect(&session, &TabSession::files_skipped, this, &TabPage::show_note);

    // Lists and folders outlive the screen: show them as they are.
    const TabState& state = session.state();
    show_files(state.files);
    if (state.out)
        show_output(*state.out);
    // The buttons are built in their idle form, so only a running batch needs showing.
    if (running)
        show_running(true);
}

qsizetype TabPage::tiles_waiting() const { return builder_->waiting_count(); }

void TabPage::dragEnterEvent(QDragEnterEvent* event)
{
    // A locked list takes nothing: the pointer says so before the drop.
    if (list_locked_ || !event->mimeData()->hasUrls())
        return;
    // Without this acceptance Qt would not deliver the drop to the page.
    event->acceptProposedAction();
    canvas_->show_drop_border(tab_look(which_).main_c1);
}

// A drag ends in either a leave or a drop, so both handlers take the border away.
void TabPage::dragLeaveEvent(QDragLeaveEvent* event)
{
    canvas_->show_drop_border(nullptr);
    QWidget::dragLeaveEvent(event);
}

void TabPage::dropEvent(QDropEvent* event)
{
    canvas_->show_drop_border(nullptr);
    // Checked again because the list may have been locked while the drag hovered over the page.
    // The border is already gone by then, whatever the outcome.
    if (list_locked_ || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    emit files_dropped(event->mimeData()->urls());
}

// Creation order matters here: Qt's default Tab chain follows it, so a control created out of its
// visual order would also be reached out of order.
void TabPage::build_controls()
{
    const TabLook& look = tab_look(which_);
    // Joins the tab's name and the suffix, so "proc" and "_add_btn" give "proc_add_btn".
    const auto named = [&look](QWidget* widget, const char* suffix) {
        widget->setObjectName(look.name + QLatin1StringView(suffix));
    };

    auto* page_column = new QVBoxLayout(this);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(0);
    page_column->addSpacing(10);

    QFrame* controls = make_band(this, C::BG1);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto* add = add_ = new RoundBtn(
        controls, QStringLiteral("➕ 添加视频"), [this] { emit add_requested(); }, 116, 36, look.main_c1, look.main_c2,
        look.main_fg);
    named(add, "_add_btn");
    add_padded(*row, add, 4, 4);
    auto* clear = clear_ = new RoundBtn(
        controls, QStringLiteral("清空"), [this] { emit clear_requested(); }, 64, 36, C::BG3, C::BG4, C::TEXT1);
    named(clear, "_clear_btn");
    add_padded(*row, clear, 2, 2);

    auto* group = new QWidget(controls);
    auto* group_row = new QHBoxLayout(group);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->setSpacing(0);
    group_row->addWidget(make_label(group, QStringLiteral("输出目录："), ui_font(9), C::TEXT2));
    out_ = make_label(group, QStringLiteral("（同原目录）"), ui_font(9), C::CYAN);
    named(out_, "_out_lbl");
    add_padded(*group_row, out_, 4, 4);
    auto* choose = choose_ = new RoundBtn(
        group, QStringLiteral("选择"), [this] { emit choose_output_requested(); }, 52, 28, C::BG3, C::BG4, C::TEXT1,
        ui_font(8));
    named(choose, "_sel_btn");
    group_row->addWidget(choose);
    add_padded(*row, group, 16, 16);

    // What an add left out, in the room the row leaves.
    note_ = new ElidedLabel(controls);
    note_->setFont(ui_font(9));
    set_text_colour(*note_, C::TEXT1);
    named(note_, "_note");
    // The stretch gives the note the row's spare width, which pushes the stop button, start button
    // and count to the right edge.
    row->addWidget(note_, 1);
    note_timer_ = new QTimer(this);
    note_timer_->setSingleShot(true);
    connect(note_timer_, &QTimer::timeout, this, [this] { note_->set_whole_text({}); });
    // Made in the order they stand, left to right.
    stop_ = new RoundBtn(
        controls, QStringLiteral("停止"), [this] { emit stop_requested(); }, 64, 38, C::BG3, C::BG4, C::RED);
    named(stop_, "_stop_btn");
    add_padded(*row, stop_, 4, 4);
    stop_->hide();  // only while a batch runs
    start_ = new RoundBtn(
        controls, look.start_text, [this] { emit start_requested(); }, 120, 38, look.main_c1, look.main_c2,
        look.main_fg);
    named(start_, "_btn");
    add_padded(*row, start_, 4, 4);
    count_ = make_label(controls, BatchCount::files_text(0), ui_font(9), C::TEXT2);
    named(count_, "_cnt");
    add_padded(*row, count_, 12, 12);
    page_column->addWidget(controls);

    // The card grid under the control row.
    auto* container = new QWidget(this);
    auto* grid_row = new QHBoxLayout(container);
    grid_row->setContentsMargins(0, 8, 0, 8);
    grid_row->setSpacing(0);
    canvas_ = new CardCanvas(container, this);
    named(canvas_, "_canvas");
    // The canvas name carries a leading underscore: "proc_canvas" from the line above becomes
    // "_proc_canvas".
    canvas_->setObjectName(QLatin1Char('_') + canvas_->objectName());
    grid_row->addWidget(canvas_);
    page_column->addWidget(container, 1);
    grid_ = canvas_->grid();
    named(grid_, "_grid");
}

// Works by moving tiles within the existing layout instead of refilling it. With A, B, C laid out
// and C, A listed, C moves from place 2 to 0, A is then already at 1, and B is left behind at 2
// and taken out.
void TabPage::arrange(QWidget* grid, const QStringList& files, const QHash<QString, VideoCard*>& cards)
{
    // The cast is unchecked: the grid passed in must carry a TileGridLayout.
    auto* layout = static_cast<TileGridLayout*>(grid->layout());
    // Listed tiles take the first places in list order; a tile already in its
    // place is not touched, so the layout pass moves only what changed.
    int at = 0;
    for (const QString& path : files) {
        VideoCard* card = cards.value(path);
        // A listed path whose tile is still to be built is skipped without using up a place, so
        // the tiles present close up and leave no hole.
        if (!card || card->parentWidget() != grid)
            continue;
        int index = layout->indexOf(card);
        if (index < 0) {
            layout->addWidget(card);
            // A widget just added stands at the end, and is moved from there to its place.
            index = layout->count() - 1;
        }
        layout->move_item(index, at++);
        card->show();
    }
    // Whatever follows is not listed: out of the grid, hidden, not destroyed.
    while (layout->count() > at) {
        QLayoutItem* item = layout->takeAt(at);
        if (QWidget* widget = item->widget())
            widget->hide();
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget,
        // which stays a child of the grid.
        delete item;
    }
}

void TabPage::show_files(const QStringList& files)
{
    const QSet<QString> listed(files.cbegin(), files.cend());
    // Worked out before the loop below empties the map. A list that was empty already does not
    // count.
    const bool emptied = files.isEmpty() && !cards_.isEmpty();
    // A focused tile that goes hands the focus to the tile taking its place.
    int focus_place = -1;
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        // The place must be read before discard() takes the tile out of the layout; afterwards
        // indexOf() would give -1.
        if (it.value()->hasFocus())
            focus_place = grid_->layout()->indexOf(it.value());
        discard(it.value());
        it = cards_.erase(it);
    }
    // New tiles are built a slice at a time, so many files never hold the window.
    QStringList fresh;
    // Paths queued earlier but not yet built have no entry in the map, so they count as fresh
    // again and survive the clearing of the queue below.
    for (const QString& path : files)
        if (!cards_.contains(path))
            fresh.append(path);
    // Must be set before _relayout(), which arranges the tiles by it.
    files_ = files;
    // The queue is made afresh: tiles no longer listed are not built.
    builder_->clear();
    builder_->enqueue(fresh);
    _relayout();
    // If the last of five tiles, at place 4, had the focus and went, four remain and min(4, 3)
    // picks the new last one. With no tile left in the layout the add button takes the focus.
    if (focus_place >= 0) {
        QLayout* layout = grid_->layout();
        if (layout->count() > 0)
            _focus_tile(static_cast<VideoCard*>(layout->itemAt(std::min(focus_place, layout->count() - 1))->widget()));
        else
            add_->setFocus(Qt::TabFocusReason);
    }
    canvas_->show_hint(files_.isEmpty());
    count_->setText(BatchCount::files_text(files_.size()));
    // Once the tiles (deleted later) and their pictures are gone.
    if (emptied)
        QTimer::singleShot(GIVE_BACK_DELAY_MS, this, [] { give_back_free_memory(); });
}

void TabPage::focus_add() { add_->setFocus(Qt::OtherFocusReason); }

VideoCard* TabPage::make_card(const QString& path)
{
    auto* card = new VideoCard(grid_, path, thumbnails_);
    connect(card, &VideoCard::remove_requested, this, &TabPage::remove_requested);
    // Lets eventFilter() see the tile's focus and key events before the tile does.
    card->installEventFilter(this);
    if (tab_look(which_).green_bars)
        card->use_green_progress();
    // show_locked() reaches only tiles that exist, so one built during a lock has to take the lock
    // over here.
    card->set_removable(!list_locked_);
    // The state as it is now: news that came while the tile waited included.
    if (session_)
        card->show_state(session_->state().state_of(path));
    return card;
}

// Keeps the present Tab stop while it is still laid out, otherwise falls back to the first tile,
// or to none in an empty grid. tab_tile_ is a QPointer, so a deleted tile reads as null here.
void TabPage::_relayout()
{
    arrange(grid_, files_, cards_);
    QLayout* layout = grid_->layout();
    if (tab_tile_ && layout->indexOf(tab_tile_) >= 0)
        return;
    _set_tab_tile(layout->count() > 0 ? static_cast<VideoCard*>(layout->itemAt(0)->widget()) : nullptr);
}

void TabPage::_set_tab_tile(VideoCard* card)
{
    if (tab_tile_ == card)
        return;
    // ClickFocus leaves the old tile out of the Tab chain, while StrongFocus below puts the new
    // one in. Changing both together keeps the grid from gaining a second stop.
    if (tab_tile_)
        tab_tile_->setFocusPolicy(Qt::ClickFocus);
    tab_tile_ = card;
    if (card)
        card->setFocusPolicy(Qt::StrongFocus);
}

void TabPage::_focus_tile(VideoCard* card)
{
    // The FocusIn this causes comes back through eventFilter() to _set_tab_tile(), which then
    // returns at once because the tile is already set.
    _set_tab_tile(card);
    card->setFocus(Qt::TabFocusReason);  // moved by the keyboard: the ring shows
    canvas_->ensureWidgetVisible(card, TileGridLayout::PAD, TileGridLayout::PAD);
}

// The two empty results differ for eventFilter(): nullopt lets the key go on to the tile, while a
// contained null means a movement key with nowhere to go, which is swallowed. With 10 tiles in 4
// columns, Up from place 7 gives 3, and Up from 2 gives -2 and so null.
std::optional<VideoCard*> TabPage::_tile_towards(const VideoCard* card, int key) const
{
    auto* layout = static_cast<TileGridLayout*>(grid_->layout());
    const int at = layout->indexOf(card);
    const int last = layout->count() - 1;
    int to = at;
    switch (key) {
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Right: to = at + 1; break;
    case Qt::Key_Up: to = at - layout->columns(); break;
    // Capped at the last tile so that a short last row can be reached from any column: with 10
    // tiles in 4 columns, Down from place 7 gives min(11, 9) = 9. From 9 itself it stays at 9,
    // which counts as no move.
    case Qt::Key_Down: to = std::min(at + layout->columns(), last); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = last; break;
    default: return std::nullopt;
    }
    // A tile that is not in the layout has place -1 and gets no target either.
    if (at < 0 || to < 0 || to > last || to == at)
        return nullptr;
    return static_cast<VideoCard*>(layout->itemAt(to)->widget());
}

bool TabPage::eventFilter(QObject* watched, QEvent* event)
{
    auto* card = qobject_cast<VideoCard*>(watched);
    if (!card || card->parentWidget() != grid_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Focus gained by a click also moves the Tab stop, so Tab later returns to the tile last
        // used.
        _set_tab_tile(card);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Shift, Ctrl or the like go to the tile untouched. The keypad flag is let
        // through because macOS sets it on ordinary arrow keys.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        // A move off the grid's edge goes nowhere (nor scrolls the canvas).
        if (const std::optional<VideoCard*> next = _tile_towards(card, key->key())) {
            if (*next)
                _focus_tile(*next);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Leaves the map entry to the caller: show_files() erases it right after, so no later lookup finds
// a tile awaiting deletion.
void TabPage::discard(VideoCard* card)
{
    // Off the screen at once, deleted once control is back in the event loop:
    // this may run inside the tile's own remove mark press.
    grid_->layout()->removeWidget(card);
    card->hide();
    card->deleteLater();
}

void TabPage::show_output(const QString& folder) { out_->setText(elide_folder(folder)); }

// Changes the text and the stop button only; whether start can be pressed is decided in
// show_locked().
void TabPage::show_running(bool running)
{
    const TabLook& look = tab_look(which_);
    start_->cfg({std::nullopt, running ? look.running_text : look.start_text, {}});
    stop_->setVisible(running);
}

// The two locks are separate: while the other tab's batch runs, this list can stay open for
// changes with only start disabled and its tooltip giving the reason. In other cases an empty text
// replaces the tooltip.
void TabPage::show_locked(bool list_locked, bool start_locked, bool other_tab_busy)
{
    const auto state = [](bool locked) { return locked ? QStringLiteral("disabled") : QStringLiteral("normal"); };
    for (RoundBtn* button : {add_, clear_, choose_})
        button->cfg({state(list_locked), std::nullopt, {}});
    const QString why = other_tab_busy ? OTHER_TAB_BUSY : QString();
    start_->cfg({state(start_locked), std::nullopt, {{QStringLiteral("toolTip"), why}}});
    // Kept for the drag handlers and for tiles built later.
    list_locked_ = list_locked;
    for (VideoCard* card : std::as_const(cards_))
        card->set_removable(!list_locked);
}

void TabPage::show_note(const QString& text)
{
    note_->set_whole_text(text);
    // Starting a running timer restarts it, so a note that replaces another after 4 seconds still
    // gets its full 6.
    note_timer_->start(NOTE_MS);
}

void TabPage::show_file_state(const QString& path, const FileState& state)
{
    // The lookup gives null for a tile not yet built. Nothing is lost, as the session stores the
    // state before it sends the signal and make_card() reads it from there.
    if (VideoCard* card = cards_.value(path))
        card->show_state(state);
}

// Shares the label with show_files(), so whichever ran last is seen. The session sends its list
// again at the end of a batch, which brings the file count back.
void TabPage::show_count(const QString& text) { count_->setText(text); }

void TabPage::show_batch_share(int finished, int total) { emit title_changed(tab_title(which_, finished, total)); }

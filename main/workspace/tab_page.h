#pragma once

#include "workspace/tab.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class CardCanvas;
class ChunkedBuilder;
class ElidedLabel;
class TabSession;
class QTimer;
class QLabel;
class RoundBtn;
class ThumbnailPool;
class VideoCard;

// A chosen folder as the folder label shows it: whole up to 23 characters,
// otherwise "…" and its last 20 characters (counted in code points).
QString elide_folder(const QString& path);

// One tab of the workspace screen: the control row above a scrolling grid of
// tiles, one per listed file. It reports the user's presses and shows what
// its tab's TabSession, which holds the list, tells it.
// By keyboard: Tab reaches the controls from left to right, then the grid
// as one stop (the tile last focused, else the first), where the arrow keys,
// Home and End move between tiles and Delete removes the focused one.
// Widgets by object name, with {tab} "proc" or "rest": {tab}_page (this),
// {tab}_add_btn, {tab}_clear_btn, {tab}_sel_btn, {tab}_out_lbl, {tab}_note,
// {tab}_btn, {tab}_cnt, _{tab}_canvas, {tab}_grid.
class TabPage : public QWidget {
    Q_OBJECT
public:
    TabPage(Tab which, ThumbnailPool* thumbnails, QWidget* parent = nullptr);

    Tab which() const { return which_; }
    // The tile of a listed path; null when there is none.
    VideoCard* card(const QString& path) const { return cards_.value(path); }
    qsizetype card_count() const { return cards_.size(); }
    CardCanvas* canvas() const { return canvas_; }

    // Shows the tab as it is and from now on what it tells; `running`: the
    // tab's batch is under way.
    void follow(const TabSession& session, bool running);
    // Puts the focus on the add button, without the keyboard's focus ring.
    void focus_add();

    // Tiles of `files` in list order, in rows of four where they fit and of
    // three below; other children of the grid are hidden.
    static void arrange(QWidget* grid, const QStringList& files, const QHash<QString, VideoCard*>& cards);

signals:
    void add_requested();
    void clear_requested();
    void choose_output_requested();
    void start_requested();
    void stop_requested();
    // Files or folders dropped on the page.
    void files_dropped(const QList<QUrl>& urls);
    // A tile's remove mark.
    void remove_requested(const QString& path);
    // The notebook tab's text for this page (see tab_title).
    void title_changed(const QString& title);

public slots:
    // The tiles follow the list: new paths get a tile (showing the file's
    // state as the followed tab has it when the tile is built), unlisted
    // tiles go, all in list order; the count follows too.
    void show_files(const QStringList& files);
    void show_output(const QString& folder);
    // The start button's text and the stop button.
    void show_running(bool running);
    // Controls whose presses would be ignored look disabled: with the list
    // locked, add, clear, choose and the tiles' remove marks (hidden), and
    // drops are refused; `start_locked` the start button, which says why on
    // hover when it waits for `other_tab_busy`.
    void show_locked(bool list_locked, bool start_locked, bool other_tab_busy);
    // `finished` of the running batch's `total` files ended; 0 of 0: none runs.
    void show_batch_share(int finished, int total);
    // A short note beside the controls ("已跳过 …"), gone after a few seconds.
    void show_note(const QString& text);
    // The file's tile shows `state`; a tile still to be built reads the
    // state from the tab when it is built.
    void show_file_state(const QString& path, const FileState& state);
    void show_count(const QString& text);

public:
    // Tiles still to be built (they are built a slice at a time).
    qsizetype tiles_waiting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_controls();
    VideoCard* make_card(const QString& path);
    void discard(VideoCard* card);
    // Lays the grid out and keeps one tile in the Tab chain.
    void _relayout();
    // The tile Tab reaches; the others take the focus by click and arrow keys only.
    void _set_tab_tile(VideoCard* card);
    void _focus_tile(VideoCard* card);
    // The tile at `key` from `card` (arrows, Home, End): null when the key
    // leads off the grid, none when it is not a key that moves.
    std::optional<VideoCard*> _tile_towards(const VideoCard* card, int key) const;

    const Tab which_;
    ThumbnailPool* thumbnails_;
    QPointer<const TabSession> session_;  // followed; holds each file's state
    QHash<QString, VideoCard*> cards_;    // children of the grid, deleted by this page
    QStringList files_;                   // as last shown
    RoundBtn* add_ = nullptr;
    RoundBtn* clear_ = nullptr;
    RoundBtn* choose_ = nullptr;
    RoundBtn* start_ = nullptr;
    RoundBtn* stop_ = nullptr;
    ChunkedBuilder* builder_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* out_ = nullptr;
    ElidedLabel* note_ = nullptr;
    QTimer* note_timer_ = nullptr;
    bool list_locked_ = false;
    CardCanvas* canvas_ = nullptr;
    QWidget* grid_ = nullptr;
    QPointer<VideoCard> tab_tile_;
};

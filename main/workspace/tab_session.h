#pragma once

#include "workspace/dropped_files.h"
#include "workspace/skipped_files.h"
#include "workspace/tab.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>

class BackgroundThreads;
class Dialogs;
class QWidget;

// One tab's list, folder and lock, and the operations on them; it outlives
// the workspace screen. Its page is told what to show through its signals.
// Batches are WorkspaceSession's (one at a time over both tabs): it locks
// the list for its batch and reports the batch's news here.
class TabSession : public QObject {
    Q_OBJECT
public:
    // What a drop adds (collect_dropped_videos with its bound, by default).
    using Walk = std::function<DroppedVideos(const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop)>;

    // `dialog_parent`: the window the open dialog and the folder picker belong
    // to; `threads`: where dropped folders are walked.
    TabSession(Tab which, Dialogs& dialogs, QWidget* dialog_parent, BackgroundThreads& threads, Walk walk = {},
               QObject* parent = nullptr);

    Tab which() const { return which_; }
    const TabState& state() const { return state_; }
    // True while a drop's walk runs or waits for its turn.
    bool drop_pending() const { return !walk_context_.isNull(); }

    // ---- for the workspace's batch ----------------------------------------
    // The list belongs to the batch from now until clear_after_batch().
    void lock_for_batch();
    // The controls a press would be ignored on; `batch_tab`: the tab whose
    // batch runs, null when none does.
    void show_locks(const TabSession* batch_tab);
    // News of a listed file's batch; false (and nothing kept) for a file no
    // longer listed.
    bool set_file_state(const QString& path, const FileState& state);
    void show_count(const QString& text);
    // `finished` files of the running batch's `total` have ended.
    void show_share(int finished, int total) { emit batch_share_changed(finished, total); }
    // The batch has ended: the start button and the count show the list again;
    // the list stays locked until clear_after_batch().
    void show_batch_end();
    // The list after the summary: `keep` stays, then `retry` is added afresh.
    void clear_after_batch(const QStringList& keep, const QStringList& retry, const TabSession* batch_tab);

public slots:
    // Open dialog; every chosen path not yet listed gets appended.
    void add_files();
    void remove_file(const QString& path);
    void clear_files();
    void choose_output();
    // Files and folders dropped on the tab, added as the open dialog would
    // once a background thread has walked them: one drop after another, in
    // the order dropped. A drop whose walk ends while the list is locked adds
    // nothing, as a drop on a locked list.
    void drop_files(const QList<QUrl>& urls);
    // Drops not yet added are given up: the running walk stops at its next
    // entry and nothing of it is added (sign-out, close, clear).
    void cancel_drops();

signals:
    // The list; each file's state is in state().
    void files_changed(const QStringList& files);
    void output_changed(const QString& folder);
    void running_changed(bool running);
    void file_state_changed(const QString& path, const FileState& state);
    // The count label while a batch runs ("3/40 · 剩余约 2 分钟").
    void count_changed(const QString& text);
    // Files ended of the running batch's `total`; 0 of 0 once it has ended.
    void batch_share_changed(int finished, int total);
    // Which of the tab's controls a press would be ignored on: the list's
    // (add, clear, choose, remove, drop) and the start button;
    // `other_tab_busy`: the start waits for the other tab's batch.
    void controls_locked(bool list_locked, bool start_locked, bool other_tab_busy);
    // What an add or a drop left out ("已跳过 2 个：1 个重复，1 个不是视频").
    void files_skipped(const QString& text);

private:
    void _files_changed();
    // Appends the paths not yet listed; says what was left out, `skipped` included.
    void _add_paths(const QStringList& paths, SkippedFiles skipped);
    // Starts the walk of the next drop waiting, if any.
    void _walk_next();
    void _walk_ended(const DroppedVideos& dropped);

    const Tab which_;
    Dialogs& dialogs_;
    QWidget* dialog_parent_;
    BackgroundThreads& threads_;
    const Walk walk_;
    TabState state_;
    std::deque<QList<QUrl>> drops_waiting_;  // dropped while a walk ran, in order
    // The running walk's: its result reaches this session through it, and
    // deleting it stops the walk and drops the result.
    QPointer<QObject> walk_context_;
};

#pragma once

#include "workspace/batch_count.h"
#include "workspace/batch_runner.h"
#include "workspace/failure_details.h"
#include "workspace/skipped_files.h"
#include "workspace/sleep_inhibitor.h"
#include "workspace/tab.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QUrl>

#include <array>
#include <optional>

class Dialogs;
class QWidget;
class VideoProcessor;
class WorkspaceScreen;

// The workspace's state and its operations: both tabs' lists, folders and
// locks, and the batch runner. It outlives the workspace screen; the screen
// on show is attached, reports its presses here and is told what to show.
class WorkspaceSession : public QObject {
    Q_OBJECT
public:
    // `dialog_parent`: the window the dialogs belong to.
    WorkspaceSession(Dialogs& dialogs, QWidget* dialog_parent, const VideoProcessor& engine, int clear_delay_ms,
                     int jobs = 0, QObject* parent = nullptr);

    const TabState& tab(Tab tab) const { return tabs_[index(tab)]; }
    bool processing() const { return runner_.processing(); }
    BatchRunner& runner() { return runner_; }

    // Connects a new screen and shows the lists and folders as they are.
    void attach(WorkspaceScreen& screen);

public slots:
    // Open dialog; every chosen path not yet listed gets appended.
    void add_files(Tab tab);
    void remove_file(Tab tab, const QString& path);
    void clear_files(Tab tab);
    void choose_output(Tab tab);
    // The checks, the question, then the batch.
    void start_batch(Tab tab);
    // Asks "确定停止当前任务？"; yes stops the tab's running batch.
    void stop_batch(Tab tab);
    // Files and folders dropped on the tab, added as the open dialog would.
    void drop_files(Tab tab, const QList<QUrl>& urls);

signals:
    void files_changed(Tab tab, const QStringList& files, const QHash<QString, FileStatus>& status);
    void output_changed(Tab tab, const QString& folder);
    void running_changed(Tab tab, bool running);
    void file_progress(Tab tab, const QString& path, double value, const QString& text);
    void file_failed(Tab tab, const QString& path, const QString& reason);
    // Tiles of files a stopped batch did not handle go back to waiting.
    void files_waiting(Tab tab, const QStringList& paths);
    // The count label while a batch runs ("3/40 · 剩余约 2 分钟").
    void count_changed(Tab tab, const QString& text);
    // Which of the tab's controls a press would be ignored on: the list's
    // (add, clear, choose, remove, drop) and the start button.
    void controls_locked(Tab tab, bool list_locked, bool start_locked);
    // What an add or a drop left out ("已跳过 2 个：1 个重复，1 个不是视频").
    void files_skipped(Tab tab, const QString& text);

private:
    static std::size_t index(Tab tab) { return static_cast<std::size_t>(tab); }
    TabState& state(Tab tab) { return tabs_[index(tab)]; }
    void _files_changed(Tab tab);
    void _on_progress(Tab tab, const QString& path, double value, const QString& text);
    void _on_finished(Tab tab, int ok, const QStringList& fails, const QStringList& reasons);
    void _on_failed(Tab tab, const QString& path, const QString& reason, const QString& details);
    void _on_stopped(Tab tab, const QStringList& left);
    // Appends the paths not yet listed; says what was left out, `skipped` included.
    void _add_paths(Tab tab, const QStringList& paths, SkippedFiles skipped);
    void _show_count(Tab tab);
    void _show_locks();
    // Opens each folder; one that cannot be opened is named in a box instead.
    void _open_folders(const QStringList& folders);

    // The running batch's notes, kept until its summary is closed.
    struct BatchNotes {
        QStringList files;          // as the batch took them
        QHash<QString, int> index;  // path -> place in `files`
        BatchCount count{0};
        QElapsedTimer clock;
        // By place in `files`: jobs side by side fail in any order, the
        // details and a retry follow the list.
        QMap<int, FailedFile> failures;
        QMap<int, QString> failed_paths;
        QStringList output_folders;       // that received an output, in the order they did
        std::optional<QStringList> left;  // set when stopped: the files not handled
    };
    BatchNotes batch_;
    SleepInhibitor awake_;

    Dialogs& dialogs_;
    QWidget* dialog_parent_;
    const VideoProcessor& engine_;
    int clear_delay_ms_;
    int jobs_;  // files a batch handles at once
    std::array<TabState, 2> tabs_;
    BatchRunner runner_;
};

#pragma once

#include "workspace/batch_count.h"
#include "workspace/batch_runner.h"
#include "workspace/failure_details.h"
#include "workspace/sleep_inhibitor.h"
#include "workspace/tab.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>

#include <array>
#include <optional>

class BackgroundThreads;
class Dialogs;
class QWidget;
class TabSession;
class VideoProcessor;
class WorkspaceScreen;

// What spans both tabs: one TabSession per tab, the batch runner with one
// batch at a time, the dialogs around a batch, and keeping the machine
// awake meanwhile. It outlives the workspace screen; the screen on show is
// attached, and each of its pages follows its own tab.
class WorkspaceSession : public QObject {
    Q_OBJECT
public:
    // `dialog_parent`: the window the dialogs belong to; `threads`: where
    // dropped folders are walked.
    WorkspaceSession(Dialogs& dialogs, QWidget* dialog_parent, const VideoProcessor& engine, BackgroundThreads& threads,
                     int clear_delay_ms, int jobs = 0, QObject* parent = nullptr);

    TabSession& session(Tab which) const { return *tabs_[index(which)]; }
    const TabState& tab(Tab which) const;
    bool processing() const { return runner_.processing(); }
    // A yes/no question about the running batch (stop it? close the window?).
    // It closes unanswered when the batch ends; true only for a yes given
    // while that same batch still runs.
    bool ask_about_batch(const QString& title, const QString& text);

    // Connects a new screen: its pages follow their tabs, presses come here.
    void attach(WorkspaceScreen& screen);
    // Sign-out: drops still being walked add nothing (see TabSession::cancel_drops).
    void cancel_drops();
    // The window's close: gives up the drops not yet added, stops the
    // running batch without a summary and waits for it (see
    // BatchRunner::stop_for_close).
    void shutdown();

public slots:
    // The app's entry points to one tab's list (see TabSession).
    void add_files(Tab which);
    void clear_files(Tab which);
    void choose_output(Tab which);
    // The checks, the question, then the batch: one at a time over both tabs.
    void start_batch(Tab tab);
    // Asks "确定停止当前任务？"; yes stops the tab's running batch.
    void stop_batch(Tab tab);

private:
    static std::size_t index(Tab which) { return static_cast<std::size_t>(which); }
    void _on_progress(const QString& path, double value, const QString& text);
    void _on_done(const QString& path, const QString& output);
    void _on_failed(const QString& path, const QString& reason, const QString& details);
    void _on_stopped(const QStringList& left);
    void _on_finished(int ok);
    // The batch of `files` (listed on `session`), without a question.
    bool _begin_batch(TabSession& session, const QStringList& files);
    // The summary's box, then what its buttons ask for and the list's clear.
    struct Summary;
    void _show_summary(const Summary& summary);
    void _show_count();
    void _show_locks();
    // Opens each folder; one that cannot be opened is named in a box instead.
    void _open_folders(const QStringList& folders);

    // One failed file of the running batch.
    struct Failure {
        QString path;
        FailedFile shown;  // as the summary's details list it
    };
    // The running batch's notes, kept until its summary is closed.
    struct BatchNotes {
        TabSession* tab = nullptr;  // whose files the batch took
        QStringList files;          // as the batch took them
        QStringList kept;           // listed files the batch did not take (a retry's)
        QHash<QString, int> index;  // path -> place in `files`
        BatchCount count{0};
        QElapsedTimer clock;
        // By place in `files`: jobs side by side fail in any order, the
        // details and a retry follow the list.
        QMap<int, Failure> failures;
        QStringList output_folders;       // that received an output, in the order they did
        std::optional<QStringList> left;  // set when stopped: the files not handled
    };
    BatchNotes batch_;
    int batch_number_ = 0;  // counts the batches started: tells one from the next
    SleepInhibitor awake_;

    Dialogs& dialogs_;
    QWidget* dialog_parent_;
    int clear_delay_ms_;
    int jobs_;                           // files a batch handles at once
    std::array<TabSession*, 2> tabs_{};  // children
    BatchRunner runner_;
};

#pragma once

#include "workspace/batch_runner.h"
#include "workspace/tab.h"

#include <QObject>

#include <array>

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
                     QObject* parent = nullptr);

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

signals:
    void files_changed(Tab tab, const QStringList& files, const QHash<QString, FileStatus>& status);
    void output_changed(Tab tab, const QString& folder);
    void running_changed(Tab tab, bool running);
    void file_progress(Tab tab, const QString& path, double value, const QString& text);

private:
    static std::size_t index(Tab tab) { return static_cast<std::size_t>(tab); }
    TabState& state(Tab tab) { return tabs_[index(tab)]; }
    void _files_changed(Tab tab);
    void _on_progress(Tab tab, const QString& path, double value, const QString& text);
    void _on_finished(Tab tab, int ok, const QStringList& fails, const QStringList& reasons);

    Dialogs& dialogs_;
    QWidget* dialog_parent_;
    const VideoProcessor& engine_;
    int clear_delay_ms_;
    std::array<TabState, 2> tabs_;
    BatchRunner runner_;
};

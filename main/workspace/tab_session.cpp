#include "workspace/tab_session.h"

#include "ui_kit/dialogs.h"
#include "workspace/dropped_files.h"

#include <QSet>

namespace {

// "*.*" is every file to the Windows dialog; elsewhere it would hide names without a dot.
#ifdef Q_OS_WIN
const QString ALL_FILES = QStringLiteral("*.*");
#else
const QString ALL_FILES = QStringLiteral("*");
#endif
const QString VIDEO_FILTERS =
    QStringLiteral("视频文件 (*.%1);;所有文件 (%2)").arg(video_extensions().join(QStringLiteral(" *.")), ALL_FILES);

}  // namespace

TabSession::TabSession(Tab which, Dialogs& dialogs, QWidget* dialog_parent, QObject* parent)
    : QObject(parent), which_(which), dialogs_(dialogs), dialog_parent_(dialog_parent)
{
}

void TabSession::_files_changed() { emit files_changed(state_.files); }

void TabSession::add_files()
{
    if (state_.locked)
        return;
    _add_paths(dialogs_.open_files(dialog_parent_, QStringLiteral("选择视频文件"), VIDEO_FILTERS), {});
}

void TabSession::drop_files(const QList<QUrl>& urls)
{
    if (state_.locked)
        return;
    // Only the process tab leaves out earlier outputs: they are the restore tab's input.
    const DroppedVideos dropped = collect_dropped_videos(urls, which_ == Tab::proc);
    _add_paths(dropped.paths, dropped.skipped);
}

void TabSession::_add_paths(const QStringList& paths, SkippedFiles skipped)
{
    // Exact text: another spelling of the same file is another entry.
    QSet<QString> listed(state_.files.cbegin(), state_.files.cend());
    for (const QString& path : paths) {
        if (listed.contains(path)) {
            ++skipped.repeated;
            continue;
        }
        listed.insert(path);
        state_.files.append(path);
    }
    _files_changed();
    if (skipped.total() > 0)
        emit files_skipped(skipped.text());
}

void TabSession::remove_file(const QString& path)
{
    if (state_.locked)
        return;
    state_.files.removeOne(path);
    state_.states.remove(path);
    _files_changed();
}

void TabSession::clear_files()
{
    if (state_.locked)
        return;
    state_.files.clear();
    state_.states.clear();
    _files_changed();
}

void TabSession::choose_output()
{
    if (state_.locked)
        return;
    const QString folder = dialogs_.pick_folder(dialog_parent_, tab_look(which_).pick_title);
    if (folder.isEmpty())
        return;
    state_.out = folder;
    emit output_changed(folder);
}

void TabSession::lock_for_batch()
{
    state_.locked = true;
    emit running_changed(true);
}

void TabSession::show_locks(const TabSession* batch_tab)
{
    const bool other_tab_busy = batch_tab && batch_tab != this;
    emit controls_locked(state_.locked, state_.locked || batch_tab, other_tab_busy);
}

bool TabSession::set_file_state(const QString& path, const FileState& state)
{
    // Only for a file still listed: a late update never brings back a cleared one.
    if (!state_.files.contains(path))
        return false;
    state_.states.insert(path, state);
    emit file_state_changed(path, state);
    return true;
}

void TabSession::show_count(const QString& text) { emit count_changed(text); }

void TabSession::show_batch_end()
{
    emit running_changed(false);
    emit batch_share_changed(0, 0);
    _files_changed();  // the count label shows "{n} 个文件" again
}

void TabSession::clear_after_batch(const QStringList& keep, const QStringList& retry, const TabSession* batch_tab)
{
    state_.locked = false;
    state_.files = keep;
    state_.states.clear();
    show_locks(batch_tab);
    _files_changed();
    // Fresh tiles for the files tried again.
    if (!retry.isEmpty())
        _add_paths(retry, {});
}

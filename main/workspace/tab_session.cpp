#include "workspace/tab_session.h"

#include "runtime/result_relay.h"
#include "ui_kit/dialogs.h"

#include <QSet>

namespace {

// "*.*" is every file to the Windows dialog; elsewhere it would hide names without a dot.
#ifdef Q_OS_WIN
const QString ALL_FILES = QStringLiteral("*.*");
#else
const QString ALL_FILES = QStringLiteral("*");
#endif
// The separator carries the next pattern's beginning: extensions a and b become "*.a *.b".
const QString VIDEO_FILTERS =
    QStringLiteral("视频文件 (*.%1);;所有文件 (%2)").arg(video_extensions().join(QStringLiteral(" *.")), ALL_FILES);

}  // namespace

TabSession::TabSession(Tab which, Dialogs& dialogs, QWidget* dialog_parent, BackgroundThreads& threads, Walk walk,
                       QObject* parent)
    : QObject(parent), which_(which), dialogs_(dialogs), dialog_parent_(dialog_parent), threads_(threads),
      walk_(walk ? std::move(walk) : [](const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop) {
          return collect_dropped_videos(urls, leave_out_outputs, stop);
      })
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
    drops_waiting_.push_back(urls);
    if (!walk_context_)
        _walk_next();
}

void TabSession::_walk_next()
{
    if (drops_waiting_.empty())
        return;
    const QList<QUrl> urls = drops_waiting_.front();
    drops_waiting_.pop_front();
    walk_context_ = new QObject(this);
    // Only the process tab leaves out earlier outputs: they are the restore tab's input.
    const bool leave_out_outputs = which_ == Tab::proc;
    const bool started = run_stoppable_for(
        threads_, walk_context_,
        [walk = walk_, urls, leave_out_outputs](const StopAsked& stop) { return walk(urls, leave_out_outputs, stop); },
        [this](const DroppedVideos& dropped) { _walk_ended(dropped); });
    if (!started)  // the app is closing
        cancel_drops();
}

void TabSession::_walk_ended(const DroppedVideos& dropped)
{
    // Not deleted at once: this runs inside the context's own delivery.
    walk_context_->deleteLater();
    walk_context_ = nullptr;
    if (!state_.locked)
        _add_paths(dropped.paths, dropped.skipped);
    _walk_next();
}

void TabSession::cancel_drops()
{
    drops_waiting_.clear();
    delete walk_context_.data();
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
    if (const QString note = skipped.text(); !note.isEmpty())
        emit files_skipped(note);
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
    // Files still on their way would appear in the list just emptied.
    cancel_drops();
    state_.files.clear();
    state_.states.clear();
    _files_changed();
}

void TabSession::choose_output()
{
    if (state_.locked)
        return;
    const QString folder = dialogs_.pick_folder(dialog_parent_, tab_look(which_).pick_title);
    // An empty answer leaves the earlier choice as it was.
    if (folder.isEmpty())
        return;
    state_.out = folder;
    emit output_changed(folder);
}

// Does not send controls_locked; the page sees the lock only after show_locks().
void TabSession::lock_for_batch()
{
    state_.locked = true;
    emit running_changed(true);
}

void TabSession::show_locks(const TabSession* batch_tab)
{
    // With this tab's batch running, list and start are locked and this is false. With the other
    // tab's, the list stays free, but start is locked and this is true.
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

#include "workspace/workspace_session.h"

#include "ui_kit/dialogs.h"
#include "workspace/batch_log.h"
#include "workspace/batch_summary.h"
#include "workspace/dropped_files.h"
#include "workspace/tab_page.h"
#include "workspace/workspace_screen.h"

#include <job_queue.h>
#include <video_processor.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

// "*.*" is every file to the Windows dialog; elsewhere it would hide names without a dot.
#ifdef Q_OS_WIN
const QString VIDEO_FILTERS = QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*.*)");
#else
const QString VIDEO_FILTERS = QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*)");
#endif

const QString OPEN_FOLDER = QStringLiteral("打开输出目录");
const QString RETRY_FAILED = QStringLiteral("重试失败的文件");
// More folders than this and "打开输出目录" opens only the first: a batch
// from many folders must not flood the screen with windows.
constexpr qsizetype FOLDERS_OPENED_MOST = 3;

QString first_line(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }

}  // namespace

WorkspaceSession::WorkspaceSession(Dialogs& dialogs, QWidget* dialog_parent, const VideoProcessor& engine,
                                   int clear_delay_ms, int jobs, QObject* parent)
    : QObject(parent), dialogs_(dialogs), dialog_parent_(dialog_parent), engine_(engine),
      clear_delay_ms_(clear_delay_ms), jobs_(jobs > 0 ? jobs : JobQueue::default_jobs()), runner_(engine)
{
    connect(&runner_, &BatchRunner::progress, this, &WorkspaceSession::_on_progress);
    connect(&runner_, &BatchRunner::finished, this, &WorkspaceSession::_on_finished);
    connect(&runner_, &BatchRunner::file_failed, this, &WorkspaceSession::_on_failed);
    connect(&runner_, &BatchRunner::stopped, this, &WorkspaceSession::_on_stopped);
    connect(&runner_, &BatchRunner::file_done, this, [this](Tab, const QString& path, const QString& output) {
        const QString folder = QFileInfo(output).absolutePath();
        if (!batch_.output_folders.contains(folder))
            batch_.output_folders.append(folder);
        if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd())
            batch_.count.set_finished(*at);
    });
}

void WorkspaceSession::attach(WorkspaceScreen& screen)
{
    for (const Tab tab : TABS) {
        TabPage* page = screen.page(tab);
        connect(page, &TabPage::add_requested, this, [this, tab] { add_files(tab); });
        connect(page, &TabPage::clear_requested, this, [this, tab] { clear_files(tab); });
        connect(page, &TabPage::choose_output_requested, this, [this, tab] { choose_output(tab); });
        connect(page, &TabPage::start_requested, this, [this, tab] { start_batch(tab); });
        connect(page, &TabPage::stop_requested, this, [this, tab] { stop_batch(tab); });
        connect(page, &TabPage::files_dropped, this, [this, tab](const QList<QUrl>& urls) { drop_files(tab, urls); });
        connect(page, &TabPage::remove_requested, this, [this, tab](const QString& path) { remove_file(tab, path); });

        // What the page shows; these connections die with the page.
        connect(this, &WorkspaceSession::files_changed, page,
                [page, tab](Tab changed, const QStringList& files, const QHash<QString, FileStatus>& status) {
                    if (changed == tab)
                        page->show_files(files, status);
                });
        connect(this, &WorkspaceSession::output_changed, page, [page, tab](Tab changed, const QString& folder) {
            if (changed == tab)
                page->show_output(folder);
        });
        connect(this, &WorkspaceSession::running_changed, page, [page, tab](Tab changed, bool running) {
            if (changed == tab)
                page->show_running(running);
        });
        connect(this, &WorkspaceSession::file_progress, page,
                [page, tab](Tab changed, const QString& path, double value, const QString& text) {
                    if (changed == tab)
                        page->show_progress(path, value, text);
                });
        connect(this, &WorkspaceSession::file_failed, page,
                [page, tab](Tab changed, const QString& path, const QString& reason) {
                    if (changed == tab)
                        page->show_failure(path, reason);
                });
        connect(this, &WorkspaceSession::files_waiting, page, [page, tab](Tab changed, const QStringList& paths) {
            if (changed == tab)
                page->show_waiting(paths);
        });
        connect(this, &WorkspaceSession::count_changed, page, [page, tab](Tab changed, const QString& text) {
            if (changed == tab)
                page->show_count(text);
        });
        connect(this, &WorkspaceSession::controls_locked, page,
                [page, tab](Tab changed, bool list_locked, bool start_locked) {
                    if (changed == tab)
                        page->show_locked(list_locked, start_locked);
                });
        connect(this, &WorkspaceSession::files_skipped, page, [page, tab](Tab changed, const QString& text) {
            if (changed == tab)
                page->show_note(text);
        });

        // Lists and folders outlive the screen: show them as they are.
        const TabState& t = this->tab(tab);
        page->show_files(t.files, t.status);
        if (t.out)
            page->show_output(*t.out);
        // A batch of this tab still running (its list stays locked until cleared).
        if (t.locked && processing())
            page->show_running(true);
    }
    _show_locks();
}

void WorkspaceSession::_open_folders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // No handler for folders: the path, to be copied from the box.
        if (!dialogs_.open_folder(folder))
            dialogs_.info(dialog_parent_, QStringLiteral("提示"),
                          QStringLiteral("无法打开输出目录，请手动打开：\n") + QDir::toNativeSeparators(folder));
    }
}

void WorkspaceSession::_show_locks()
{
    for (const Tab tab : TABS) {
        const bool locked = this->tab(tab).locked;
        emit controls_locked(tab, locked, locked || processing());
    }
}

void WorkspaceSession::_files_changed(Tab tab)
{
    const TabState& t = this->tab(tab);
    emit files_changed(tab, t.files, t.status);
}

void WorkspaceSession::add_files(Tab tab)
{
    if (state(tab).locked)
        return;
    _add_paths(tab, dialogs_.open_files(dialog_parent_, QStringLiteral("选择视频文件"), VIDEO_FILTERS), {});
}

void WorkspaceSession::drop_files(Tab tab, const QList<QUrl>& urls)
{
    if (state(tab).locked)
        return;
    // Only the process tab leaves out earlier outputs: they are the restore tab's input.
    const DroppedVideos dropped = collect_dropped_videos(urls, tab == Tab::proc);
    _add_paths(tab, dropped.paths, dropped.skipped);
}

void WorkspaceSession::_add_paths(Tab tab, const QStringList& paths, SkippedFiles skipped)
{
    TabState& t = state(tab);
    // Exact text: another spelling of the same file is another entry.
    QSet<QString> listed(t.files.cbegin(), t.files.cend());
    for (const QString& path : paths) {
        if (listed.contains(path)) {
            ++skipped.repeated;
            continue;
        }
        listed.insert(path);
        t.files.append(path);
    }
    _files_changed(tab);
    if (skipped.total() > 0)
        emit files_skipped(tab, skipped.text());
}

void WorkspaceSession::remove_file(Tab tab, const QString& path)
{
    TabState& t = state(tab);
    if (t.locked)
        return;
    t.files.removeOne(path);
    t.status.remove(path);
    _files_changed(tab);
}

void WorkspaceSession::clear_files(Tab tab)
{
    TabState& t = state(tab);
    if (t.locked)
        return;
    t.files.clear();
    t.status.clear();
    _files_changed(tab);
}

void WorkspaceSession::choose_output(Tab tab)
{
    TabState& t = state(tab);
    if (t.locked)
        return;
    const QString folder = dialogs_.pick_folder(dialog_parent_, tab_look(tab).pick_title);
    if (folder.isEmpty())
        return;
    t.out = folder;
    emit output_changed(tab, folder);
}

void WorkspaceSession::start_batch(Tab tab)
{
    TabState& t = state(tab);
    // A batch running on either tab, or this tab's finished list still
    // waiting to be cleared: the press does nothing.
    if (processing() || t.locked)
        return;
    if (t.files.isEmpty()) {
        dialogs_.warning(dialog_parent_, QStringLiteral("提示"), QStringLiteral("请先添加视频文件"));
        return;
    }
    if (!dialogs_.ask(dialog_parent_, QStringLiteral("确认"), tab_look(tab).question.arg(t.files.size())))
        return;
    // The question box ran the event loop: check again that nothing started meanwhile.
    if (processing() || t.locked || t.files.isEmpty())
        return;

    if (!runner_.start(tab, {t.files, t.out.value_or(QString()), tab_look(tab).output_suffix, jobs_}))
        return;
    t.locked = true;
    batch_ = BatchNotes{};
    batch_.files = t.files;
    for (qsizetype i = 0; i < t.files.size(); ++i)
        batch_.index.insert(t.files.at(i), static_cast<int>(i));
    batch_.count = BatchCount(static_cast<int>(t.files.size()));
    batch_.clock.start();
    awake_.hold();
    emit running_changed(tab, true);
    _show_locks();
    _show_count(tab);
}

void WorkspaceSession::stop_batch(Tab tab)
{
    if (!processing() || !state(tab).locked)
        return;
    if (!dialogs_.ask(dialog_parent_, QStringLiteral("确认"), QStringLiteral("确定停止当前任务？")))
        return;
    runner_.stop_batch();
}

void WorkspaceSession::_show_count(Tab tab) { emit count_changed(tab, batch_.count.text(batch_.clock.elapsed())); }

void WorkspaceSession::_on_failed(Tab tab, const QString& path, const QString& reason, const QString& details)
{
    const QString line = first_line(reason);
    if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd()) {
        batch_.failures.insert(*at, {QFileInfo(path).fileName(), line, details});
        batch_.failed_paths.insert(*at, path);
        batch_.count.set_finished(*at);
    }
    TabState& t = state(tab);
    if (!t.files.contains(path))
        return;
    t.status[path].reason = line;
    emit file_failed(tab, path, line);
    _show_count(tab);
}

void WorkspaceSession::_on_stopped(Tab tab, const QStringList& left)
{
    batch_.left = left;
    TabState& t = state(tab);
    for (const QString& path : left)
        t.status.remove(path);
    emit files_waiting(tab, left);
}

void WorkspaceSession::_on_progress(Tab tab, const QString& path, double value, const QString& text)
{
    TabState& t = state(tab);
    // Only for a file still listed: a late update never brings back a cleared one.
    if (!t.files.contains(path))
        return;
    t.status.insert(path, {value, text});
    emit file_progress(tab, path, value, text);
    if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd() && processing()) {
        batch_.count.set_progress(*at, value);
        _show_count(tab);
    }
}

void WorkspaceSession::_on_finished(Tab tab, int ok, const QStringList& fails, const QStringList& reasons)
{
    Q_UNUSED(reasons)
    awake_.release();
    emit running_changed(tab, false);
    _show_locks();        // the other tab's start works again; this tab's list waits for its clear
    _files_changed(tab);  // the count label shows "{n} 个文件" again
    if (dialog_parent_ && !dialog_parent_->window()->isActiveWindow())
        QApplication::alert(dialog_parent_->window());

    const BatchNotes notes = std::move(batch_);
    batch_ = BatchNotes{};
    SummaryBox box;
    box.warning = !fails.isEmpty();
    box.title = QStringLiteral("完成");
    box.text =
        notes.left
            ? QStringLiteral("已停止：完成 %1，失败 %2，未处理 %3").arg(ok).arg(fails.size()).arg(notes.left->size())
            : batch_summary(tab, ok, fails);
    box.details = failure_details(notes.failures.values());
    const TabState& t = this->tab(tab);
    QStringList folders = t.out ? QStringList{*t.out} : notes.output_folders;
    if (folders.size() > FOLDERS_OPENED_MOST)
        folders = folders.mid(0, 1);
    if (!folders.isEmpty())
        box.actions.append(OPEN_FOLDER);
    if (!notes.failed_paths.isEmpty())
        box.actions.append(RETRY_FAILED);
    const int choice = dialogs_.summary(dialog_parent_, box);
    const QString chosen = choice >= 0 ? box.actions.value(choice) : QString();
    if (chosen == OPEN_FOLDER)
        _open_folders(folders);

    // The list goes a moment after the box is closed, failed files too;
    // files a stop left unhandled stay. A retry brings the failed ones back.
    const QStringList keep = notes.left.value_or(QStringList());
    const QStringList retry = chosen == RETRY_FAILED ? QStringList(notes.failed_paths.values()) : QStringList();
    QTimer::singleShot(clear_delay_ms_, this, [this, tab, keep, retry] {
        TabState& state_now = state(tab);
        state_now.locked = false;
        state_now.files = keep;
        state_now.status.clear();
        _show_locks();
        _files_changed(tab);
        // Fresh tiles for the files tried again.
        if (!retry.isEmpty())
            _add_paths(tab, retry, {});
    });
}

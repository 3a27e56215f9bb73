#include "workspace/workspace_session.h"

#include "ui_kit/dialogs.h"
#include "workspace/batch_log.h"
#include "workspace/batch_summary.h"
#include "workspace/tab_page.h"
#include "workspace/tab_session.h"
#include "workspace/workspace_screen.h"

#include "video_processor/jobs/job_queue.h"
#include "video_processor/video_processor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

const QString OPEN_FOLDER = QStringLiteral("打开输出目录");
const QString RETRY_FAILED = QStringLiteral("重试失败的文件");
// More folders than this and "打开输出目录" opens only the first: a batch
// from many folders must not flood the screen with windows.
constexpr qsizetype FOLDERS_OPENED_MOST = 3;

QString first_line(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }

}  // namespace

WorkspaceSession::WorkspaceSession(Dialogs& dialogs, QWidget* dialog_parent, const VideoProcessor& engine,
                                   BackgroundThreads& threads, int clear_delay_ms, int jobs, QObject* parent)
    : QObject(parent), dialogs_(dialogs), dialog_parent_(dialog_parent), clear_delay_ms_(clear_delay_ms),
      jobs_(jobs > 0 ? jobs : JobQueue::default_jobs()), runner_(engine)
{
    for (const Tab which : TABS)
        tabs_[index(which)] = new TabSession(which, dialogs, dialog_parent, threads, {}, this);
    connect(&runner_, &BatchRunner::progress, this, &WorkspaceSession::_on_progress);
    connect(&runner_, &BatchRunner::file_done, this, &WorkspaceSession::_on_done);
    connect(&runner_, &BatchRunner::file_failed, this, &WorkspaceSession::_on_failed);
    connect(&runner_, &BatchRunner::stopped, this, &WorkspaceSession::_on_stopped);
    connect(&runner_, &BatchRunner::finished, this, &WorkspaceSession::_on_finished);
}

const TabState& WorkspaceSession::tab(Tab which) const { return session(which).state(); }

void WorkspaceSession::attach(WorkspaceScreen& screen)
{
    for (const Tab tab : TABS) {
        TabPage* page = screen.page(tab);
        TabSession& session = this->session(tab);
        connect(page, &TabPage::add_requested, &session, &TabSession::add_files);
        connect(page, &TabPage::clear_requested, &session, &TabSession::clear_files);
        connect(page, &TabPage::choose_output_requested, &session, &TabSession::choose_output);
        connect(page, &TabPage::files_dropped, &session, &TabSession::drop_files);
        connect(page, &TabPage::remove_requested, &session, &TabSession::remove_file);
        connect(page, &TabPage::start_requested, this, [this, tab] { start_batch(tab); });
        connect(page, &TabPage::stop_requested, this, [this, tab] { stop_batch(tab); });
        // A batch of this tab still running (its list stays locked until cleared).
        page->follow(session, session.state().locked && processing());
    }
    // The new screen's tab title shows how far the running batch is.
    if (processing())
        batch_.tab->show_share(batch_.count.finished(), batch_.count.total());
    _show_locks();
}

void WorkspaceSession::cancel_drops()
{
    for (const Tab which : TABS)
        session(which).cancel_drops();
}

void WorkspaceSession::shutdown()
{
    cancel_drops();
    runner_.stop_for_close();
}

void WorkspaceSession::add_files(Tab which) { session(which).add_files(); }

void WorkspaceSession::clear_files(Tab which) { session(which).clear_files(); }

void WorkspaceSession::choose_output(Tab which) { session(which).choose_output(); }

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
    for (TabSession* tab : tabs_)
        tab->show_locks(processing() ? batch_.tab : nullptr);
}

void WorkspaceSession::start_batch(Tab tab)
{
    TabSession& session = this->session(tab);
    const TabState& t = session.state();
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
    _begin_batch(session, t.files);
}

bool WorkspaceSession::_begin_batch(TabSession& session, const QStringList& files)
{
    const TabState& t = session.state();
    const Tab tab = session.which();
    const JobQueue::Kind kind = tab == Tab::rest ? JobQueue::Kind::Restore : JobQueue::Kind::Process;
    if (!runner_.start({kind, files, t.out.value_or(QString()), tab_look(tab).output_suffix, jobs_}))
        return false;
    ++batch_number_;
    batch_ = BatchNotes{};
    batch_.tab = &session;
    batch_.files = files;
    for (qsizetype i = 0; i < files.size(); ++i)
        batch_.index.insert(files.at(i), static_cast<int>(i));
    for (const QString& path : t.files)
        if (!batch_.index.contains(path))
            batch_.kept.append(path);
    batch_.count = BatchCount(static_cast<int>(files.size()));
    batch_.clock.start();
    awake_.hold();
    session.lock_for_batch();
    _show_locks();
    _show_count();
    return true;
}

bool WorkspaceSession::ask_about_batch(const QString& title, const QString& text)
{
    const int asked_during = batch_number_;
    if (!dialogs_.ask(dialog_parent_, title, text, Premise::running_batch))
        return false;
    // The batch may have ended while the box was open: the yes is about nothing.
    return processing() && batch_number_ == asked_during;
}

void WorkspaceSession::stop_batch(Tab tab)
{
    if (!processing() || !session(tab).state().locked)
        return;
    if (ask_about_batch(QStringLiteral("确认"), QStringLiteral("确定停止当前任务？")))
        runner_.stop_by_user();
}

void WorkspaceSession::_show_count()
{
    batch_.tab->show_count(batch_.count.text(batch_.clock.elapsed()));
    batch_.tab->show_share(batch_.count.finished(), batch_.count.total());
}

void WorkspaceSession::_on_done(const QString& path, const QString& output)
{
    const QString folder = QFileInfo(output).absolutePath();
    if (!batch_.output_folders.contains(folder))
        batch_.output_folders.append(folder);
    if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd())
        batch_.count.set_finished(*at);
    if (batch_.tab->set_file_state(path, FileState::done()))
        _show_count();
}

void WorkspaceSession::_on_failed(const QString& path, const QString& reason, const QString& details)
{
    const QString line = first_line(reason);
    if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd()) {
        batch_.failures.insert(*at, {path, {QFileInfo(path).fileName(), line, details}});
        batch_.count.set_finished(*at);
    }
    if (batch_.tab->set_file_state(path, FileState::failed(line)))
        _show_count();
}

void WorkspaceSession::_on_stopped(const QStringList& left)
{
    batch_.left = left;
    for (const QString& path : left)
        batch_.tab->set_file_state(path, FileState::stopped());
}

void WorkspaceSession::_on_progress(const QString& path, double value, const QString& text)
{
    if (!batch_.tab->set_file_state(path, FileState::running(value, text)))
        return;
    if (const auto at = batch_.index.constFind(path); at != batch_.index.constEnd() && processing()) {
        batch_.count.set_progress(*at, value);
        _show_count();
    }
}

// What the summary shows and what its buttons lead to.
struct WorkspaceSession::Summary {
    TabSession* tab;
    SummaryBox box;
    QStringList folders;       // opened by OPEN_FOLDER
    QStringList failed_paths;  // tried again by RETRY_FAILED
    QStringList keep;          // listed files that stay after the clear
};

void WorkspaceSession::_on_finished(int ok)
{
    const BatchNotes notes = std::move(batch_);
    batch_ = BatchNotes{};
    TabSession* tab = notes.tab;
    awake_.release();
    _show_locks();  // the other tab's start works again; this tab's list waits for its clear
    tab->show_batch_end();
    if (dialog_parent_ && !dialog_parent_->window()->isActiveWindow())
        QApplication::alert(dialog_parent_->window());
    // "Stop?" or "close and stop?" would now ask about nothing: gone before the summary.
    dialogs_.close_batch_questions();

    Summary summary{tab, {}, {}, {}, {}};
    QStringList fails;
    QList<FailedFile> details;
    for (const Failure& failure : notes.failures) {
        fails.append(failure.shown.name);
        summary.failed_paths.append(failure.path);
        details.append(failure.shown);
    }
    SummaryBox& box = summary.box;
    box.warning = !fails.isEmpty();
    box.title = QStringLiteral("完成");
    box.text =
        notes.left
            ? QStringLiteral("已停止：完成 %1，失败 %2，未处理 %3").arg(ok).arg(fails.size()).arg(notes.left->size())
            : batch_summary(tab->which(), ok, fails);
    box.details = failure_details(details);
    const TabState& t = tab->state();
    summary.folders = t.out ? QStringList{*t.out} : notes.output_folders;
    if (summary.folders.size() > FOLDERS_OPENED_MOST)
        summary.folders = summary.folders.mid(0, 1);
    if (!summary.folders.isEmpty())
        box.actions.append(OPEN_FOLDER);
    if (!summary.failed_paths.isEmpty())
        box.actions.append(RETRY_FAILED);
    // Files a stop left unhandled stay, and so do those a retry did not take.
    QSet<QString> staying(notes.kept.cbegin(), notes.kept.cend());
    if (notes.left)
        staying.unite(QSet<QString>(notes.left->cbegin(), notes.left->cend()));
    for (const QString& path : t.files)
        if (staying.contains(path))
            summary.keep.append(path);

    // A question still open (sign-out?) is answered first: never two boxes at one spot.
    dialogs_.when_none_open(tab, [this, summary] { _show_summary(summary); });
}

void WorkspaceSession::_show_summary(const Summary& summary)
{
    TabSession* tab = summary.tab;
    const int choice = dialogs_.summary(dialog_parent_, summary.box);
    const QString chosen = choice >= 0 ? summary.box.actions.value(choice) : QString();
    if (chosen == OPEN_FOLDER)
        _open_folders(summary.folders);

    // A retry starts at once on the failed files, on fresh tiles, without
    // asking again (unless another batch has started since).
    const bool retry = chosen == RETRY_FAILED;
    if (retry && !processing()) {
        tab->clear_after_batch(summary.keep, summary.failed_paths, nullptr);
        _begin_batch(*tab, summary.failed_paths);
        return;
    }
    // The list goes a moment after the box is closed, failed files too.
    const QStringList keep = summary.keep;
    const QStringList again = retry ? summary.failed_paths : QStringList();
    QTimer::singleShot(clear_delay_ms_, tab, [this, tab, keep, again] {
        tab->clear_after_batch(keep, again, processing() ? batch_.tab : nullptr);
    });
}

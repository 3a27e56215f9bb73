#include "workspace/workspace_session.h"

#include "ui_kit/dialogs.h"
#include "workspace/batch_log.h"
#include "workspace/batch_summary.h"
#include "workspace/tab_page.h"
#include "workspace/workspace_screen.h"

#include <video_processor.h>

#include <QTimer>

namespace {

// "*.*" is every file to the Windows dialog; elsewhere it would hide names without a dot.
#ifdef Q_OS_WIN
const QString VIDEO_FILTERS =
    QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*.*)");
#else
const QString VIDEO_FILTERS = QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*)");
#endif

}  // namespace

WorkspaceSession::WorkspaceSession(Dialogs& dialogs, QWidget* dialog_parent, const VideoProcessor& engine,
                                   int clear_delay_ms, QObject* parent)
    : QObject(parent), dialogs_(dialogs), dialog_parent_(dialog_parent), engine_(engine),
      clear_delay_ms_(clear_delay_ms), runner_(engine)
{
    connect(&runner_, &BatchRunner::progress, this, &WorkspaceSession::_on_progress);
    connect(&runner_, &BatchRunner::finished, this, &WorkspaceSession::_on_finished);
}

void WorkspaceSession::attach(WorkspaceScreen& screen)
{
    for (const Tab tab : TABS) {
        TabPage* page = screen.page(tab);
        connect(page, &TabPage::add_requested, this, [this, tab] { add_files(tab); });
        connect(page, &TabPage::clear_requested, this, [this, tab] { clear_files(tab); });
        connect(page, &TabPage::choose_output_requested, this, [this, tab] { choose_output(tab); });
        connect(page, &TabPage::start_requested, this, [this, tab] { start_batch(tab); });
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

        // Lists and folders outlive the screen: show them as they are.
        const TabState& t = this->tab(tab);
        page->show_files(t.files, t.status);
        if (t.out)
            page->show_output(*t.out);
        // A batch of this tab still running (its list stays locked until cleared).
        if (t.locked && processing())
            page->show_running(true);
    }
}

void WorkspaceSession::_files_changed(Tab tab)
{
    const TabState& t = this->tab(tab);
    emit files_changed(tab, t.files, t.status);
}

void WorkspaceSession::add_files(Tab tab)
{
    TabState& t = state(tab);
    if (t.locked)
        return;
    const QStringList chosen = dialogs_.open_files(dialog_parent_, QStringLiteral("选择视频文件"), VIDEO_FILTERS);
    for (const QString& path : chosen)
        if (!t.files.contains(path))  // exact text: another spelling of the same file is another entry
            t.files.append(path);
    _files_changed(tab);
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
    if (!engine_.check_ffmpeg()) {
        dialogs_.error(dialog_parent_, QStringLiteral("错误"), QStringLiteral("未找到 ffmpeg.exe\n请放到程序目录下"));
        return;
    }
    if (!dialogs_.ask(dialog_parent_, QStringLiteral("确认"), tab_look(tab).question.arg(t.files.size())))
        return;
    // The question box ran the event loop: check again that nothing started meanwhile.
    if (processing() || t.locked || t.files.isEmpty())
        return;

    if (!runner_.start(tab, {t.files, t.out.value_or(QString()), tab_look(tab).output_suffix}))
        return;
    t.locked = true;
    emit running_changed(tab, true);
}

void WorkspaceSession::_on_progress(Tab tab, const QString& path, double value, const QString& text)
{
    TabState& t = state(tab);
    // Only for a file still listed: a late update never brings back a cleared one.
    if (!t.files.contains(path))
        return;
    t.status.insert(path, {value, text});
    emit file_progress(tab, path, value, text);
}

void WorkspaceSession::_on_finished(Tab tab, int ok, const QStringList& fails, const QStringList& reasons)
{
    Q_UNUSED(reasons)
    emit running_changed(tab, false);
    const QString text = batch_summary(tab, ok, fails);
    if (fails.isEmpty())
        dialogs_.info(dialog_parent_, QStringLiteral("完成"), text);
    else
        dialogs_.warning(dialog_parent_, QStringLiteral("完成"), text);

    // The whole list goes a moment after the box is closed, failed files too.
    QTimer::singleShot(clear_delay_ms_, this, [this, tab] {
        state(tab).locked = false;
        clear_files(tab);
    });
}

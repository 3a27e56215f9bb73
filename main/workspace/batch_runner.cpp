#include "app.h"

#include "workspace_tab.h"

#include "round_btn.h"
#include "video_card.h"

#include <cancel_token.h>
#include <job_error.h>
#include <output_name.h>
#include <video_processor.h>

#include <QFile>
#include <QFileInfo>

// What a batch works on: copies taken when it starts, so the lists and
// folders of the interface thread are never shared with the batch thread.
struct App::BatchPlan {
    Tab tab;
    QStringList files;
    QString out_dir;  // empty: each file's own folder
    QString suffix;
    std::shared_ptr<CancelToken> cancel;
};

namespace {

const QString PREPARING = QStringLiteral("准备…");
const QString DONE = QStringLiteral("✓ 完成");
const QString FAILED = QStringLiteral("✗ 失败");
constexpr int MAX_NAMES_SHOWN = 3;

QString summary_text(bool restore, int ok, const QStringList& fails)
{
    if (fails.isEmpty())
        return restore ? QStringLiteral("全部还原成功！共 %1 个").arg(ok)
                       : QStringLiteral("全部处理成功！共 %1 个视频").arg(ok);
    QString text = QStringLiteral("成功 %1，失败 %2").arg(ok).arg(fails.size());
    if (restore)
        return text;
    QStringList lines;
    for (const QString& name : fails.first(std::min<qsizetype>(MAX_NAMES_SHOWN, fails.size())))
        lines.append(QStringLiteral("• ") + name);
    return text + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

}  // namespace

void App::_start_proc() { _start_batch(Tab::proc); }
void App::_start_rest() { _start_batch(Tab::rest); }
void App::_proc_done(int ok, const QStringList& fails) { _batch_done(Tab::proc, ok, fails); }
void App::_rest_done(int ok, const QStringList& fails) { _batch_done(Tab::rest, ok, fails); }

void App::_start_batch(Tab tab)
{
    TabItems t = _tab(tab);
    // A batch running on either tab, or this tab's finished list still
    // waiting to be cleared: the press does nothing.
    if (processing || t.locked)
        return;
    if (t.files.isEmpty()) {
        dialogs.warning(root, QStringLiteral("提示"), QStringLiteral("请先添加视频文件"));
        return;
    }
    if (!processor->check_ffmpeg()) {
        dialogs.error(root, QStringLiteral("错误"), QStringLiteral("未找到 ffmpeg.exe\n请放到程序目录下"));
        return;
    }
    if (!dialogs.ask(root, QStringLiteral("确认"), t.question.arg(t.files.size())))
        return;
    // The question box ran the event loop: check again that nothing started meanwhile.
    if (processing || t.locked || t.files.isEmpty())
        return;

    // The previous batch's thread posted its finish as its last act.
    if (batch_thread_.joinable())
        batch_thread_.join();
    batch_cancel_ = std::make_shared<CancelToken>();
    // The thread first: if none can be had, nothing is marked as running.
    batch_thread_ = std::thread([this, plan = BatchPlan{tab, t.files, t.out.value_or(QString()), t.output_suffix,
                                                        batch_cancel_}] { _batch_thread(plan); });
    processing = true;
    t.locked = true;
    if (t.btn)
        t.btn->cfg({QStringLiteral("disabled"), t.running_text, {}});
}

void App::_batch_thread(const BatchPlan& plan)
{
    const VideoProcessor& engine = *processor;
    const auto progress = [this, &plan](const QString& path, double val, const QString& text) {
        poster->post([this, tab = plan.tab, path, val, text] { _show_progress(tab, path, val, text); });
    };

    int ok = 0;
    QStringList fails;
    for (const QString& path : plan.files) {
        if (plan.cancel->cancelled())
            return;  // the window is closing: nobody waits for a summary
        progress(path, 5, PREPARING);
        QString output;
        try {
            // Created exclusively: nothing can take the name before the job writes it.
            output = output_name::reserve(path, plan.out_dir, plan.suffix);
            const auto report = [&](int percent, const QString& text) { progress(path, percent, text); };
            const bool written = plan.tab == Tab::rest
                                     ? engine.restore_video(path, output, report, plan.cancel.get())
                                     : engine.process_video(path, output, report, plan.cancel.get());
            if (!written)
                throw JobError(QStringLiteral("job failed"));
            progress(path, 100, DONE);
            ++ok;
        } catch (...) {
            // Whatever the job left under the reserved name goes, so the next
            // file of the same name takes the free name.
            if (!output.isEmpty())
                QFile::remove(output);
            if (plan.cancel->cancelled())
                return;
            fails.append(QFileInfo(path).fileName());
            progress(path, 0, FAILED);
        }
    }
    poster->post([this, tab = plan.tab, ok, fails] {
        tab == Tab::proc ? _proc_done(ok, fails) : _rest_done(ok, fails);
    });
}

void App::_show_progress(Tab tab, const QString& path, double val, const QString& text)
{
    TabItems t = _tab(tab);
    // Only for a file still listed: a late update never brings back a cleared one.
    if (!t.files.contains(path))
        return;
    t.status.insert(path, {val, text});
    if (VideoCard* card = t.cards.value(path))
        card->update_progress(val, text);
}

void App::_batch_done(Tab tab, int ok, const QStringList& fails)
{
    if (batch_thread_.joinable())
        batch_thread_.join();
    TabItems t = _tab(tab);
    processing = false;
    if (t.btn)
        t.btn->cfg({QStringLiteral("normal"), t.start_text, {}});

    const QString text = summary_text(tab == Tab::rest, ok, fails);
    if (fails.isEmpty())
        dialogs.info(root, QStringLiteral("完成"), text);
    else
        dialogs.warning(root, QStringLiteral("完成"), text);

    // The whole list goes a moment after the box is closed, failed files too.
    after(options().clear_delay_ms, [this, tab] {
        _tab(tab).locked = false;
        tab == Tab::proc ? _clear_proc() : _clear_rest();
    });
}

void App::_stop_batch()
{
    if (!batch_thread_.joinable())
        return;
    // The engine kills ffmpeg and removes its temporary folder; the batch
    // thread removes the unfinished output and ends without a summary.
    batch_cancel_->cancel();
    batch_thread_.join();
}

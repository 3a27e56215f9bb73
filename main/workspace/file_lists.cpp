/*
 * Adds, removes and clears the files of the two tabs and picks their output folders. The slots for
 * each tab only name the tab; the shared functions fetch its state through _tab() and keep the
 * ordered path list, the tiles and the statuses in step. After changing the list they arrange the
 * grid again and refresh the count.
 */
#include "app.h"

#include "workspace_tab.h"

#include "round_btn.h"
#include "styles.h"
#include "video_card.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// "*.*" is every file to the Windows dialog; elsewhere it would hide names without a dot.
#ifdef Q_OS_WIN
const QString VIDEO_FILTERS =
    QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*.*)");
#else
const QString VIDEO_FILTERS = QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*)");
#endif

constexpr qsizetype FOLDER_WHOLE = 23;  // longest path shown whole
constexpr qsizetype FOLDER_TAIL = 20;   // characters kept after "…"

// Takes a tile off the screen at once and deletes it once control is back in
// the event loop: it may be in its own remove mark's press handler.
void discard_tile(QWidget* grid, VideoCard* card)
{
    if (grid)
        grid->layout()->removeWidget(card);
    card->hide();
    card->deleteLater();
}

}  // namespace

QString elide_folder(const QString& path)
{
    // Counted in code points rather than UTF-16 units, so the cut cannot split a surrogate pair. A
    // path of 23 is shown whole; one of 24 becomes "…" and its last 20, 21 in all.
    const QList<uint> points = path.toUcs4();
    if (points.size() <= FOLDER_WHOLE)
        return path;
    const QList<uint> tail = points.mid(points.size() - FOLDER_TAIL);
    return QStringLiteral("…") + QString::fromUcs4(reinterpret_cast<const char32_t*>(tail.constData()), tail.size());
}

void App::_add_proc() { _add_files(Tab::proc); }
void App::_add_rest() { _add_files(Tab::rest); }
void App::_rm_proc(VideoCard* card) { _rm_card(Tab::proc, card); }
void App::_rm_rest(VideoCard* card) { _rm_card(Tab::rest, card); }
void App::_sel_proc_out() { _sel_out(Tab::proc); }
void App::_sel_rest_out() { _sel_out(Tab::rest); }

void App::_clear_proc()
{
    // The lock has to be checked here, because _clear_files() clears without looking at it.
    if (!proc_locked)
        _clear_files(Tab::proc);
}

void App::_clear_rest()
{
    if (!rest_locked)
        _clear_files(Tab::rest);
}

void App::_add_files(Tab tab)
{
    TabItems t = _tab(tab);
    if (t.locked)
        return;
    const QStringList chosen = dialogs.open_files(root, QStringLiteral("选择视频文件"), VIDEO_FILTERS);
    for (const QString& path : chosen) {
        if (t.files.contains(path))  // exact text: another spelling of the same file is another entry
            continue;
        t.files.append(path);
        _make_card(tab, path);
    }
    // Arranged once after the loop, not once for each added tile. A cancelled dialog that returns
    // no paths leaves the list as it was.
    _arrange(t.grid, t.files, t.cards);
    _refresh_count(tab);
}

void App::_make_card(Tab tab, const QString& path)
{
    TabItems t = _tab(tab);
    // Without a grid no tile is made, but the path added by the caller stays in the list.
    if (!t.grid)
        return;
    auto* card = new VideoCard(t.grid, path, [this, tab](VideoCard* c) { _rm_card(tab, c); }, thumbnails.get());
    if (t.green)
        apply_green_progress_style(*card->pbar);
    // A path may already have a status when its tile is built; the new tile then starts from that
    // progress.
    if (const auto status = t.status.constFind(path); status != t.status.constEnd())
        card->update_progress(status->first, status->second);
    t.cards.insert(path, card);
}

void App::_rm_card(Tab tab, VideoCard* card)
{
    TabItems t = _tab(tab);
    if (t.locked || !card)
        return;
    const QString path = card->filepath;
    t.files.removeOne(path);
    // The entry goes only if it still points to this tile, so another tile registered under the
    // same path is kept.
    if (t.cards.value(path) == card)
        t.cards.remove(path);
    t.status.remove(path);
    discard_tile(t.grid, card);
    _arrange(t.grid, t.files, t.cards);
    _refresh_count(tab);
}

void App::_clear_files(Tab tab)
{
    TabItems t = _tab(tab);
    t.files.clear();
    for (const QPointer<VideoCard>& card : std::as_const(t.cards))
        if (card)
            discard_tile(t.grid, card);
    t.cards.clear();
    t.status.clear();
    _arrange(t.grid, t.files, t.cards);
    _refresh_count(tab);
}

void App::_sel_out(Tab tab)
{
    TabItems t = _tab(tab);
    if (t.locked)
        return;
    const QString folder = dialogs.pick_folder(root, t.pick_title);
    // An empty answer keeps the folder chosen before.
    if (folder.isEmpty())
        return;
    // The full path is stored; only the label gets the shortened form.
    t.out = folder;
    if (t.out_lbl)
        t.out_lbl->setText(elide_folder(folder));
}

void App::_refresh_count(Tab tab)
{
    TabItems t = _tab(tab);
    if (t.cnt)
        t.cnt->setText(QStringLiteral("%1 个文件").arg(t.files.size()));
}

#include "app.h"

#include "card_canvas.h"
#include "screen_parts.h"
#include "workspace_tab.h"

#include "fonts.h"
#include "login_reply.h"
#include "palette.h"
#include "round_btn.h"
#include "styles.h"
#include "video_card.h"
#include "widget_colours.h"

#include <config.h>
#include <output_name.h>

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QJsonValue>
#include <QLabel>
#include <QTabWidget>

namespace {

QWidget* build_top_bar(App& app, QWidget* screen)
{
    QFrame* bar = make_band(screen, C::BG0, 52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QLabel* mark = make_label(bar, QStringLiteral("🎬"), mark_font(20), C::BLUE);
    mark->setContentsMargins(18, 10, 6, 10);
    row->addWidget(mark);
    QLabel* name = make_label(bar, config::APP_NAME, ui_font(12, true), C::TEXT0);
    name->setContentsMargins(0, 10, 0, 10);
    row->addWidget(name);
    row->addStretch(1);

    auto* right = new QWidget(bar);
    auto* right_row = new QHBoxLayout(right);
    right_row->setContentsMargins(14, 8, 14, 8);
    right_row->setSpacing(0);
    auto* logout = new RoundBtn(right, QStringLiteral("退出登录"), [&app] { app._logout(); }, 80, 34, C::BG2, C::BG3,
                                C::TEXT1, ui_font(9));
    add_padded(*right_row, logout, 3, 3);
    row->addWidget(right);
    return bar;
}

QWidget* build_footer(QWidget* screen)
{
    QFrame* bar = make_band(screen, C::BG0, 52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 20, 0);
    row->addStretch(1);
    row->addWidget(make_label(bar, QStringLiteral("客服微信：") + config::WECHAT_ID, ui_font(9), C::TEXT2));
    return bar;
}

QWidget* make_page(QTabWidget* notebook, const QString& title)
{
    auto* page = new QWidget;
    fill_background(*page, C::BG1);
    notebook->addTab(page, title);
    return page;
}

}  // namespace

void App::_show_main()
{
    // Sign-in results still under way are dropped from here on.
    _login_closed = true;
    _clear();
    _set_screen_size(1060, 760, 900, 680);

    QWidget* screen = _screen();
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(build_top_bar(*this, screen));

    QFrame* info = make_band(screen, C::BG2, 46);
    auto* info_row = new QHBoxLayout(info);
    info_row->setContentsMargins(0, 0, 0, 0);
    info_row->setSpacing(0);
    _load_avatar(info, user_data.value(QLatin1StringView("avatar")).toString());
    QLabel* nickname = make_label(info, nickname_of(user_data), ui_font(11, true), C::TEXT0);
    nickname->setContentsMargins(0, 12, 16, 12);
    info_row->addWidget(nickname);
    info_row->addStretch(1);
    column->addWidget(info);

    QFrame* body = make_band(screen, C::BG1);
    auto* body_column = new QVBoxLayout(body);
    body_column->setContentsMargins(16, 12, 16, 0);
    notebook = new QTabWidget(body);
    notebook->setStyleSheet(notebook_style_sheet());
    notebook->setFocusPolicy(Qt::NoFocus);
    body_column->addWidget(notebook);
    column->addWidget(body, 1);
    _build_proc_tab(make_page(notebook, QStringLiteral("  🎬  视频处理  ")));
    _build_rest_tab(make_page(notebook, QStringLiteral("  ↩️  视频还原  ")));

    column->addWidget(build_footer(screen));
    new WheelToCurrentTab(screen, notebook);

    // Lists and folders outlive the screen: show them as they are.
    _fill_tab(Tab::proc);
    _fill_tab(Tab::rest);
}

void App::_build_proc_tab(QWidget* page) { _build_tab(Tab::proc, page); }

void App::_build_rest_tab(QWidget* page) { _build_tab(Tab::rest, page); }

void App::_build_tab(Tab tab, QWidget* page)
{
    TabItems t = _tab(tab);
    const char* main_c1 = t.green ? C::GREEN : C::BLUE;
    const char* main_c2 = t.green ? C::GREEN_H : C::BLUE_H;
    const char* main_fg = t.green ? C::WHITE : C::TEXT0;

    auto* page_column = new QVBoxLayout(page);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(0);
    page_column->addSpacing(10);

    QFrame* controls = make_band(page, C::BG1);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto* add = new RoundBtn(controls, QStringLiteral("➕ 添加视频"), [this, tab] { _add_files(tab); }, 116, 36, main_c1,
                             main_c2, main_fg);
    add_padded(*row, add, 4, 4);
    auto* clear = new RoundBtn(controls, QStringLiteral("清空"),
                               [this, tab] { tab == Tab::proc ? _clear_proc() : _clear_rest(); }, 64, 36, C::BG3, C::BG4,
                               C::TEXT1);
    add_padded(*row, clear, 2, 2);

    auto* group = new QWidget(controls);
    auto* group_row = new QHBoxLayout(group);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->setSpacing(0);
    group_row->addWidget(make_label(group, QStringLiteral("输出目录："), ui_font(9), C::TEXT2));
    t.out_lbl = make_label(group, QStringLiteral("（同原目录）"), ui_font(9), C::CYAN);
    add_padded(*group_row, t.out_lbl, 4, 4);
    group_row->addWidget(new RoundBtn(group, QStringLiteral("选择"), [this, tab] { _sel_out(tab); }, 52, 28, C::BG3,
                                      C::BG4, C::TEXT1, ui_font(8)));
    add_padded(*row, group, 16, 16);

    row->addStretch(1);
    t.btn = new RoundBtn(controls, t.start_text, [this, tab] { tab == Tab::proc ? _start_proc() : _start_rest(); }, 120,
                         38, main_c1, main_c2, main_fg);
    add_padded(*row, t.btn, 4, 4);
    t.cnt = make_label(controls, QStringLiteral("0 个文件"), ui_font(9), C::TEXT2);
    add_padded(*row, t.cnt, 12, 12);
    page_column->addWidget(controls);

    t.grid = _make_grid(page, t.canvas);
}

QWidget* App::_make_grid(QWidget* page, QPointer<QScrollArea>& canvas)
{
    auto* container = new QWidget(page);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    auto* scroller = new CardCanvas(container, page);
    row->addWidget(scroller);
    static_cast<QBoxLayout*>(page->layout())->addWidget(container, 1);
    canvas = scroller;
    return scroller->grid();
}

void App::_arrange(QWidget* grid, const QStringList& files, const QHash<QString, QPointer<VideoCard>>& cards,
                   int columns)
{
    if (!grid)
        return;
    auto* layout = static_cast<QGridLayout*>(grid->layout());
    // Everything leaves the grid first (hidden, not destroyed) ...
    for (QWidget* child : grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        layout->removeWidget(child);
        child->hide();
    }
    // ... then the listed tiles come back in list order, rows of `columns`.
    for (qsizetype i = 0; i < files.size(); ++i) {
        VideoCard* card = cards.value(files.at(i));
        if (!card || card->parentWidget() != grid)
            continue;
        layout->addWidget(card, static_cast<int>(i / columns), static_cast<int>(i % columns), Qt::AlignCenter);
        card->show();
    }
}

void App::_fill_tab(Tab tab)
{
    TabItems t = _tab(tab);
    t.cards.clear();  // tiles of an earlier screen died with it
    for (const QString& path : std::as_const(t.files))
        _make_card(tab, path);
    _arrange(t.grid, t.files, t.cards);
    _refresh_count(tab);
    if (t.out && t.out_lbl)
        t.out_lbl->setText(elide_folder(*t.out));
    // A batch of this tab still running (its list stays locked until cleared).
    if (t.locked && processing && t.btn)
        t.btn->cfg({QStringLiteral("disabled"), t.running_text, {}});
}

App::TabItems App::_tab(Tab tab)
{
    if (tab == Tab::proc)
        return {proc_files, proc_cards, proc_out, proc_locked, proc_status, proc_out_lbl, proc_cnt, proc_btn,
                proc_grid, _proc_canvas, false, QStringLiteral("▶ 开始处理"), QStringLiteral("处理中…"),
                QStringLiteral("处理 %1 个视频？"), QStringLiteral("选择处理输出目录"), output_name::PROCESSED_SUFFIX};
    return {rest_files, rest_cards, rest_out, rest_locked, rest_status, rest_out_lbl, rest_cnt, rest_btn,
            rest_grid, _rest_canvas, true, QStringLiteral("↩️ 开始还原"), QStringLiteral("还原中…"),
            QStringLiteral("还原 %1 个视频？"), QStringLiteral("选择还原输出目录"), output_name::RESTORED_SUFFIX};
}

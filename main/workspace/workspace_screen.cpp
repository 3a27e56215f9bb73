/*
 * Stacks four bands in one column without gaps, the third holding the tabs and taking the spare
 * height. The constructor places what the build helpers return, and one of them also sets avatar_
 * on the way. Control leaves by signals alone: the sign-out button emits the screen's own, the
 * shortcut emits the current page's. Tab titles come back the other way, from each page to the
 * notebook.
 */
#include "workspace/workspace_screen.h"

#include "ui_kit/fonts.h"
#include "ui_kit/palette.h"
#include "ui_kit/plain_label.h"
#include "ui_kit/round_btn.h"
#include "ui_kit/screen_parts.h"
#include "ui_kit/styles.h"
#include "ui_kit/widget_colours.h"
#include "workspace/card_canvas.h"
#include "workspace/tab_page.h"

#include <config.h>

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>

WorkspaceScreen::WorkspaceScreen(const QString& nickname, ThumbnailPool* thumbnails, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(build_top_bar());
    column->addWidget(build_info_bar(nickname));

    QFrame* body = make_band(this, C::BG1);
    auto* body_column = new QVBoxLayout(body);
    // No bottom margin: with the column's spacing at 0, the notebook reaches right down to the
    // footer.
    body_column->setContentsMargins(16, 12, 16, 0);
    notebook_ = new QTabWidget(body);
    notebook_->setObjectName(QStringLiteral("notebook"));
    notebook_->setStyleSheet(notebook_style_sheet());
    body_column->addWidget(notebook_);
    column->addWidget(body, 1);
    // Made without a parent: addTab puts the page inside the notebook, which then deletes it along
    // with itself.
    proc_ = new TabPage(Tab::proc, thumbnails);
    notebook_->addTab(proc_, tab_look(Tab::proc).title);
    rest_ = new TabPage(Tab::rest, thumbnails);
    notebook_->addTab(rest_, tab_look(Tab::rest).title);
    // The tab's index is looked up at each change rather than captured, so a title still reaches
    // its own tab if the order changes.
    for (TabPage* page : {proc_, rest_})
        connect(page, &TabPage::title_changed, this,
                [this, page](const QString& title) { notebook_->setTabText(notebook_->indexOf(page), title); });

    column->addWidget(build_footer());
    new WheelToCurrentTab(this, notebook_);

    // Ctrl+O: the add dialog of the tab on show.
    auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    // Emitting the page's own signal sends the shortcut down the same path as any other add
    // request from that page. With no current page the cast gives null and the key does nothing.
    connect(add, &QShortcut::activated, this, [this] {
        if (auto* page = qobject_cast<TabPage*>(notebook_->currentWidget()))
            emit page->add_requested();
    });
}

// Qt sends a show event each time the screen is shown again, for instance after being hidden. The
// flag limits the focus move to the first, so later ones leave the user's focus where it was.
void WorkspaceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen opens with the focus on "添加视频", not on the first control
    // of the chain, sign-out: a stray Enter adds videos instead of signing out.
    if (!shown_before_) {
        shown_before_ = true;
        proc_->focus_add();
    }
}

QWidget* WorkspaceScreen::build_top_bar()
{
    QFrame* bar = make_band(this, C::BG0, 52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QLabel* mark = make_label(bar, QStringLiteral("🎬"), mark_font(20), C::BLUE);
    mark->setContentsMargins(18, 10, 6, 10);
    row->addWidget(mark);
    QLabel* name = make_label(bar, config::APP_NAME, ui_font(12, true), C::TEXT0);
    name->setContentsMargins(0, 10, 0, 10);
    row->addWidget(name);
    // The stretch takes the free width, which keeps the sign-out button at the right edge.
    row->addStretch(1);

    auto* right = new QWidget(bar);
    auto* right_row = new QHBoxLayout(right);
    right_row->setContentsMargins(14, 8, 14, 8);
    right_row->setSpacing(0);
    auto* logout = new RoundBtn(
        right, QStringLiteral("退出登录"), [this] { emit logout_requested(); }, 80, 34, C::BG2, C::BG3, C::TEXT1,
        ui_font(9));
    logout->setObjectName(QStringLiteral("logout_btn"));
    add_padded(*right_row, logout, 3, 3);
    row->addWidget(right);
    return bar;
}

QWidget* WorkspaceScreen::build_info_bar(const QString& nickname)
{
    QFrame* info = make_band(this, C::BG2, 46);
    auto* row = new QHBoxLayout(info);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Kept in a member because the picture arrives later through avatar_label(); the nickname is
    // fixed here and needs none.
    avatar_ = make_label(info, QStringLiteral("👤"), mark_font(18), C::TEXT1, C::BG2);
    avatar_->setObjectName(QStringLiteral("avatar_lbl"));
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setContentsMargins(14, 0, 6, 0);
    row->addWidget(avatar_);
    QLabel* name = make_label(info, nickname, ui_font(11, true), C::TEXT0);
    name->setObjectName(QStringLiteral("nickname_lbl"));
    name->setContentsMargins(0, 12, 16, 12);
    row->addWidget(name);
    row->addStretch(1);
    return info;
}

QWidget* WorkspaceScreen::build_footer()
{
    QFrame* bar = make_band(this, C::BG0, 52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 20, 0);
    // A stretch ahead of the label pushes it right, up to the 20 px margin.
    row->addStretch(1);
    row->addWidget(make_label(bar, QStringLiteral("客服微信：") + config::WECHAT_ID, ui_font(9), C::TEXT2));
    return bar;
}

/*
 * Drives a whole App from a test by finding its widgets by object name and pressing them as a user
 * would. The constructor builds the App, signs in and waits for the screen. The actions queue a
 * scripted answer first, then press the button that asks for it. Widgets are looked up anew on
 * each call, so a pointer obtained before sign_in_again() should be fetched again afterwards.
 */
#include "workspace_fixture.h"

#include "gui_events.h"
#include "signin/signin_session.h"
#include "ui_kit/round_btn.h"
#include "widgets/video_card.h"
#include "workspace/card_canvas.h"
#include "workspace/tab_page.h"
#include "workspace/tab_session.h"
#include "workspace/tile_grid_layout.h"
#include "workspace/workspace_session.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

using test_gui::named;

namespace {

// Joins the tab's name and an ending: a name "x" with "_btn" gives "x_btn".
QString name_of(Tab tab, const char* ending) { return tab_look(tab).name + QLatin1StringView(ending); }

}  // namespace

Workspace::Workspace(ScriptedDialogs& scripted, const QJsonObject& user, std::unique_ptr<VideoProcessor> processor,
                     int jobs, int clear_delay_ms)
    : dialogs(scripted)
{
    AppOptions options;
    options.batch_jobs = jobs;
    options.clear_delay_ms = clear_delay_ms;
    // The app gets the address of the caller's object, so that object must outlive this Workspace.
    options.dialogs = &dialogs;
    options.show_first_screen = false;
    options.welcome_delay_ms = 0;
    options.processor = processor ? std::move(processor) : std::make_unique<VideoProcessor>();
    app = std::make_unique<App>(std::move(options));
    // The workspace screen follows a held sign-in.
    app->signin().sign_in(QStringLiteral("token"), user);
    QVERIFY2(QTest::qWaitFor([this] { return page(Tab::proc) != nullptr; }, 10000), "no workspace screen");
}

void Workspace::sign_in_again()
{
    // Held in a local copy, so the argument does not depend on session data that signing in may
    // replace.
    const QJsonObject user = app->signin().user_data();
    app->signin().sign_in(QStringLiteral("token"), user);
}

Workspace::~Workspace() = default;

TabPage* Workspace::page(Tab tab) const { return named<TabPage>(root(), name_of(tab, "_page")); }

RoundBtn* Workspace::button(Tab tab, const char* ending) const { return named<RoundBtn>(root(), name_of(tab, ending)); }

QLabel* Workspace::cnt(Tab tab) const { return named<QLabel>(root(), name_of(tab, "_cnt")); }

QLabel* Workspace::out_lbl(Tab tab) const { return named<QLabel>(root(), name_of(tab, "_out_lbl")); }

QWidget* Workspace::grid(Tab tab) const { return named<QWidget>(root(), name_of(tab, "_grid")); }

CardCanvas* Workspace::canvas(Tab tab) const
{
    // Unlike the other names, this one starts with an underscore: "_x_canvas" for a tab named "x".
    return named<CardCanvas>(root(), QLatin1Char('_') + name_of(tab, "_canvas"));
}

QTabWidget* Workspace::notebook() const { return named<QTabWidget>(root(), QStringLiteral("notebook")); }

QLabel* Workspace::avatar_lbl() const { return named<QLabel>(root(), QStringLiteral("avatar_lbl")); }

VideoCard* Workspace::card(Tab tab, const QString& path) const
{
    TabPage* tab_page = page(tab);
    return tab_page ? tab_page->card(path) : nullptr;
}

const TabState& Workspace::state(Tab tab) const { return app->workspace().tab(tab); }

void Workspace::add(Tab tab, const QStringList& paths)
{
    // Queued before the press, because the dialog takes its answer while the press is being
    // handled.
    dialogs.files.enqueue(paths);
    press(button(tab, "_add_btn"));
    // Tiles are built a slice at a time: wait for the last.
    QVERIFY2(QTest::qWaitFor([&] { return page(tab)->tiles_waiting() == 0; }, 10000), "tiles still being built");
}

void Workspace::drop(Tab tab, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    // The event keeps only a pointer to `data`, which therefore has to live until the handler
    // returns.
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the page: the application passes a drop on only within a
    // drag the window system started.
    static_cast<QObject*>(page(tab))->event(&event);
    const TabSession& session = app->workspace().session(tab);
    // The walk is awaited before the tiles: until it ends, no tiles waiting may only mean that
    // none were asked for yet.
    QVERIFY2(QTest::qWaitFor([&] { return !session.drop_pending(); }, 10000), "dropped folders still being walked");
    QVERIFY2(QTest::qWaitFor([&] { return page(tab)->tiles_waiting() == 0; }, 10000), "tiles still being built");
}

void Workspace::choose(Tab tab, const QString& folder)
{
    dialogs.folders.enqueue(folder);
    press(button(tab, "_sel_btn"));
}

void Workspace::start(Tab tab, bool yes)
{
    dialogs.answers.enqueue(yes);
    press(start_btn(tab));
}

void press(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton); }

QPair<int, int> grid_position(const VideoCard* card)
{
    // The card needs a parent widget; a parent with no layout, or another kind, gives null here
    // and so (-1, -1).
    auto* layout = dynamic_cast<TileGridLayout*>(card->parentWidget()->layout());
    return layout ? layout->position_of(card) : QPair<int, int>{-1, -1};
}

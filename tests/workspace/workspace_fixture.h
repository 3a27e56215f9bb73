#pragma once

#include "app/app.h"
#include "scripted_dialogs.h"
#include "workspace/tab.h"

#include "video_processor/video_processor.h"

#include <QJsonObject>
#include <QList>

#include <memory>

class CardCanvas;
class QLabel;
class QTabWidget;
class RoundBtn;
class TabPage;
class VideoCard;

// An App showing the workspace screen for a signed-in `user`, with scripted
// dialogs; the screen's widgets found by their object names.
struct Workspace {
    ScriptedDialogs& dialogs;
    std::unique_ptr<App> app;

    // `processor`: null for a default one. `jobs`: files a batch handles at
    // once (one keeps the order of events fixed).
    // `clear_delay_ms`: from a summary's close to its list's clear.
    explicit Workspace(ScriptedDialogs& dialogs, const QJsonObject& user = {},
                       std::unique_ptr<VideoProcessor> processor = nullptr, int jobs = 1, int clear_delay_ms = 1500);
    ~Workspace();

    QWidget* root() const { return app->window(); }
    TabPage* page(Tab tab) const;
    // A control of the tab by its name's ending: "_btn" (start), "_add_btn",
    // "_clear_btn", "_sel_btn".
    RoundBtn* button(Tab tab, const char* ending) const;
    RoundBtn* start_btn(Tab tab) const { return button(tab, "_btn"); }
    QLabel* cnt(Tab tab) const;
    QLabel* out_lbl(Tab tab) const;
    QWidget* grid(Tab tab) const;
    CardCanvas* canvas(Tab tab) const;
    QTabWidget* notebook() const;
    QLabel* avatar_lbl() const;
    VideoCard* card(Tab tab, const QString& path) const;
    const TabState& state(Tab tab) const;
    bool processing() const { return app->processing(); }
    // The same user signs in again: a new workspace screen replaces the shown one.
    void sign_in_again();

    // Presses the tab's add button; its open dialog returns `paths`.
    void add(Tab tab, const QStringList& paths);
    void add_proc(const QStringList& paths) { add(Tab::proc, paths); }
    void add_rest(const QStringList& paths) { add(Tab::rest, paths); }
    // Drops `urls` on the tab's page, then waits for their walk and their tiles.
    void drop(Tab tab, const QList<QUrl>& urls);
    // Presses "选择"; the picker returns `folder`.
    void choose(Tab tab, const QString& folder);
    // Presses the start button and answers the question with `yes`.
    void start(Tab tab, bool yes = true);
};

// A press of the left button, which is what runs a RoundBtn's command.
void press(QWidget* widget);

// The tile's position in its grid, as (row, column); (-1, -1) when not laid out.
QPair<int, int> grid_position(const VideoCard* card);

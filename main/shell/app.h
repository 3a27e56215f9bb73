#pragma once

#include "background_threads.h"
#include "dialogs.h"
#include "task_poster.h"

#include <video_processor.h>

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

class QLabel;
class QScrollArea;
class QTabWidget;
class QWidget;
class RoundBtn;
class ServiceClient;
class ThumbnailPool;
class VideoCard;
class CancelToken;

// What App is given instead of reaching for globals; tests fill it with a
// scripted Dialogs, a local service and a processor of their choice.
struct AppOptions {
    Dialogs* dialogs = nullptr;                          // required, outlives App
    std::shared_ptr<const ServiceClient> service;        // null: built from config
    std::unique_ptr<VideoProcessor> processor;           // null: located in the working directory
    bool show_first_screen = true;                       // false: tests build screens themselves
    int poll_interval_ms = 2000;
    int welcome_delay_ms = 900;
    int clear_delay_ms = 1500;
    // Desktop shortcut step after sign-in (the real one does nothing off Windows).
    std::function<void()> create_shortcut;
};

// The application object: the main window, the state that survives a change
// of screen, and the services of the interface thread.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options);
    ~App() override;

    // Shows the window and runs the event loop until it is closed.
    int run();

    // ---- shell ------------------------------------------------------------------
    QWidget* root = nullptr;  // the one top-level window
    std::unique_ptr<VideoProcessor> processor;
    Dialogs& dialogs;
    std::shared_ptr<const ServiceClient> service;
    std::shared_ptr<TaskPoster> poster;
    std::unique_ptr<ThumbnailPool> thumbnails;
    // Service calls and the avatar download; stopped and joined at shutdown.
    BackgroundThreads background_work;

    // Timers on the interface thread; a handle cancels a pending one.
    int after(int ms, std::function<void()> task);
    void after_cancel(int handle);

    void _clear();          // destroys the current screen
    QWidget* _screen();     // the current screen's container (after _clear, a new empty one)
    void _center();         // centres the size just set on the screen
    void _set_screen_size(int w, int h, int min_w = 0, int min_h = 0);
    // Stops what the window's close must not leave behind (batch job, thumbnails).
    void _shutdown();

    // ---- sign-in state ------------------------------------------------------------
    std::optional<QString> token;
    QJsonObject user_data;
    std::optional<int> _login_poll_id;
    std::optional<QString> _login_session;
    bool _login_closed = false;
    // Bumped by every QR request; replies carry the generation (and session) they
    // answer, so a superseded QR reply or poll chain is dropped.
    quint64 _login_generation = 0;
    // Stopped with each new QR request, so superseded requests stop waiting.
    std::stop_source _login_requests;

    // ---- workspace state --------------------------------------------------------
    // Lists, tile paths and folders survive sign-out; _show_main rebuilds the tiles.
    QStringList proc_files, rest_files;
    QHash<QString, QPointer<VideoCard>> proc_cards, rest_cards;
    bool processing = false;
    std::optional<QString> proc_out, rest_out;
    // A tab's list belongs to its batch from the start until it is cleared after
    // the summary: its add, clear, remove, choose and start controls do nothing.
    bool proc_locked = false, rest_locked = false;
    // Last progress shown per path, so a rebuilt screen's tiles show where a batch is.
    QHash<QString, std::pair<double, QString>> proc_status, rest_status;

    // ---- sign-in screen (valid while shown) ------------------------------------
    QPointer<QWidget> login_qr_frame;
    QPointer<QLabel> login_qr_lbl;
    QPointer<QLabel> login_status;
    QPointer<RoundBtn> login_refresh_btn;

    void _check_login();
    void _show_login();
    void _start_login_qr();
    void _on_login_qr(quint64 generation, const QJsonValue& reply);
    void _poll_login();
    void _on_login_poll(quint64 generation, const QString& session, const QJsonValue& reply);
    void _set_login_status(const QString& text, const char* colour = nullptr);
    void _logout();

    // ---- workspace screen (valid while shown) ----------------------------------
    QPointer<QLabel> proc_out_lbl, rest_out_lbl;
    QPointer<QLabel> proc_cnt, rest_cnt;
    QPointer<RoundBtn> proc_btn, rest_btn;
    QPointer<QWidget> proc_grid, rest_grid;
    QPointer<QScrollArea> _proc_canvas, _rest_canvas;
    QPointer<QTabWidget> notebook;
    QPointer<QLabel> avatar_lbl;

    void _show_main();
    void _load_avatar(QWidget* info_bar, const QString& url);
    void _build_proc_tab(QWidget* page);
    void _build_rest_tab(QWidget* page);
    void _add_proc();
    void _add_rest();
    void _rm_proc(VideoCard* card);
    void _rm_rest(VideoCard* card);
    void _clear_proc();
    void _clear_rest();
    void _sel_proc_out();
    void _sel_rest_out();
    // A tab's card grid under its control row: the frame that holds the tiles.
    QWidget* _make_grid(QWidget* page, QPointer<QScrollArea>& canvas);
    // Tiles of `files` in rows of `columns`, list order; other children of the grid are hidden.
    static void _arrange(QWidget* grid, const QStringList& files, const QHash<QString, QPointer<VideoCard>>& cards,
                         int columns = 4);

    // ---- batch runner -----------------------------------------------------------
    void _start_proc();
    void _start_rest();
    void _proc_done(int ok, const QStringList& fails);
    void _rest_done(int ok, const QStringList& fails);
    // Window close: kill the running job's ffmpeg, remove its temporary folder
    // and unfinished output, and wait for the batch thread to end.
    void _stop_batch();

    const AppOptions& options() const { return options_; }

private:
    AppOptions options_;
    QPointer<QWidget> screen_;
    int next_timer_ = 1;
    QHash<int, QObject*> timers_;

    // Workspace internals (workspace unit): both tabs run the same code on their own items.
    enum class Tab { proc, rest };
    struct TabItems;  // workspace/workspace_tab.h
    struct BatchPlan;
    TabItems _tab(Tab tab);
    void _build_tab(Tab tab, QWidget* page);
    void _fill_tab(Tab tab);
    void _make_card(Tab tab, const QString& path);
    void _add_files(Tab tab);
    void _rm_card(Tab tab, VideoCard* card);
    void _clear_files(Tab tab);
    void _sel_out(Tab tab);
    void _refresh_count(Tab tab);
    void _show_progress(Tab tab, const QString& path, double val, const QString& text);
    void _start_batch(Tab tab);
    void _batch_thread(const BatchPlan& plan);  // the batch thread: touches no widget, no list
    void _batch_done(Tab tab, int ok, const QStringList& fails);
    std::thread batch_thread_;
    std::shared_ptr<CancelToken> batch_cancel_;
};

#pragma once

#include "runtime/background_threads.h"

#include "video_processor/video_processor.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Dialogs;
class ServiceClient;
class SignInSession;
class ThumbnailPool;
class WorkspaceSession;
class QLabel;
class QWidget;

// What App is given instead of reaching for globals; tests fill it with a
// scripted Dialogs, a local service and a processor of their choice.
struct AppOptions {
    Dialogs* dialogs = nullptr;                    // required, outlives App
    std::shared_ptr<const ServiceClient> service;  // null: built from config
    std::unique_ptr<VideoProcessor> processor;     // null: a default one
    bool show_first_screen = true;                 // false: no screen until a sign-in is held
    int poll_interval_ms = 2000;
    int welcome_delay_ms = 900;
    int clear_delay_ms = 1500;
    int batch_jobs = 0;  // files a batch handles at once; 0: one per core, at most 4
    // Desktop shortcut step after sign-in (the real one does nothing off Windows).
    std::function<void()> create_shortcut;
};

// The application shell: the one window and the screen on show in it, the
// engine, the services of the interface thread (dialogs, timers, background
// threads, thumbnails). The sign-in and the workspace keep their own state
// in SignInSession and WorkspaceSession, and the
// screens' buttons lead there: the sessions connect to the screens' signals
// (LoginScreen::refresh_requested, WorkspaceSession::attach). App switches
// the screens: to the workspace on SignInSession::confirmed, back to the
// sign-in on the workspace's logout_requested.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options);
    ~App() override;

    // Shows the window and runs the event loop until it is closed.
    int run();

    // The one top-level window; the screens are found in it by object name.
    QWidget* window() const { return root; }
    SignInSession& signin() const { return *signin_; }
    WorkspaceSession& workspace() const { return *workspace_; }
    // True while a batch runs.
    bool processing() const;

    // Timers on the interface thread; a handle cancels a pending one.
    int after(int ms, std::function<void()> task);
    void after_cancel(int handle);

private:
    void _clear();       // destroys the current screen
    QWidget* _screen();  // the current screen's container (after _clear, a new empty one)
    void _center();      // centres the size just set on the screen
    void _set_screen_size(int w, int h, int min_w = 0, int min_h = 0);
    // Stops what the window's close must not leave behind (batch job,
    // folder walks, thumbnails).
    void _shutdown();
    // The window's close: during a batch, asks first; true when it may close.
    bool _close_window();

    // ---- screens, and the operations their buttons lead to ------------------
    void _check_login();
    void _show_login();
    void _start_login_qr();
    void _logout();
    void _show_main();
    void _load_avatar(QLabel* label, const QString& url);

    QWidget* root = nullptr;  // the one top-level window
    std::unique_ptr<VideoProcessor> processor;
    Dialogs& dialogs;
    std::shared_ptr<const ServiceClient> service;
    std::unique_ptr<ThumbnailPool> thumbnails;
    // Service calls, the avatar download, dropped folders' walks; stopped and
    // joined at shutdown.
    BackgroundThreads background_work;

    AppOptions options_;
    QPointer<QWidget> screen_;
    int next_timer_ = 1;
    QHash<int, QObject*> timers_;
    SignInSession* signin_ = nullptr;        // child
    WorkspaceSession* workspace_ = nullptr;  // child
};

#include "app/app.h"

#include "app/app_log.h"
#include "app/main_window.h"
#include "service/service_client.h"
#include "service/tls_settings.h"
#include "signin/signin_session.h"
#include "ui_kit/dialogs.h"
#include "ui_kit/palette.h"
#include "ui_kit/styles.h"
#include "ui_kit/widget_colours.h"
#include "widgets/thumbnail_pool.h"
#include "workspace/workspace_session.h"

#include "video_processor/video_processor.h"
#include <config.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Floor division, as the centring rule wants for a window larger than the screen.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

App::App(AppOptions options) : dialogs(*options.dialogs), options_(std::move(options))
{
    auto* window = new MainWindow([this] { return _close_window(); });
    root = window;
    root->setWindowTitle(config::APP_NAME + QStringLiteral("  v") + config::APP_VERSION);
    root->resize(1060, 760);
    fill_background(*root, C::BG1);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's minimum is the screen's own (_set_screen_size), not what its widgets need.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install_styles(*application);

    processor = options_.processor ? std::move(options_.processor) : std::make_unique<VideoProcessor>();
    service = options_.service ? options_.service
                               : std::make_shared<const ServiceClient>(config::API_BASE_URL,
                                                                       make_tls_settings(config::EXTRA_CA_FILE));
    thumbnails = std::make_unique<ThumbnailPool>();
    signin_ = new SignInSession(service, background_work, {options_.poll_interval_ms, options_.create_shortcut}, this);
    connect(signin_, &SignInSession::confirmed, this,
            [this] { after(options_.welcome_delay_ms, [this] { _show_main(); }); });
    workspace_ = new WorkspaceSession(dialogs, root, *processor, background_work, options_.clear_delay_ms,
                                      options_.batch_jobs, this);

    _center();
    if (options_.show_first_screen)
        _check_login();
}

// The sessions are children of App, but QObject deletes children only after App's own members are
// gone, hence the explicit deletes.
App::~App()
{
    _shutdown();
    delete root;
    // Before the engine they refer to.
    delete workspace_;
    delete signin_;
}

int App::run()
{
    root->show();
    return QApplication::exec();
}

// Runs the task once after ms milliseconds. Handles count up from 1.
int App::after(int ms, std::function<void()> task)
{
    const int handle = next_timer_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, handle, timer, task = std::move(task)] {
        // Forgotten before the task runs, so a task that cancels its own handle does nothing.
        timers_.remove(handle);
        timer->deleteLater();
        // An exception must not travel through Qt's event loop, so it is logged and dropped here.
        try {
            task();
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "timer task failed:" << error.what();
        } catch (...) {
            qCWarning(lcApp) << "timer task failed";
        }
    });
    timers_.insert(handle, timer);
    timer->start(ms);
    return handle;
}

void App::after_cancel(int handle)
{
    // A handle that is unknown, already cancelled or already fired gives null and is ignored.
    if (QObject* timer = timers_.take(handle)) {
        static_cast<QTimer*>(timer)->stop();
        timer->deleteLater();
    }
}

void App::_clear()
{
    // Deferred deletion: the widget whose handler switched screens may still be on the stack.
    if (screen_) {
        screen_->hide();
        root->layout()->removeWidget(screen_);
        screen_->deleteLater();
        screen_ = nullptr;
    }
}

// Creates the container on first use after _clear. The old one may still await deletion then, but
// screen_ no longer points to it.
QWidget* App::_screen()
{
    if (!screen_) {
        screen_ = new QWidget(root);
        root->layout()->addWidget(screen_);
        screen_->show();
    }
    return screen_;
}

void App::_center()
{
    QScreen* screen = root->screen() ? root->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // A window larger than the screen (the workspace on a 1080p laptop at
    // 150 %) would start above and left of it, its title bar and sign-out
    // button out of reach: it starts at the usable area's corner instead.
    const QRect usable = screen->availableGeometry();
    root->move(std::max(usable.x(), area.x() + floor_half(area.width() - root->width())),
               std::max(usable.y(), area.y() + floor_half(area.height() - root->height())));
}

void App::_set_screen_size(int w, int h, int min_w, int min_h)
{
    // Set before the resize, which the previous screen's larger minimum would otherwise limit.
    root->setMinimumSize(min_w, min_h);
    root->resize(w, h);
    _center();
}

bool App::_close_window()
{
    // The question is about the running batch: when the batch ends while it
    // is open, it closes unanswered, the summary shows, and the window stays
    // (a later close has nothing to stop and asks nothing).
    if (processing() && !workspace_->ask_about_batch(
                            QStringLiteral("确认"), QStringLiteral("正在处理视频，确定退出吗？未完成的文件将被删除。")))
        return false;
    _shutdown();
    return true;
}

void App::_shutdown()
{
    workspace_->shutdown();  // the running batch, without a summary
    if (thumbnails)
        thumbnails->stop();
    background_work.stop_all();
}

#include "app/app.h"

#include "service/login_reply.h"
#include "service/service_client.h"
#include "signin/login_screen.h"
#include "signin/signin_session.h"
#include "ui_kit/dialogs.h"
#include "widgets/thumbnail_pool.h"
#include "workspace/avatar.h"
#include "workspace/workspace_screen.h"
#include "workspace/workspace_session.h"

#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Puts `screen` into the window's screen container, filling it.
template <class Screen>
Screen* fill(QWidget* container, Screen* screen)
{
    // Constructed on the container, the layout installs itself there, and addWidget makes the
    // screen the container's child, so both go when it is destroyed.
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    return screen;
}

}  // namespace

void App::_check_login()
{
    // Every start begins at the sign-in screen; no earlier session is reused.
    _show_login();
}

void App::_show_login()
{
    _clear();
    signin_->close();
    // The resize further down grows each side on its own: a 520x640 window with a 560x600 hint
    // becomes 560x640.
    _set_screen_size(520, 640);

    QWidget* container = _screen();
    auto* screen = fill(container, new LoginScreen(container));
    // Qt drops these connections when the screen is destroyed, so signin_ does not go on
    // signalling a screen that is gone.
    connect(screen, &LoginScreen::refresh_requested, signin_, &SignInSession::start_qr);
    connect(signin_, &SignInSession::status_changed, screen, &LoginScreen::show_status);
    connect(signin_, &SignInSession::qr_loading, screen, &LoginScreen::show_qr_loading);
    connect(signin_, &SignInSession::qr_ready, screen, &LoginScreen::show_qr_image);
    connect(signin_, &SignInSession::qr_unavailable, screen, &LoginScreen::show_qr_unavailable);
    // Fonts larger than ours make the card grow: the window grows with it
    // rather than cut it off.
    root->resize(root->size().expandedTo(root->sizeHint()));
    // Comes last, since signals emitted before the connections exist would be lost to the screen.
    _start_login_qr();
}

void App::_start_login_qr() { signin_->start_qr(); }

void App::_logout()
{
    if (!dialogs.ask(root, QStringLiteral("确认"), QStringLiteral("确定退出登录？")))
        return;
    signin_->sign_out();
    workspace_->cancel_drops();
    _show_login();
}

void App::_show_main()
{
    // Sign-in results still under way are dropped from here on.
    signin_->close();
    _clear();
    _set_screen_size(1060, 760, 900, 680);

    // Read after close(), so closing a sign-in must keep the user record.
    const QJsonObject& user = signin_->user_data();
    QWidget* container = _screen();
    auto* screen = fill(container, new WorkspaceScreen(nickname_of(user), thumbnails.get(), container));
    connect(screen, &WorkspaceScreen::logout_requested, this, &App::_logout);
    _load_avatar(screen->avatar_label(), user.value(QLatin1StringView("avatar")).toString());
    workspace_->attach(*screen);
}

void App::_load_avatar(QLabel* label, const QString& url) { load_avatar(background_work, service->tls(), *label, url); }

bool App::processing() const { return workspace_->processing(); }

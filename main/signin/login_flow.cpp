#include "app.h"

#include "fonts.h"
#include "login_reply.h"
#include "login_widgets.h"
#include "palette.h"
#include "qr_image.h"
#include "service_client.h"
#include "shortcut.h"
#include "widget_colours.h"

#include <QJsonObject>
#include <QLabel>
#include <QUrl>

#include <exception>

namespace {

// Runs one service call on a thread of its own and hands the reply to the
// interface thread. The thread holds its own references to the client and
// the poster; after the window has closed the poster drops the reply.
void request_in_background(BackgroundThreads& threads, const std::shared_ptr<const ServiceClient>& service,
                           const std::shared_ptr<TaskPoster>& poster, const QString& endpoint,
                           std::stop_token stop, std::function<void(const QJsonValue&)> on_reply)
{
    try {
        threads.start([service, poster, endpoint, stop = std::move(stop), on_reply = std::move(on_reply)] {
            const QJsonValue reply = service->api(endpoint, std::nullopt, {}, stop);
            poster->post([on_reply, reply] { on_reply(reply); });
        });
    } catch (const std::exception&) {
        // No thread to be had: the request is lost, the refresh button starts over.
    }
}

// The desktop shortcut step, off the interface thread so the window stays live.
void run_shortcut_step(BackgroundThreads& threads, std::function<void()> step)
{
    try {
        threads.start([step = std::move(step)] {
            try {
                if (step)
                    step();
                else
                    create_shortcut();
            } catch (...) {
            }
        });
    } catch (const std::exception&) {
    }
}

}  // namespace

void App::_set_login_status(const QString& text, const char* colour)
{
    if (!login_status)
        return;  // the sign-in screen is gone
    login_status->setText(
        fit_lines(text, login_status->font(), LOGIN_CONTENT_W, LOGIN_STATUS_LINES));
    set_text_colour(*login_status, colour ? colour : C::TEXT1);
}

void App::_start_login_qr()
{
    _login_closed = false;
    if (_login_poll_id)
        after_cancel(*_login_poll_id);
    // Every chain of polls and every earlier QR request ends here; their
    // threads stop waiting for answers that would be dropped anyway.
    const quint64 generation = ++_login_generation;
    _login_requests.request_stop();
    _login_requests = std::stop_source();

    _set_login_status(QStringLiteral("⏳ 正在获取二维码…"), C::TEXT1);
    if (login_qr_lbl)
        show_qr_text(*login_qr_lbl, QStringLiteral("加载中…"), ui_font(10), C::TEXT2);

    request_in_background(background_work, service, poster, QStringLiteral("wx_login_start.php"),
                          _login_requests.get_token(), [this, generation](const QJsonValue& reply) { _on_login_qr(generation, reply); });
}

void App::_on_login_qr(quint64 generation, const QJsonValue& reply)
{
    if (_login_closed || generation != _login_generation)
        return;  // the screen is closed, or a later request superseded this one
    const QJsonObject fields = reply.toObject();

    if (!reply_truthy(fields.value(QLatin1StringView("success")))) {
        _set_login_status(QStringLiteral("❌ ") + reply_display(fields.value(QLatin1StringView("message")),
                                                               QStringLiteral("获取失败")),
                          C::RED);
        return;
    }

    // A session without a usable id could never be checked: report it like a failed request.
    _login_session = session_id_of(fields);
    if (!_login_session) {
        _set_login_status(QStringLiteral("❌ 获取失败"), C::RED);
        return;
    }

    const QString qr_url = reply_text(fields.value(QLatin1StringView("qr_url"))).value_or(QString());
    if (qr_url.isEmpty()) {
        _set_login_status(QStringLiteral("❌ 未获取到二维码地址"), C::RED);
        return;
    }

    const QImage image = make_qr_image(qr_url, LOGIN_QR_PX);
    if (!image.isNull()) {
        if (login_qr_lbl)
            show_qr_image(*login_qr_lbl, image);
        _set_login_status(QStringLiteral("📱 打开微信，扫描上方二维码"), C::TEXT0);
    } else {
        if (login_qr_lbl)
            show_qr_text(*login_qr_lbl, QStringLiteral("二维码组件不可用\n请安装二维码组件后显示二维码"), ui_font(9),
                         C::TEXT1);
        _set_login_status(QStringLiteral("⚠ 缺少二维码组件，请手动安装"), C::ORANGE);
    }
    _poll_login();
}

void App::_poll_login()
{
    if (_login_closed || !_login_session || _login_session->isEmpty())
        return;
    const quint64 generation = _login_generation;
    const QString session = *_login_session;
    const QString endpoint =
        QStringLiteral("wx_login_check.php?session_id=") + QString::fromLatin1(QUrl::toPercentEncoding(session));
    request_in_background(background_work, service, poster, endpoint, _login_requests.get_token(),
                          [this, generation, session](const QJsonValue& reply) {
        _on_login_poll(generation, session, reply);
    });
}

void App::_on_login_poll(quint64 generation, const QString& session, const QJsonValue& reply)
{
    // Replies of a chain that a refresh ended, or of an earlier session, are dropped.
    if (_login_closed || generation != _login_generation || session != _login_session)
        return;
    const QJsonObject fields = reply.toObject();
    const QString status =
        reply_text(fields.value(QLatin1StringView("status"))).value_or(QStringLiteral("waiting"));

    if (status == QLatin1StringView("confirmed")) {
        const QJsonValue user = fields.value(QLatin1StringView("user"));
        if (!user.isUndefined() && !user.isNull() && !user.isObject()) {
            // Nothing to sign in with: stop here and let the refresh button start over.
            _set_login_status(QStringLiteral("❌ 登录信息无效，请刷新二维码"), C::RED);
            return;
        }
        _login_closed = true;
        token = reply_text(fields.value(QLatin1StringView("token"))).value_or(QString());
        user_data = user.toObject();
        run_shortcut_step(background_work, options().create_shortcut);
        const QString nickname = nickname_of(user_data);
        _set_login_status(QStringLiteral("✅ 登录成功，欢迎 ") + nickname + QStringLiteral("！"), C::GREEN);
        after(options().welcome_delay_ms, [this] { _show_main(); });
        return;
    }
    if (status == QLatin1StringView("expired")) {
        _set_login_status(QStringLiteral("⏰ 二维码已过期，请刷新"), C::RED);
        return;
    }
    _login_poll_id = after(options().poll_interval_ms, [this, generation] {
        if (generation == _login_generation)
            _poll_login();
    });
}

void App::_logout()
{
    if (!dialogs.ask(root, QStringLiteral("确认"), QStringLiteral("确定退出登录？")))
        return;
    token.reset();
    user_data = QJsonObject();
    _show_login();
}

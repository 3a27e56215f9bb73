#include "signin/signin_session.h"

#include "runtime/background_threads.h"
#include "runtime/result_relay.h"
#include "service/login_reply.h"
#include "service/service_api.h"
#include "signin/login_widgets.h"
#include "signin/qr_image.h"
#include "signin/shortcut.h"
#include "signin/signin_log.h"

#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <stop_token>

// One QR request and its checks. Replies and the poll timer are bound to it,
// so deleting it ends the chain; its stop source tells requests still waiting
// that nobody wants their answer.
class SignInSession::Chain : public QObject {
public:
    explicit Chain(QObject* parent) : QObject(parent) {}
    ~Chain() override { stop.request_stop(); }

    std::stop_source stop;
};

SignInSession::SignInSession(std::shared_ptr<const ServiceApi> service, BackgroundThreads& threads, Options options,
                             QObject* parent)
    : QObject(parent), service_(std::move(service)), threads_(threads), options_(std::move(options))
{
}

SignInSession::~SignInSession() = default;

void SignInSession::close()
{
    _login_closed = true;
    if (chain_)
        chain_->stop.request_stop();
}

void SignInSession::sign_in(const QString& token, const QJsonObject& user)
{
    token_ = token;
    user_data_ = user;
    emit confirmed();
}

void SignInSession::sign_out()
{
    token_.reset();
    user_data_ = QJsonObject();
}

void SignInSession::_set_login_status(const QString& text, SignInStatus kind) { emit status_changed(text, kind); }

void SignInSession::_request(const QString& endpoint, std::function<void(const QJsonValue&)> on_reply)
{
    const bool started = run_for(
        threads_, chain_,
        [service = service_, endpoint, stop = chain_->stop.get_token()] {
            return service->api(endpoint, std::nullopt, {}, stop);
        },
        [on_reply = std::move(on_reply)](QJsonValue reply) { on_reply(reply); });
    if (!started)
        // The refresh button starts over.
        qCWarning(lcSignin) << "sign-in request not sent: no background thread";
}

void SignInSession::start_qr()
{
    _login_closed = false;
    // The old chain goes with its pending poll and every reply still to come.
    // Deleted at once (never from inside one of its own replies): a reply
    // already queued for it is discarded with it.
    delete chain_;
    chain_ = new Chain(this);

    _set_login_status(QStringLiteral("⏳ 正在获取二维码…"), SignInStatus::working);
    emit qr_loading();
    _request(QStringLiteral("wx_login_start.php"), [this](const QJsonValue& reply) { _on_login_qr(reply); });
}

void SignInSession::_on_login_qr(const QJsonValue& reply)
{
    if (_login_closed)
        return;
    const QJsonObject fields = reply.toObject();

    if (!reply_truthy(fields.value(QLatin1StringView("success")))) {
        _set_login_status(QStringLiteral("❌ ") +
                              reply_display(fields.value(QLatin1StringView("message")), QStringLiteral("获取失败")),
                          SignInStatus::failure);
        return;
    }

    // A session without a usable id could never be checked: report it like a failed request.
    _login_session = session_id_of(fields);
    if (!_login_session) {
        _set_login_status(QStringLiteral("❌ 获取失败"), SignInStatus::failure);
        return;
    }

    const QString qr_url = reply_text(fields.value(QLatin1StringView("qr_url"))).value_or(QString());
    if (qr_url.isEmpty()) {
        _set_login_status(QStringLiteral("❌ 未获取到二维码地址"), SignInStatus::failure);
        return;
    }

    const QImage image = make_qr_image(qr_url, LOGIN_QR_PX);
    if (!image.isNull()) {
        emit qr_ready(image);
        _set_login_status(QStringLiteral("📱 打开微信，扫描上方二维码"), SignInStatus::prompt);
    } else {
        qCDebug(lcSignin) << "QR text of" << qr_url.size() << "characters not drawn";
        emit qr_unavailable();
        _set_login_status(QStringLiteral("⚠ 缺少二维码组件，请手动安装"), SignInStatus::warning);
    }
    _poll_login();
}

void SignInSession::_poll_login()
{
    if (_login_closed || !_login_session || _login_session->isEmpty())
        return;
    const QString session = *_login_session;
    const QString endpoint =
        QStringLiteral("wx_login_check.php?session_id=") + QString::fromLatin1(QUrl::toPercentEncoding(session));
    _request(endpoint, [this, session](const QJsonValue& reply) { _on_login_poll(session, reply); });
}

void SignInSession::_on_login_poll(const QString& session, const QJsonValue& reply)
{
    if (_login_closed || session != _login_session)
        return;
    const QJsonObject fields = reply.toObject();
    const QString status = reply_text(fields.value(QLatin1StringView("status"))).value_or(QStringLiteral("waiting"));

    if (status == QLatin1StringView("confirmed")) {
        const QJsonValue user = fields.value(QLatin1StringView("user"));
        if (!user.isUndefined() && !user.isNull() && !user.isObject()) {
            // Nothing to sign in with: stop here and let the refresh button start over.
            _set_login_status(QStringLiteral("❌ 登录信息无效，请刷新二维码"), SignInStatus::failure);
            return;
        }
        _login_closed = true;
        const QJsonObject user_record = user.toObject();
        qCDebug(lcSignin) << "sign-in confirmed";
        _run_shortcut_step();
        _set_login_status(QStringLiteral("✅ 登录成功，欢迎 ") + nickname_of(user_record) + QStringLiteral("！"),
                          SignInStatus::signed_in);
        sign_in(reply_text(fields.value(QLatin1StringView("token"))).value_or(QString()), user_record);
        return;
    }
    if (status == QLatin1StringView("expired")) {
        _set_login_status(QStringLiteral("⏰ 二维码已过期，请刷新"), SignInStatus::failure);
        return;
    }
    // The next check an interval after this reply; the timer dies with the chain.
    auto* timer = new QTimer(chain_);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, chain_, [this, timer] {
        timer->deleteLater();
        _poll_login();
    });
    timer->start(options_.poll_interval_ms);
    _login_poll_id = _login_poll_id.value_or(0) + 1;
}

void SignInSession::_run_shortcut_step()
{
    // Off the interface thread so the window stays live; it never fails outward.
    const bool started = threads_.start([step = options_.create_shortcut] {
        try {
            if (step)
                step();
            else
                create_shortcut();
        } catch (const std::exception& error) {
            qCWarning(lcSignin) << "desktop shortcut step failed:" << error.what();
        } catch (...) {
            qCWarning(lcSignin) << "desktop shortcut step failed";
        }
    });
    if (!started)
        qCDebug(lcSignin) << "desktop shortcut step skipped: shutting down";
}

#pragma once

#include "signin/signin_status.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BackgroundThreads;
class ServiceApi;

// The QR sign-in: the session token and user record it yields, and the chain
// of requests that leads there (a QR request, then checks of its session
// until the phone confirms or the code expires). Each QR request gets a chain
// object of its own; a refresh deletes the old one, so its late replies and
// its pending poll never run. All on the interface thread.
class SignInSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        int poll_interval_ms = 2000;
        // The desktop shortcut step after a confirmed sign-in, on a background
        // thread; empty for the real one.
        std::function<void()> create_shortcut;
    };

    SignInSession(std::shared_ptr<const ServiceApi> service, BackgroundThreads& threads, Options options,
                  QObject* parent = nullptr);
    ~SignInSession() override;

    const std::optional<QString>& token() const { return token_; }
    const QJsonObject& user_data() const { return user_data_; }
    // The latest QR request's session id; kept across refreshes and sign-out
    // until a new QR reply replaces it.
    const std::optional<QString>& login_session() const { return _login_session; }
    // Number of the latest poll timer started (counts from 1).
    std::optional<int> login_poll_id() const { return _login_poll_id; }
    // While set, replies are dropped unread and no poll starts.
    bool login_closed() const { return _login_closed; }

public slots:
    // Drops whatever is under way: set while a screen is being built, on
    // confirmation and when the workspace opens.
    void close();
    // Ends the current chain and requests a new QR code (the refresh button).
    void start_qr();
    // Holds a confirmed sign-in's token and user record, then emits confirmed().
    void sign_in(const QString& token, const QJsonObject& user);
    // Forgets the token and the user record.
    void sign_out();

signals:
    void qr_loading();
    void qr_ready(const QImage& image);
    // The QR text could not be drawn (too long for a code, or no encoder).
    void qr_unavailable();
    void status_changed(const QString& text, SignInStatus kind);
    // The token and user record are held; the sign-in screen may go.
    void confirmed();

private:
    class Chain;

    void _on_login_qr(const QJsonValue& reply);
    void _poll_login();
    void _on_login_poll(const QString& session, const QJsonValue& reply);
    void _set_login_status(const QString& text, SignInStatus kind);
    void _request(const QString& endpoint, std::function<void(const QJsonValue&)> on_reply);
    void _run_shortcut_step();

    std::shared_ptr<const ServiceApi> service_;
    BackgroundThreads& threads_;
    Options options_;
    Chain* chain_ = nullptr;  // owned (child); replaced by every QR request

    std::optional<QString> token_;
    QJsonObject user_data_;
    std::optional<QString> _login_session;
    std::optional<int> _login_poll_id;
    bool _login_closed = false;
};

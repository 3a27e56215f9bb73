#include "scripted_service.h"
#include "sentinel.h"

#include "runtime/background_threads.h"
#include "signin/signin_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

constexpr int WAIT_MS = 15000;
constexpr int POLL_MS = 20;

QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

const QJsonObject QR_S1 = object(R"({"success": true, "session_id": "s1", "qr_url": "https://x.invalid/s1"})");
const QJsonObject QR_S2 = object(R"({"success": true, "session_id": "s2", "qr_url": "https://x.invalid/s2"})");
const QJsonObject WAITING = object(R"({"status": "waiting"})");
const QJsonObject CONFIRMED = object(R"({"status": "confirmed", "token": "t1", "user": {"nickname": "小明"}})");

const QString START = QStringLiteral("wx_login_start.php");
QString check(const char* session)
{
    return QStringLiteral("wx_login_check.php?session_id=") + QLatin1StringView(session);
}

}  // namespace

// The sign-in session on its own, against a service the test answers call by call.
class SigninSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void qr_then_checks_until_confirmed();
    void refresh_drops_the_old_chain_data();
    void refresh_drops_the_old_chain();
    void refresh_stops_a_waiting_qr_request();
    void closed_session_drops_replies();
    void session_gone_with_a_request_out();

private:
    // Handles events until the service has seen `count` calls.
    bool calls_reach(int count)
    {
        return QTest::qWaitFor([&] { return service_->call_count() >= count; }, WAIT_MS);
    }

    ScriptedService* service_ = nullptr;  // owned by the session's shared pointer
    std::shared_ptr<const ScriptedService> service_owner_;
    std::unique_ptr<BackgroundThreads> threads_;
    std::unique_ptr<SignInSession> session_;
    std::shared_ptr<std::atomic<int>> shortcuts_;
    QStringList statuses_;
    QList<SignInStatus> kinds_;
    int qr_images_ = 0;
    int confirmations_ = 0;
};

void SigninSessionTest::init()
{
    auto owner = std::make_shared<ScriptedService>();
    service_ = owner.get();
    service_owner_ = owner;
    threads_ = std::make_unique<BackgroundThreads>();
    shortcuts_ = std::make_shared<std::atomic<int>>(0);
    session_ = std::make_unique<SignInSession>(service_owner_, *threads_,
                                               SignInSession::Options{POLL_MS, [count = shortcuts_] { ++*count; }});
    statuses_.clear();
    kinds_.clear();
    qr_images_ = 0;
    confirmations_ = 0;
    connect(session_.get(), &SignInSession::status_changed, this, [this](const QString& text, SignInStatus kind) {
        statuses_.append(text);
        kinds_.append(kind);
    });
    connect(session_.get(), &SignInSession::qr_ready, this, [this] { ++qr_images_; });
    connect(session_.get(), &SignInSession::confirmed, this, [this] { ++confirmations_; });
}

void SigninSessionTest::cleanup()
{
    // Whatever still waits is stopped (the session's chain goes with it).
    session_.reset();
    threads_->stop_all();
    threads_.reset();
}

void SigninSessionTest::qr_then_checks_until_confirmed()
{
    session_->start_qr();
    QCOMPARE(statuses_, QStringList{QStringLiteral("⏳ 正在获取二维码…")});
    QCOMPARE(kinds_, QList<SignInStatus>{SignInStatus::working});
    QVERIFY(!session_->login_closed());
    QVERIFY(calls_reach(1));
    QCOMPARE(service_->endpoint(0), START);

    service_->answer(0, QR_S1);
    QTRY_COMPARE_WITH_TIMEOUT(qr_images_, 1, WAIT_MS);
    QCOMPARE(statuses_.last(), QStringLiteral("📱 打开微信，扫描上方二维码"));
    QCOMPARE(kinds_.last(), SignInStatus::prompt);
    QCOMPARE(session_->login_session(), std::optional<QString>(QStringLiteral("s1")));
    // The first check goes out with the code, the next only after its reply.
    QVERIFY(calls_reach(2));
    QCOMPARE(service_->endpoint(1), check("s1"));
    const Sentinel five_intervals(5 * POLL_MS);
    QTRY_VERIFY_WITH_TIMEOUT(five_intervals.passed(), WAIT_MS);
    QCOMPARE(service_->call_count(), 2);
    QCOMPARE(session_->login_poll_id(), std::nullopt);

    service_->answer(1, WAITING);
    QVERIFY(calls_reach(3));
    QCOMPARE(service_->endpoint(2), check("s1"));
    QCOMPARE(session_->login_poll_id(), std::optional<int>(1));

    service_->answer(2, CONFIRMED);
    QTRY_COMPARE_WITH_TIMEOUT(confirmations_, 1, WAIT_MS);
    QCOMPARE(session_->token(), std::optional<QString>(QStringLiteral("t1")));
    QCOMPARE(session_->user_data(), object(R"({"nickname": "小明"})"));
    QVERIFY(session_->login_closed());
    QCOMPARE(statuses_.last(), QStringLiteral("✅ 登录成功，欢迎 小明！"));
    QCOMPARE(kinds_.last(), SignInStatus::signed_in);
    QTRY_COMPARE_WITH_TIMEOUT(shortcuts_->load(), 1, WAIT_MS);
    // Confirmed: no further check.
    const Sentinel after_confirmation(5 * POLL_MS);
    QTRY_VERIFY_WITH_TIMEOUT(after_confirmation.passed(), WAIT_MS);
    QCOMPARE(service_->call_count(), 3);

    session_->sign_out();
    QCOMPARE(session_->token(), std::nullopt);
    QVERIFY(session_->user_data().isEmpty());
}

void SigninSessionTest::refresh_drops_the_old_chain_data()
{
    // What the old chain's check answers after (or just before) the refresh:
    // whatever it is, nothing of it shows.
    QTest::addColumn<QJsonObject>("late_reply");
    QTest::newRow("confirmed") << CONFIRMED;
    QTest::newRow("expired") << object(R"({"status": "expired"})");
    QTest::newRow("waiting") << WAITING;
}

void SigninSessionTest::refresh_drops_the_old_chain()
{
    QFETCH(QJsonObject, late_reply);
    session_->start_qr();
    QVERIFY(calls_reach(1));
    service_->answer(0, QR_S1);
    QVERIFY(calls_reach(2));  // the check of s1 is out

    // Its reply comes in and is posted, but the refresh comes first in the
    // interface thread: the old chain goes with the reply queued for it.
    service_->answer(1, late_reply);
    QVERIFY(service_->wait_thread_ended(1));  // the reply is posted
    const auto poll_id = session_->login_poll_id();
    session_->start_qr();
    const QStringList before = statuses_;

    QVERIFY(calls_reach(3));
    QCOMPARE(service_->endpoint(2), START);
    // Behind the late reply, and past the poll a "waiting" answer would start.
    const Sentinel after_reply(10 * POLL_MS);
    QTRY_VERIFY_WITH_TIMEOUT(after_reply.passed(), WAIT_MS);
    QCOMPARE(statuses_, before);
    QCOMPARE(confirmations_, 0);
    QCOMPARE(session_->token(), std::nullopt);
    QCOMPARE(session_->login_poll_id(), poll_id);
    QVERIFY(!session_->login_closed());
    QCOMPARE(service_->call_count(), 3);  // no check of s1 after the refresh

    // The new chain works as the first did.
    service_->answer(2, QR_S2);
    QVERIFY(calls_reach(4));
    QCOMPARE(service_->endpoint(3), check("s2"));
    QCOMPARE(session_->login_session(), std::optional<QString>(QStringLiteral("s2")));
}

void SigninSessionTest::refresh_stops_a_waiting_qr_request()
{
    session_->start_qr();
    QVERIFY(calls_reach(1));
    session_->start_qr();
    // The first request is told to stop; its failure answer is never shown.
    QTRY_VERIFY_WITH_TIMEOUT(service_->stopped(0), WAIT_MS);
    QVERIFY(service_->wait_thread_ended(0));  // its failure answer is posted
    QVERIFY(calls_reach(2));
    const Sentinel after_answer;
    QTRY_VERIFY_WITH_TIMEOUT(after_answer.passed(), WAIT_MS);
    QCOMPARE(statuses_, (QStringList{QStringLiteral("⏳ 正在获取二维码…"), QStringLiteral("⏳ 正在获取二维码…")}));

    service_->answer(1, QR_S2);
    QTRY_COMPARE_WITH_TIMEOUT(qr_images_, 1, WAIT_MS);
    QCOMPARE(session_->login_session(), std::optional<QString>(QStringLiteral("s2")));
}

void SigninSessionTest::closed_session_drops_replies()
{
    session_->start_qr();
    QVERIFY(calls_reach(1));
    session_->close();  // as when the workspace opens
    QTRY_VERIFY_WITH_TIMEOUT(service_->stopped(0), WAIT_MS);
    service_->answer(0, QR_S1);
    QVERIFY(service_->wait_thread_ended(0));  // its answer is posted
    const Sentinel after_answer(10 * POLL_MS);
    QTRY_VERIFY_WITH_TIMEOUT(after_answer.passed(), WAIT_MS);
    QCOMPARE(qr_images_, 0);
    QCOMPARE(statuses_.size(), 1);
    QCOMPARE(session_->login_session(), std::nullopt);
    QCOMPARE(service_->call_count(), 1);
}

void SigninSessionTest::session_gone_with_a_request_out()
{
    session_->start_qr();
    QVERIFY(calls_reach(1));
    session_.reset();
    // The request was told to stop; its reply reaches nobody.
    QTRY_VERIFY_WITH_TIMEOUT(service_->returned(0), WAIT_MS);
    QVERIFY(service_->stopped(0));
    QVERIFY(service_->wait_thread_ended(0));  // its answer is posted
    const Sentinel after_answer;
    QTRY_VERIFY_WITH_TIMEOUT(after_answer.passed(), WAIT_MS);
    QCOMPARE(statuses_.size(), 1);
}

QTEST_MAIN(SigninSessionTest)
#include "tst_signin_session.moc"

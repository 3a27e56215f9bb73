#include "app/app.h"
#include "gui_events.h"
#include "runtime/outside_text.h"
#include "scripted_dialogs.h"
#include "server_process.h"
#include "service/login_reply.h"
#include "service/service_client.h"
#include "service/tls_settings.h"
#include "signin/signin_session.h"
#include "signin_checks.h"
#include "standin_server.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// A timer on the interface thread: while long work holds the thread, it stops counting.
class Heartbeat {
public:
    Heartbeat()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
        timer_.start(10);
    }
    int ticks() const { return ticks_; }
    // True once the timer has ticked `more` times after this call.
    bool keeps_ticking(int more = 5)
    {
        const int seen = ticks_;
        return QTest::qWaitFor([&] { return ticks_ >= seen + more; }, WAIT_MS);
    }

private:
    QTimer timer_;
    int ticks_ = 0;
};

// Nothing in `text` that breaks a line or turns the text around.
QString unclean_character(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x202e))
            return QStringLiteral("U+%1 in %2").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(text.left(80));
    return {};
}

}  // namespace

class HostileServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void service_text_is_cut_and_cleaned_data();
    void service_text_is_cut_and_cleaned();
    void long_nickname_is_cut_and_cleaned();
    void qr_text_of_megabytes_shows_the_notice();
    void overlong_session_id_is_a_malformed_reply();
    void dripping_reply_ends_at_the_deadline();
    void refresh_stops_the_superseded_requests();

private:
    std::unique_ptr<App> make_app(std::shared_ptr<const ServiceClient> service = {})
    {
        AppOptions options;
        options.dialogs = &dialogs_;
        options.service = service ? std::move(service) : standin_.client();
        options.poll_interval_ms = 50;
        options.create_shortcut = [] {};
        auto app = std::make_unique<App>(std::move(options));
        app->window()->show();
        return app;
    }
    // A client of the odd server's `path`, waiting `wait_ms` per wait and `call_ms` in all.
    std::shared_ptr<const ServiceClient> odd_client(const QString& path, int wait_ms, int call_ms) const
    {
        return std::make_shared<const ServiceClient>(odd_origin_ + path, odd_tls_,
                                                     ServiceLimits{.wait_ms = wait_ms, .call_ms = call_ms});
    }
    int held_connections() const
    {
        return odd_client(QString(), 5000, 5000)->api(QStringLiteral("_open"))[QLatin1StringView("hold")].toInt(-1);
    }
    // Requests the odd server has had at /hold so far.
    int held_requests() const
    {
        const QJsonArray log = odd_client(QString(), 5000, 5000)->api(QStringLiteral("_log")).toArray();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const QJsonValue& entry) {
            return entry[QLatin1StringView("target")].toString().startsWith(QLatin1StringView("/hold/"));
        }));
    }

    StandinServer standin_;
    ServerProcess odd_;
    QString odd_origin_;
    QSslConfiguration odd_tls_;
    ScriptedDialogs dialogs_;
};

void HostileServiceTest::initTestCase()
{
    QString error;
    QVERIFY2(standin_.start(&error), qPrintable(error));
    QVERIFY2(odd_.start(QStringLiteral("tests/service/odd_server.py"), {}, &error), qPrintable(error));
    const QJsonObject ports = QJsonDocument::fromJson(odd_.first_line()).object();
    odd_origin_ = QStringLiteral("https://127.0.0.1:%1").arg(ports.value(QLatin1StringView("main")).toInt());
    odd_tls_ = make_tls_settings(ports.value(QLatin1StringView("ca")).toString());
}

void HostileServiceTest::init()
{
    standin_.reset();
    dialogs_.reset();
}

void HostileServiceTest::cleanup()
{
    QVERIFY(dialogs_.unexpected.isEmpty());
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void HostileServiceTest::service_text_is_cut_and_cleaned_data()
{
    QTest::addColumn<QJsonValue>("message");
    QTest::addColumn<QString>("status_start");

    const QString lines = QChar(0x202e) + QStringLiteral("维护中\r\n请稍后") + QString(1'000'000, u'很');
    QTest::newRow("a megabyte over lines, turned around") << QJsonValue(lines) << QStringLiteral("❌ 维护中 请稍后很很");
    QJsonArray many;
    for (int i = 0; i < 100'000; ++i)
        many.append(QStringLiteral("第\n%1").arg(i));
    QTest::newRow("a list of many lines") << QJsonValue(many) << QStringLiteral("❌ [\"第\\n0\",\"第\\n1\"");
}

void HostileServiceTest::service_text_is_cut_and_cleaned()
{
    QFETCH(QJsonValue, message);
    QFETCH(QString, status_start);

    standin_.config(QJsonObject{{QStringLiteral("fail_start"), message}});
    Heartbeat heartbeat;
    auto app = make_app();
    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::RED); }, WAIT_MS));

    const QString status = status_label(*app)->text();
    QVERIFY2(status.startsWith(status_start), qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral("…")), qPrintable(status));
    QVERIFY2(unclean_character(status).isEmpty(), qPrintable(unclean_character(status)));
    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));
    QVERIFY(heartbeat.keeps_ticking());
}

void HostileServiceTest::long_nickname_is_cut_and_cleaned()
{
    const QString nickname = QStringLiteral("小明\r\n") + QChar(0x202e) + QString(1'000'000, u'长');
    standin_.config(QJsonObject{{QStringLiteral("nickname"), nickname}, {QStringLiteral("avatar"), QString()}});
    Heartbeat heartbeat;
    auto app = make_app();
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app); }, WAIT_MS));
    standin_.confirm(*app->signin().login_session());

    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::GREEN); }, WAIT_MS));
    const QString greeting = status_label(*app)->text();
    QVERIFY2(greeting.startsWith(QStringLiteral("✅ 登录成功，欢迎 小明 长长")), qPrintable(greeting));
    QVERIFY2(unclean_character(greeting).isEmpty(), qPrintable(unclean_character(greeting)));
    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));

    // The workspace's info bar: the name cut and clean, the window at its own size.
    QVERIFY(QTest::qWaitFor([&] { return app->window()->size() == QSize(1060, 760) && !status_label(*app); }, WAIT_MS));
    QLabel* shown = nullptr;
    for (QLabel* label : app->window()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("小明 长")))
            shown = label;
    QVERIFY(shown);
    QVERIFY2(shown->text().size() <= OUTSIDE_TEXT_MAX + 1, qPrintable(QString::number(shown->text().size())));
    QVERIFY(shown->text().endsWith(QStringLiteral("…")));
    QVERIFY2(unclean_character(shown->text()).isEmpty(), qPrintable(unclean_character(shown->text())));
    QVERIFY(heartbeat.keeps_ticking());
    QCOMPARE(app->window()->size(), QSize(1060, 760));
    QVERIFY2(shown->geometry().right() < app->window()->width(),
             qPrintable(QString::number(shown->geometry().right())));
}

void HostileServiceTest::qr_text_of_megabytes_shows_the_notice()
{
    // Within the reply cap; the QR encoder would take minutes over it.
    standin_.config(
        QJsonObject{{QStringLiteral("qr_url"), QStringLiteral("https://x.invalid/?") + QString(4'000'000, u'q')}});
    Heartbeat heartbeat;
    auto app = make_app();
    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::ORANGE); }, WAIT_MS));
    QVERIFY(qr_label(*app)->pixmap().isNull());
    QCOMPARE(qr_label(*app)->text().count(u'\n'), 1);
    QVERIFY(heartbeat.keeps_ticking());
    // Polling runs all the same.
    const QString session = *app->signin().login_session();
    QVERIFY(QTest::qWaitFor([&] { return checked_sessions(standin_.log()).count(session) >= 2; }, WAIT_MS));
}

void HostileServiceTest::overlong_session_id_is_a_malformed_reply()
{
    // It would go out in every check's address.
    const QString longest(MAX_SESSION_ID_CHARS, u's');
    standin_.config(QJsonObject{{QStringLiteral("session_id"), longest + u's'}});
    auto app = make_app();
    QVERIFY(QTest::qWaitFor([&] { return status_is(*app, QStringLiteral("❌ 获取失败")); }, WAIT_MS));
    QVERIFY(!app->signin().login_session());

    // One character less is taken and polled (as a session the stand-in does
    // not know). A check of the longer one would have gone out with its reply,
    // before this refresh: the server sees none.
    standin_.config(QJsonObject{{QStringLiteral("session_id"), longest}});
    press(refresh_button(*app));
    QVERIFY(QTest::qWaitFor([&] { return checked_sessions(standin_.log()).contains(longest); }, WAIT_MS));
    QVERIFY(!checked_sessions(standin_.log()).contains(longest + u's'));
}

void HostileServiceTest::dripping_reply_ends_at_the_deadline()
{
    // Each wait is met (a byte every 0.4 s); the call as a whole is not.
    Heartbeat heartbeat;
    auto app = make_app(odd_client(QStringLiteral("/drip"), 1000, 1000));
    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::RED); }, WAIT_MS));
    QCOMPARE(status_label(*app)->text(), QStringLiteral("❌ 网络错误: 请求超时 (超过 1 s)"));
    // The timer went on while the call was out, and goes on.
    QVERIFY2(heartbeat.ticks() >= 10, qPrintable(QString::number(heartbeat.ticks())));
    QVERIFY(heartbeat.keeps_ticking());
}

void HostileServiceTest::refresh_stops_the_superseded_requests()
{
    // Requests that are never answered, with the app's own waits of 15 s.
    Heartbeat heartbeat;
    auto app = make_app(odd_client(QStringLiteral("/hold"), 15000, 60000));
    for (int press_count = 0; press_count <= 20; ++press_count) {
        if (press_count > 0)
            press(refresh_button(*app));
        // Each request reaches the server before the next press.
        QTRY_COMPARE(held_requests(), press_count + 1);
    }
    // Only the newest request is still waiting: the others let go of their connections.
    QTRY_COMPARE(held_connections(), 1);
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));
    QVERIFY(heartbeat.keeps_ticking());
}

QTEST_MAIN(HostileServiceTest)
#include "tst_hostile_service.moc"

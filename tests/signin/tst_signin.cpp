#include "app/app.h"
#include "gui_events.h"
#include "scripted_dialogs.h"
#include "sentinel.h"
#include "service/login_reply.h"
#include "service/service_client.h"
#include "service/tls_settings.h"
#include "signin/login_widgets.h"
#include "signin/signin_session.h"
#include "signin_checks.h"
#include "standin_server.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"

#include "video_processor/video_processor.h"
#include <config.h>

#include <QFontMetrics>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <atomic>

namespace {

// The QR box's label while it shows a text: 28 characters ("0") by 10 lines
// of its font, and 16 px of padding around. In Noto Sans CJK SC a "0" is 7 px
// at 10 pt and at 9 pt; a line is 19 px at 10 pt, 17 px at 9 pt.
const QSize QR_TEXT_BOX_10PT(28 * 7 + 32, 10 * 19 + 32);
// Comes to 228 x 202, against 228 x 222 at 10 pt: the digit is equally wide in both sizes and only
// the line height differs.
const QSize QR_TEXT_BOX_9PT(28 * 7 + 32, 10 * 17 + 32);

}  // namespace

// Each App is local to its test and is destroyed before the server and dialogs it uses, which are
// members here.
class SigninTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by name once before all tests, and init and cleanup around every
    // test and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void screen_is_built_as_laid_out();
    void failed_requests_data();
    void failed_requests();
    void long_message_is_cut_to_the_card();
    void network_failure_is_shown();
    void first_check_at_once_then_one_interval_later();
    void qr_image_reads_back_as_the_address();
    void text_too_long_for_a_qr_code();
    void expired_stops_polling();
    void refresh_ends_every_chain();
    void refresh_by_keyboard();
    void confirmed_signs_in_data();
    void confirmed_signs_in();
    void confirmed_without_a_usable_user_data();
    void confirmed_without_a_usable_user();
    void sign_out_data();
    void sign_out();
    void replies_after_the_window_closed_are_dropped();

private:
    std::unique_ptr<App> make_app(int poll_interval_ms, std::shared_ptr<const ServiceClient> service = {})
    {
        AppOptions options;
        // A plain pointer: the dialogs have to outlive the application.
        options.dialogs = &dialogs_;
        options.service = service ? std::move(service) : server_.client();
        options.poll_interval_ms = poll_interval_ms;
        // Counts calls instead of creating a shortcut. The lambda holds its own share of the
        // counter, and the counter is atomic, so a call that comes late or from another thread is
        // still counted properly.
        options.create_shortcut = [count = shortcuts_] { ++*count; };
        auto app = std::make_unique<App>(std::move(options));
        app->window()->show();
        return app;
    }
    // Waits for the sign-in screen's QR code; the session it polls.
    QString show_qr(App& app)
    {
        // A timeout gives an empty string, the same as a missing session, so callers check for an
        // empty result before going on.
        if (!QTest::qWaitFor([&app] { return shows_qr_image(app); }, WAIT_MS))
            return {};
        return app.signin().login_session().value_or(QString());
    }
    // Shows the QR code and confirms its session as the phone would; the session.
    QString scan_and_confirm(App& app)
    {
        // Confirms on the server only. The window learns of it from a later check, so callers
        // still have to wait for the outcome.
        const QString session = show_qr(app);
        if (!session.isEmpty())
            server_.confirm(session);
        return session;
    }
    // Counts what the server received, not what the window believes it sent.
    int checks_of(const QString& session) const { return checked_sessions(server_.log()).count(session); }

    StandinServer server_;
    ScriptedDialogs dialogs_;
    std::shared_ptr<std::atomic<int>> shortcuts_ = std::make_shared<std::atomic<int>>(0);
};

// If the server does not start, Qt Test runs none of the tests, so they need not check for it
// themselves.
void SigninTest::initTestCase()
{
    QString error;
    QVERIFY2(server_.start(&error), qPrintable(error));
}

// Runs before each data row too, so one row's replies, log entries and shortcut count do not reach
// the next.
void SigninTest::init()
{
    server_.reset();
    dialogs_.reset();
    shortcuts_->store(0);
}

// Runs once the test's local App is gone: a dialog no test had scripted, or one still open, fails
// the test that caused it.
void SigninTest::cleanup()
{
    QVERIFY(dialogs_.unexpected.isEmpty());
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void SigninTest::screen_is_built_as_laid_out()
{
    // Nothing may wait between this line and the checks of the requesting state below, or the
    // reply could be handled and the texts replaced.
    auto app = make_app(2000);

    // Requesting: the state before any reply.
    QCOMPARE(app->window()->size(), QSize(520, 640));
    QVERIFY(!app->signin().login_closed());
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::TEXT1));
    QCOMPARE(qr_label(*app)->text(), QStringLiteral("加载中…"));
    QCOMPARE(qr_label(*app)->font().pointSize(), 10);
    QCOMPARE(text_colour(qr_label(*app)), qcolor(C::TEXT2));
    QCOMPARE(qr_label(*app)->size(), QR_TEXT_BOX_10PT);

    // The fixed texts: font size, weight, colour.
    struct Expected {
        QString text;
        int points;
        bool bold;
        // Null where the colour is not compared, as for the emoji.
        const char* colour;
    };
    const Expected texts[] = {
        {QStringLiteral("🎬"), 40, false, nullptr},
        {config::APP_NAME, 15, true, C::TEXT0},
        {QStringLiteral("微信扫码  · 安全登录"), 10, false, C::TEXT2},
        {QStringLiteral("客服微信：") + config::WECHAT_ID, 9, false, C::TEXT2},
    };
    for (const Expected& expected : texts) {
        QLabel* label = find_label(app->window(), expected.text);
        QVERIFY2(label, qPrintable(expected.text));
        QCOMPARE(label->font().pointSize(), expected.points);
        QCOMPARE(label->font().bold(), expected.bold);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (expected.colour)
            QCOMPARE(text_colour(label), qcolor(expected.colour));
    }

    RoundBtn* refresh = refresh_button(*app);
    QCOMPARE(refresh->size(), QSize(130, 34));
    QCOMPARE(refresh->text(), QStringLiteral("刷新二维码"));
    QCOMPARE(refresh->colour(), qcolor(C::BG3));
    QCOMPARE(refresh->hover_colour(), qcolor(C::BG4));
    QCOMPARE(refresh->text_colour(), qcolor(C::TEXT1));

    // Waiting for the scan: the box holds the 180 px code and its padding, and
    // everything still fits inside the card's padding.
    QVERIFY(QTest::qWaitFor([&app] { return shows_qr_image(*app); }, WAIT_MS));
    // 180 px for the code and 34 px for what surrounds it. The size changes with the layout, after
    // the image is set, so it is awaited separately.
    QVERIFY(QTest::qWaitFor([&app] { return qr_frame(*app)->size() == QSize(214, 214); }, WAIT_MS));
    QCOMPARE(qr_label(*app)->pixmap().size(), QSize(180, 180));
    QCOMPARE(qr_frame(*app)->palette().color(QPalette::Window), qcolor(C::BG3));

    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));

    QWidget* content = qr_frame(*app)->parentWidget();
    QCOMPARE(content->palette().color(QPalette::Window), qcolor(C::BG2));
    // The position checked next follows from the sizes: (520 - 420) / 2 = 50 across and (640 -
    // 560) / 2 = 40 down.
    QCOMPARE(content->parentWidget()->size(), QSize(420, 560));
    // The 420 x 560 card in the middle of the 520 x 640 window.
    QTRY_COMPARE_WITH_TIMEOUT(content->parentWidget()->mapTo(app->window(), QPoint(0, 0)), QPoint(50, 40), WAIT_MS);
    QCOMPARE(find_label(content, QStringLiteral("🎬"))->geometry().top(), 30);
    // The frame grows when the code arrives; the column re-centres it on its
    // next layout pass, which a loaded machine may not have run yet.
    QTRY_COMPARE_WITH_TIMEOUT(qr_frame(*app)->geometry().center().x(), content->rect().center().x(), WAIT_MS);
}

// session_held tells whether the reply still left a session id behind. A reply lacking only its QR
// address does, although there is no code to show; a refused request or one without an id does
// not.
void SigninTest::failed_requests_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("session_held");

    QTest::newRow("service message") << object(R"({"fail_start": "服务维护中"})") << QStringLiteral("❌ 服务维护中")
                                     << false;
    // The tags are expected on screen as typed, which holds only while the label is set to plain
    // text.
    QTest::newRow("markup message") << object(R"({"fail_start": "<b>维护</b>"})") << QStringLiteral("❌ <b>维护</b>")
                                    << false;
    QTest::newRow("no message") << object(R"({"fail_start_no_message": true})") << QStringLiteral("❌ 获取失败")
                                << false;
    QTest::newRow("no session id") << object(R"({"omit": ["session_id"]})") << QStringLiteral("❌ 获取失败") << false;
    QTest::newRow("no qr_url") << object(R"({"omit": ["qr_url"]})") << QStringLiteral("❌ 未获取到二维码地址") << true;
    QTest::newRow("empty qr_url") << object(R"({"qr_url": ""})") << QStringLiteral("❌ 未获取到二维码地址") << true;
}

void SigninTest::failed_requests()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, status);
    QFETCH(bool, session_held);

    server_.config(config);
    auto app = make_app(50);
    QVERIFY(QTest::qWaitFor([&] { return status_is(*app, status); }, WAIT_MS));
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::RED));
    QCOMPARE(status_label(*app)->textFormat(), Qt::PlainText);
    QCOMPARE(qr_label(*app)->text(), QStringLiteral("加载中…"));
    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));
    // A missing session and an empty one both count as none here.
    QCOMPARE(app->signin().login_session().has_value() && !app->signin().login_session()->isEmpty(), session_held);
    // Empty in rows without a session. The last check then makes sure that no request went out
    // with an empty id either.
    const QString failed_session = app->signin().login_session().value_or(QString());

    // With the service back to normal the refresh button starts over; the
    // failed request was never polled, the new session is.
    server_.config(object(R"({"fail_start": null, "fail_start_no_message": false, "omit": [], "qr_url": null})"));
    press(refresh_button(*app));
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app); }, WAIT_MS));
    const QString session = *app->signin().login_session();
    QVERIFY(session != failed_session);
    QVERIFY(QTest::qWaitFor([&] { return checks_of(session) > 0; }, WAIT_MS));
    const QJsonArray log = server_.log();
    // One start for the failed request and one for the refresh.
    QCOMPARE(count_starts(log), 2);
    QVERIFY(!checked_sessions(log).contains(failed_session));
}

void SigninTest::long_message_is_cut_to_the_card()
{
    // 12 characters repeated 20 times make 240, with no line break among them, so the breaks found
    // below were put in by the window.
    const QString message = QStringLiteral("服务维护中，请稍后再试。").repeated(20);
    server_.config(QJsonObject{{QStringLiteral("fail_start"), message}});
    auto app = make_app(50);
    QVERIFY(QTest::qWaitFor([&] { return status_label(*app)->text().startsWith(QStringLiteral("❌ 服务维护中")); },
                            WAIT_MS));
    const QStringList lines = status_label(*app)->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), LOGIN_STATUS_LINES);
    QVERIFY(lines.last().endsWith(QStringLiteral("…")));
    const QFontMetrics metrics(status_label(*app)->font());
    // Measured with the label's own font, because the cut depends on pixel width and not on a
    // number of characters.
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= LOGIN_CONTENT_W, qPrintable(line));
    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));
    // The whole (bounded) message is the line's tooltip, as plain text.
    QTextDocument tip;
    // The tooltip is markup. Reading it through a text document gives what the user sees, whatever
    // was escaped to get there.
    tip.setHtml(status_label(*app)->toolTip());
    QVERIFY2(tip.toPlainText().startsWith(QStringLiteral("❌ ") + message.left(150)), qPrintable(tip.toPlainText()));
}

void SigninTest::network_failure_is_shown()
{
    // Nothing answers on this port, so the request fails in the connection itself and not through
    // a reply from the service.
    const QString base = QStringLiteral("https://127.0.0.1:%1/shipinxitong/api").arg(refused_port());
    auto app = make_app(50, std::make_shared<const ServiceClient>(base, make_tls_settings()));
    // Waits for any change of text and compares afterwards, so a wrong message is reported as it
    // was instead of as a timeout. Only its beginning is compared, since the rest comes from the
    // network error.
    QVERIFY(
        QTest::qWaitFor([&] { return status_label(*app)->text() != QStringLiteral("⏳ 正在获取二维码…"); }, WAIT_MS));
    QVERIFY2(status_label(*app)->text().startsWith(QStringLiteral("❌ 网络错误: ")),
             qPrintable(status_label(*app)->text()));
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::RED));
    QCOMPARE(qr_label(*app)->text(), QStringLiteral("加载中…"));
}

void SigninTest::first_check_at_once_then_one_interval_later()
{
    // The real interval: the first check goes out with the code, the next one
    // an interval after the first reply, never earlier.
    constexpr int interval = 2000;
    auto app = make_app(interval);
    const QString session = show_qr(*app);
    QVERIFY(!session.isEmpty());
    QCOMPARE(status_label(*app)->text(), QStringLiteral("📱 打开微信，扫描上方二维码"));
    QVERIFY(status_label(*app)->toolTip().isEmpty());  // shown whole: no tooltip
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::TEXT0));
    QVERIFY(qr_label(*app)->text().isEmpty());
    QCOMPARE(qr_label(*app)->pixmap().size(), QSize(180, 180));

    // When the server took them: the start, the first check soon after it,
    // the second an interval (coarse timers: 5 % early at worst) after the first.
    QVERIFY(QTest::qWaitFor([&] { return checks_of(session) == 2; }, WAIT_MS));
    // Read once, so that the start and both checks come from the same state of the log.
    const QJsonArray log = server_.log();
    const QList<qint64> starts = start_times(log);
    const QList<qint64> checks = check_times(log, session);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(checks.size(), 2);
    const qint64 first_gap = checks[0] - starts[0];
    const qint64 second_gap = checks[1] - checks[0];
    QVERIFY2(first_gap < interval / 2, qPrintable(QString::number(first_gap)));
    // With an interval of 2000 ms the second gap has to be at least 1900 and below 3000 ms; the
    // first, above, has to be below 1000.
    QVERIFY2(second_gap >= interval * 95 / 100 && second_gap < interval * 3 / 2,
             qPrintable(QString::number(second_gap)));
}

void SigninTest::qr_image_reads_back_as_the_address()
{
    // The Chinese letters and the ampersand test the encoding as well: the decoded text has to
    // match character for character.
    const QString address = QStringLiteral("https://login.example.invalid/scan?session_id=a1b2&state=登录");
    server_.config(QJsonObject{{QStringLiteral("qr_url"), address}});
    auto app = make_app(2000);
    QVERIFY(!show_qr(*app).isEmpty());

    const QImage image = qr_label(*app)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(180, 180));
    // Light on dark: white modules on the box's own background, nothing else.
    QSet<QRgb> colours;
    // Goes through all 32400 pixels. Smooth scaling would blend the edges of modules and add
    // further colours to the set.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QCOMPARE(colours, (QSet<QRgb>{qcolor(C::WHITE).rgb(), qcolor(C::BG3).rgb()}));

    QTemporaryDir folder;
    QCOMPARE(decode_qr(image, folder.path()), address);
}

void SigninTest::text_too_long_for_a_qr_code()
{
    // 33 + 5000 = 5033 bytes, more than twice the 2331 that the largest code holds at level M.
    const QString address = QStringLiteral("https://login.example.invalid/?q=") + QString(5000, u'q');
    server_.config(QJsonObject{{QStringLiteral("qr_url"), address}});
    auto app = make_app(50);
    // Orange sets this apart from the red of a failed request: the session is valid and only its
    // code cannot be drawn.
    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::ORANGE); }, WAIT_MS));
    QVERIFY(!status_label(*app)->text().isEmpty());

    // A two-line notice in the box at the text size of its smaller font.
    QLabel* box = qr_label(*app);
    QVERIFY(box->pixmap().isNull());
    QCOMPARE(box->text().count(u'\n'), 1);
    QCOMPARE(box->font().pointSize(), 9);
    QCOMPARE(text_colour(box), qcolor(C::TEXT1));
    QCOMPARE(box->size(), QR_TEXT_BOX_9PT);
    QVERIFY2(fits(*app), qPrintable(layout_problem(*app)));

    // Polling runs all the same.
    const QString session = *app->signin().login_session();
    // The first check goes out at once, so it takes a second one to show that the interval timer
    // is running.
    QVERIFY(QTest::qWaitFor([&] { return checks_of(session) >= 2; }, WAIT_MS));
}

void SigninTest::expired_stops_polling()
{
    constexpr int interval = 50;
    auto app = make_app(interval);
    const QString session = show_qr(*app);
    QVERIFY(!session.isEmpty());

    server_.expire(session);
    QVERIFY(QTest::qWaitFor([&] { return status_is(*app, QStringLiteral("⏰ 二维码已过期，请刷新")); }, WAIT_MS));
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::RED));
    QVERIFY(shows_qr_image(*app));  // the old code stays
    QVERIFY(!app->signin().login_closed());
    // Taken after the expiry is on screen, so the check that brought the news is already counted.
    const int checks = checks_of(session);
    // Past the next ten checks a running chain would send.
    const Sentinel ten_intervals(10 * interval);
    // 500 ms in all. The wait keeps the event loop running, so a timer left over from the old
    // chain would get its chance to send.
    QTRY_VERIFY_WITH_TIMEOUT(ten_intervals.passed(), WAIT_MS);
    QCOMPARE(checks_of(session), checks);

    // Refresh: back to the text box at once, then a new code for a new session.
    press(refresh_button(*app));
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));
    QVERIFY(qr_label(*app)->pixmap().isNull());
    QCOMPARE(qr_label(*app)->text(), QStringLiteral("加载中…"));
    QCOMPARE(qr_label(*app)->size(), QR_TEXT_BOX_10PT);
    // The old session id stays in place until the new reply arrives, so an image alone does not
    // prove that the refresh is complete.
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app) && app->signin().login_session() != session; }, WAIT_MS));
    QVERIFY(QTest::qWaitFor([&] { return checks_of(*app->signin().login_session()) > 0; }, WAIT_MS));
}

// Refreshes in the middle of polling and then confirms the old session on the server. Any chain
// still asking about that session would then sign in, and a doubled chain for the new one would
// show in the spacing of its checks.
void SigninTest::refresh_ends_every_chain()
{
    constexpr int interval = 300;
    auto app = make_app(interval);
    const QString first = show_qr(*app);
    QVERIFY(!first.isEmpty());
    const int seen = checks_of(first);

    // Press refresh while a check is out: wait, without handling replies, until
    // the server has seen the next check.
    QVERIFY(QTest::qWaitFor([&] { return checks_of(first) > seen; }, WAIT_MS));
    press(refresh_button(*app));
    // The old session counts as confirmed from here on: a chain of it still
    // running would sign in with it.
    server_.confirm(first);
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));

    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app) && app->signin().login_session() != first; }, WAIT_MS));
    const QString second = *app->signin().login_session();
    QVERIFY(QTest::qWaitFor([&] { return checks_of(second) > 0; }, WAIT_MS));

    // One chain asks about the new session: an interval (coarse timers: 5 %
    // early at worst) between its checks as the server took them; a second
    // chain would put checks closer together. The old session is not asked
    // about again.
    QVERIFY(QTest::qWaitFor([&] { return checks_of(second) >= 5; }, WAIT_MS));
    const QJsonArray log = server_.log();
    const QList<qint64> times = check_times(log, second);
    // Five checks give at least four gaps, each of which has to be 285 ms or more (300 * 95 /
    // 100).
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= interval * 95 / 100, qPrintable(QString::number(times[i] - times[i - 1])));
    const QStringList checked = checked_sessions(log);
    // Counts only from the new session's first check on, because earlier checks of the old session
    // are expected.
    QCOMPARE(checked.mid(checked.indexOf(second)).count(first), 0);
    QVERIFY(!app->signin().token());
    QVERIFY(!app->signin().login_closed());
}

void SigninTest::refresh_by_keyboard()
{
    // With a minute between checks, polling stays out of the way of the key presses after the
    // first check.
    auto app = make_app(60000);
    const QString first = show_qr(*app);
    QVERIFY(!first.isEmpty());
    // Key focus needs an active window; without this the Tab below might not move it.
    QVERIFY(test_gui::activate(app->window()));

    // Tab reaches the refresh button, which shows it has the focus; Space presses it.
    QTest::keyClick(app->window(), Qt::Key_Tab);
    RoundBtn* refresh = refresh_button(*app);
    QVERIFY(refresh);
    QVERIFY(refresh->hasFocus());
    QVERIFY(refresh->focus_ring_shown());
    QTest::keyClick(refresh, Qt::Key_Space);
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app) && app->signin().login_session() != first; }, WAIT_MS));
}

// The user column is what user_data() has to return: the service's object unchanged, or an empty
// one if the reply has no user or a null one.
void SigninTest::confirmed_signs_in_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<bool>("has_token");
    QTest::addColumn<QJsonObject>("user");

    QTest::newRow("nickname") << object(R"({"nickname": "小明", "avatar": ""})")
                              << QStringLiteral("✅ 登录成功，欢迎 小明！") << true
                              << object(R"({"nickname": "小明", "avatar": ""})");
    QTest::newRow("markup nickname") << object(R"({"nickname": "<b>粗</b><img src=\"/tmp/x.png\">", "avatar": ""})")
                                     << QStringLiteral("✅ 登录成功，欢迎 <b>粗</b><img src=\"/tmp/x.png\">！") << true
                                     << object(R"({"nickname": "<b>粗</b><img src=\"/tmp/x.png\">", "avatar": ""})");
    QTest::newRow("no user, no token") << object(R"({"omit": ["user", "token"]})")
                                       << QStringLiteral("✅ 登录成功，欢迎 用户！") << false << QJsonObject();
    QTest::newRow("no nickname") << object(R"({"user_raw": {"avatar": ""}})")
                                 << QStringLiteral("✅ 登录成功，欢迎 用户！") << true << object(R"({"avatar": ""})");
    // The default name stands in for a missing nickname only. An empty one is kept, which leaves a
    // gap in the greeting.
    QTest::newRow("empty nickname") << object(R"({"user_raw": {"nickname": ""}})")
                                    << QStringLiteral("✅ 登录成功，欢迎 ！") << true << object(R"({"nickname": ""})");
    QTest::newRow("null user") << object(R"({"user_raw": null})") << QStringLiteral("✅ 登录成功，欢迎 用户！") << true
                               << QJsonObject();
}

void SigninTest::confirmed_signs_in()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, greeting);
    QFETCH(bool, has_token);
    QFETCH(QJsonObject, user);

    server_.config(config);
    auto app = make_app(50);
    const QString session = scan_and_confirm(*app);
    QVERIFY(!session.isEmpty());

    // The greeting shows only during the pause before the workspace opens, so it has to be caught
    // before waiting for the larger window.
    QVERIFY(QTest::qWaitFor([&] { return status_is(*app, greeting); }, WAIT_MS));
    QCOMPARE(text_colour(status_label(*app)), qcolor(C::GREEN));
    QCOMPARE(status_label(*app)->textFormat(), Qt::PlainText);
    QVERIFY(app->signin().login_closed());
    // Asks the server directly for the session's token, to compare the application's value with
    // the source.
    const QString token = server_.check(session).value(QLatin1StringView("token")).toString();
    QCOMPARE(token.isEmpty(), !has_token);
    // Signed in without a token means an optional that holds an empty string, not an empty
    // optional. Being signed in is told by has_value(), not by the token's length.
    QCOMPARE(app->signin().token(), std::optional<QString>(token));
    QCOMPARE(app->signin().user_data(), user);
    QVERIFY(QTest::qWaitFor([&] { return shortcuts_->load() == 1; }, WAIT_MS));

    // The workspace opens after the welcome pause; the sign-in screen is gone.
    QVERIFY(QTest::qWaitFor([&] { return app->window()->size() == QSize(1060, 760); }, WAIT_MS));
    // The label can no longer be found once the sign-in screen has been removed.
    QVERIFY(QTest::qWaitFor([&] { return !status_label(*app); }, WAIT_MS));
    QVERIFY(app->signin().login_closed());
    // Checked again after the workspace has opened, so a second call on the way there would be
    // noticed.
    QCOMPARE(shortcuts_->load(), 1);
}

// User values that are neither an object nor null. Unlike a missing user, they must not sign
// anyone in.
void SigninTest::confirmed_without_a_usable_user_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::newRow("text") << object(R"({"user_raw": "小明"})");
    QTest::newRow("list") << object(R"({"user_raw": [1, 2]})");
    QTest::newRow("number") << object(R"({"user_raw": 7})");
}

void SigninTest::confirmed_without_a_usable_user()
{
    QFETCH(QJsonObject, config);
    server_.config(config);
    auto app = make_app(50);
    const QString session = scan_and_confirm(*app);
    QVERIFY(!session.isEmpty());

    QVERIFY(QTest::qWaitFor([&] { return text_colour(status_label(*app)) == qcolor(C::RED); }, WAIT_MS));
    QVERIFY(!app->signin().token());
    QVERIFY(app->signin().user_data().isEmpty());
    QVERIFY(!app->signin().login_closed());
    QCOMPARE(app->window()->size(), QSize(520, 640));

    // The screen stays usable: a refresh brings a new code for a new session.
    server_.config(object(R"({"user_raw": {"nickname": "小明"}})"));
    // The new session is not confirmed, so the shortcut count below has to stay at zero.
    press(refresh_button(*app));
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app) && app->signin().login_session() != session; }, WAIT_MS));
    QCOMPARE(shortcuts_->load(), 0);
}

void SigninTest::sign_out_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void SigninTest::sign_out()
{
    QFETCH(bool, answer);
    server_.config(object(R"({"nickname": "小明", "avatar": ""})"));
    auto app = make_app(50);
    const QString session = scan_and_confirm(*app);
    QVERIFY(!session.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return app->window()->size() == QSize(1060, 760) && !status_label(*app); }, WAIT_MS));
    const auto token = app->signin().token();
    const QJsonObject user = app->signin().user_data();
    // Becomes null if the workspace is destroyed, so for the answer "no" the comparison below also
    // proves that it was not rebuilt.
    const QPointer<QWidget> workspace = test_gui::named(app->window(), QStringLiteral("notebook"));
    QVERIFY(workspace);

    // Queued before the press, because the question is asked and answered while the press is being
    // handled; the calls are counted right after it.
    dialogs_.answers.enqueue(answer);
    press(test_gui::named(app->window(), QStringLiteral("logout_btn")));
    QCOMPARE(dialogs_.calls.size(), 1);
    QCOMPARE(dialogs_.calls.first().kind, ScriptedDialogs::Kind::Ask);
    QCOMPARE(dialogs_.calls.first().title, QStringLiteral("确认"));
    QCOMPARE(dialogs_.calls.first().text, QStringLiteral("确定退出登录？"));

    if (!answer) {
        QCOMPARE(app->signin().token(), token);
        QCOMPARE(app->signin().user_data(), user);
        QCOMPARE(test_gui::named(app->window(), QStringLiteral("notebook")), workspace.data());
        QCOMPARE(app->window()->size(), QSize(1060, 760));
        QVERIFY(app->signin().login_closed());
        return;
    }
    QVERIFY(!app->signin().token());
    QVERIFY(app->signin().user_data().isEmpty());
    QCOMPARE(app->window()->size(), QSize(520, 640));
    QCOMPARE(status_label(*app)->text(), QStringLiteral("⏳ 正在获取二维码…"));
    QCOMPARE(app->signin().login_session(), std::optional<QString>(session));  // untouched until the new reply
    QVERIFY(QTest::qWaitFor([&] { return shows_qr_image(*app) && app->signin().login_session() != session; }, WAIT_MS));
    // One start for the first code and one for the code requested after signing out.
    QCOMPARE(count_starts(server_.log()), 2);
}

void SigninTest::replies_after_the_window_closed_are_dropped()
{
    // The service answers every start a second late: the window closes once
    // its request has reached the service and before the reply comes back.
    server_.config({{QStringLiteral("start_delay"), 1.0}});
    {
        auto app = make_app(50);
        QVERIFY(QTest::qWaitFor([&] { return count_starts(server_.log()) == 1; }, WAIT_MS));
        QVERIFY(!app->signin().login_session());
        // closed here, with its QR request still out
    }

    // The late reply, sent while the next window waits for its own, reaches
    // no one; the new window goes on normally.
    auto app = make_app(50);
    const QString session = show_qr(*app);
    QVERIFY(!session.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return checks_of(session) > 0; }, WAIT_MS));
    QCOMPARE(count_starts(server_.log()), 2);
}

// Provides a QApplication, which the widgets in these tests need.
QTEST_MAIN(SigninTest)
#include "tst_signin.moc"

/*
 * Drives the application window and the RoundBtn control with simulated events, then compares the
 * sizes, positions, colours and call counts that result. The window tests build an App through
 * make_app(), which connects it to the fixture's scripted dialogs and to a service address that
 * refuses connections, so no outcome depends on a network reply. The button tests need no App and
 * put a RoundBtn on a bare parent widget. The scripted dialogs are shared state: init() resets
 * them before a test, and cleanup() fails the test if an unexpected dialog was recorded or one is
 * still open.
 */
#include "app/app.h"
#include "gui_events.h"
#include "scripted_dialogs.h"
#include "service/service_client.h"
#include "service/tls_settings.h"
#include "signin/signin_session.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"

#include "video_processor/video_processor.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// A service address where nothing listens: the sign-in screen's request fails at once.
std::shared_ptr<const ServiceClient> refused_service()
{
    // The server exists just to obtain a port number: its destructor closes the listener on
    // return, so a later connection to that port is refused.
    QTcpServer server;
    // Port 0 lets the system pick a free port. Listening has to come before serverPort(), which
    // returns 0 until then.
    server.listen(QHostAddress::LocalHost, 0);
    return std::make_shared<const ServiceClient>(QStringLiteral("https://127.0.0.1:%1/api").arg(server.serverPort()),
                                                 make_tls_settings());
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogs_.reset(); }
    void cleanup();
    void window_opens_themed_titled_and_centred();
    // Qt Test calls the _data slot first to fill the rows, then runs the slot of the same name for
    // each row, with init() and cleanup() around each run.
    void screen_sizes_data();
    void screen_sizes();
    void button_hover_and_click_data();
    void button_hover_and_click();
    void disabled_button_keeps_its_colour_until_enabled();
    void cfg_hands_other_options_to_the_frame();
    void timers_run_once_and_can_be_cancelled();

private:
    std::unique_ptr<App> make_app(bool first_screen)
    {
        AppOptions options;
        options.dialogs = &dialogs_;
        options.show_first_screen = first_screen;
        options.service = refused_service();
        options.welcome_delay_ms = 0;
        options.processor = std::make_unique<VideoProcessor>();
        return std::make_unique<App>(std::move(options));
    }
    // Each App holds a pointer to this object, so it must outlive them. It does: the tests keep
    // their App in a local variable, which is gone before cleanup() runs.
    ScriptedDialogs dialogs_;
};

void ShellTest::cleanup()
{
    QVERIFY(dialogs_.unexpected.isEmpty());
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void ShellTest::window_opens_themed_titled_and_centred()
{
    auto app = make_app(true);
    QCOMPARE(app->window()->windowTitle(), QStringLiteral("Orvane电商视频处理系统  v5.0"));
    // The first screen is the sign-in screen: 520 x 640, centred, no larger minimum.
    QVERIFY(test_gui::named(app->window(), QStringLiteral("login_status")));
    QCOMPARE(app->window()->size(), QSize(520, 640));
    QCOMPARE(app->window()->minimumSize(), QSize(0, 0));
    // The offscreen platform's one screen is 800 x 800 at the origin.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    // Centring gives (800 - 520) / 2 = 140 across and (800 - 640) / 2 = 80 down.
    QCOMPARE(app->window()->pos(), QPoint(140, 80));
    QCOMPARE(app->window()->palette().color(QPalette::Window), qcolor(C::BG1));
    QVERIFY(dialogs_.calls.isEmpty());
}

void ShellTest::screen_sizes_data()
{
    // The screens in turn: signed in (the workspace), then signed out again.
    QTest::addColumn<bool>("sign_in");
    // A row that sets this must set sign_in too, because the sign-out button is looked up on the
    // workspace screen.
    QTest::addColumn<bool>("sign_out");
    QTest::addColumn<QString>("screen");  // a widget only that screen has
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("sign-in") << false << false << QStringLiteral("login_status") << QSize(520, 640) << QSize(0, 0)
                             << QPoint(140, 80);
    // Wider than the screen: centred it would start 130 px left of it, so it
    // starts at the screen's left edge, its title bar and sign-out in reach.
    QTest::newRow("workspace") << true << false << QStringLiteral("notebook") << QSize(1060, 760) << QSize(900, 680)
                               << QPoint(0, 20);
    // Returning must also drop the workspace's minimum: with 900 x 680 still in force the window
    // could not shrink to 520 x 640.
    QTest::newRow("sign-in after the workspace")
        << true << true << QStringLiteral("login_status") << QSize(520, 640) << QSize(0, 0) << QPoint(140, 80);
}

void ShellTest::screen_sizes()
{
    QFETCH(bool, sign_in);
    QFETCH(bool, sign_out);
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QPoint, position);
    // Not shown: the offscreen platform nudges a shown window that leaves the screen.
    auto app = make_app(true);
    if (sign_in) {
        app->signin().sign_in(QStringLiteral("token"), {});
        QTRY_VERIFY(test_gui::named(app->window(), QStringLiteral("notebook")));
    }
    if (sign_out) {
        // The answer is queued before the press, so it is ready when signing out asks for
        // confirmation.
        dialogs_.answers.enqueue(true);
        QTest::mousePress(test_gui::named(app->window(), QStringLiteral("logout_btn")), Qt::LeftButton);
    }
    QTRY_VERIFY(test_gui::named(app->window(), screen));
    QCOMPARE(app->window()->size(), size);
    QCOMPARE(app->window()->minimumSize(), minimum);
    QCOMPARE(app->window()->pos(), position);
    // QSize(0, 0) counts as empty, so the sign-in rows skip this. For the workspace, 600 x 400 is
    // below 900 x 680 in both directions, so both are held at the minimum.
    if (!minimum.isEmpty()) {
        app->window()->resize(600, 400);  // the window cannot be made smaller than the minimum
        QCOMPARE(app->window()->size(), minimum);
    }
}

void ShellTest::button_hover_and_click_data()
{
    QTest::addColumn<bool>("with_command");
    QTest::addColumn<int>("button");
    // The command's runs and the pressed signal are counted apart, because a button without a
    // command still emits the signal: 0 runs, 1 press.
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("presses");
    QTest::newRow("left press runs the command") << true << int(Qt::LeftButton) << 1 << 1;
    QTest::newRow("right press does nothing") << true << int(Qt::RightButton) << 0 << 0;
    QTest::newRow("no command: pressed alone") << false << int(Qt::LeftButton) << 0 << 1;
}

void ShellTest::button_hover_and_click()
{
    QFETCH(bool, with_command);
    QFETCH(int, button);
    QFETCH(int, runs);
    QFETCH(int, presses);
    // Declared before the button so that it is destroyed after it; the other way round, the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    int count = 0;
    // The lambda is wrapped in std::function so that both branches of the conditional share a
    // type; nullptr then becomes an empty function.
    RoundBtn btn(&parent, QStringLiteral("确定"), with_command ? std::function<void()>([&] { ++count; }) : nullptr);
    QSignalSpy pressed(&btn, &RoundBtn::pressed);
    auto* label = btn.findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(btn.size(), QSize(120, 38));
    QCOMPARE(btn.text(), QStringLiteral("确定"));
    QCOMPARE(btn.colour(), qcolor(C::BLUE));
    QCOMPARE(btn.hover_colour(), qcolor(C::BLUE_H));
    QCOMPARE(btn.text_colour(), qcolor(C::TEXT0));
    QCOMPARE(btn.background(), qcolor(C::BLUE));
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::BLUE_H));
    QCOMPARE(label->palette().color(QPalette::Window), qcolor(C::BLUE_H));
    // The press alone counts, so pressing and dragging off still runs the command.
    QTest::mousePress(&btn, Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(count, runs);
    QCOMPARE(pressed.size(), presses);
    test_gui::hover(&btn, false);
    QCOMPARE(btn.background(), qcolor(C::BLUE));
}

void ShellTest::disabled_button_keeps_its_colour_until_enabled()
{
    QWidget parent;
    int count = 0;
    // Green instead of the default blue, so enabling the button again must bring back its own
    // colours, not the defaults.
    RoundBtn btn(
        &parent, QStringLiteral("▶ 开始处理"), [&] { ++count; }, 120, 38, C::GREEN, C::GREEN_H, C::WHITE);
    QSignalSpy pressed(&btn, &RoundBtn::pressed);
    btn.set_disabled(true);
    // Changing the text after disabling shows that a new text neither enables the button nor
    // restores its colours.
    btn.set_text(QStringLiteral("处理中…"));
    QVERIFY(btn.disabled());
    QCOMPARE(btn.text(), QStringLiteral("处理中…"));
    QCOMPARE(btn.background(), qcolor(C::BG3));
    QCOMPARE(btn.text_colour(), qcolor(C::TEXT2));  // muted text
    QCOMPARE(btn.cursor().shape(), Qt::ArrowCursor);
    // No leave event follows this entry, so the pointer still counts as over the button when it is
    // enabled below.
    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::BG3));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(count, 0);
    QCOMPARE(pressed.size(), 0);

    // Enabled again with the pointer still over it: the normal colour at once, the hover colour at the next entry.
    btn.cfg({QStringLiteral("normal"), QStringLiteral("▶ 开始处理"), {}});
    QVERIFY(!btn.disabled());
    QCOMPARE(btn.text(), QStringLiteral("▶ 开始处理"));
    QCOMPARE(btn.background(), qcolor(C::GREEN));
    QCOMPARE(btn.text_colour(), qcolor(C::WHITE));
    QCOMPARE(btn.cursor().shape(), Qt::PointingHandCursor);
    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::GREEN_H));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
    // One run, not two: the press made while disabled was dropped, not kept for later.
    QCOMPARE(count, 1);
    QCOMPARE(pressed.size(), 1);

    // The string form disables as the typed one does.
    btn.cfg({QStringLiteral("disabled"), std::nullopt, {}});
    QVERIFY(btn.disabled());
    QCOMPARE(btn.background(), qcolor(C::BG3));
    QCOMPARE(btn.text(), QStringLiteral("▶ 开始处理"));
}

void ShellTest::cfg_hands_other_options_to_the_frame()
{
    QWidget parent;
    RoundBtn btn(&parent, QStringLiteral("选择"));
    // An empty state and an empty text mean "leave as is"; the tooltip goes through the map of
    // other options.
    btn.cfg({std::nullopt, std::nullopt, {{QStringLiteral("toolTip"), QStringLiteral("说明")}}});
    QCOMPARE(btn.toolTip(), QStringLiteral("说明"));
    QCOMPARE(btn.text(), QStringLiteral("选择"));
    QVERIFY(!btn.disabled());
}

void ShellTest::timers_run_once_and_can_be_cancelled()
{
    auto app = make_app(false);
    QStringList ran;
    app->after(10, [&] { ran << QStringLiteral("first"); });
    // Due at 5 ms, before both others, so it would head the list if it ran. No events are
    // processed before after_cancel(), so it cannot fire first.
    const int cancelled = app->after(5, [&] { ran << QStringLiteral("cancelled"); });
    app->after(20, [&] { ran << QStringLiteral("second"); });
    app->after_cancel(cancelled);
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    app->after_cancel(cancelled);  // cancelling twice is harmless
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"

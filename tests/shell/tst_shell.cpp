#include "app/app.h"
#include "gui_events.h"
#include "runtime/background_threads.h"
#include "runtime/result_relay.h"
#include "scripted_dialogs.h"
#include "service/service_client.h"
#include "service/tls_settings.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"

#include <video_processor.h>

#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

QPoint expected_centre(const QSize& window)
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    // Floor division: a window larger than the screen sits at a negative offset.
    auto floor_half = [](int v) { return static_cast<int>(std::floor(v / 2.0)); };
    return {area.x() + floor_half(area.width() - window.width()),
            area.y() + floor_half(area.height() - window.height())};
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogs_.reset(); }
    void cleanup();
    void window_opens_themed_titled_and_centred();
    void screen_sizes_data();
    void screen_sizes();
    void button_hover_and_click_data();
    void button_hover_and_click();
    void disabled_button_keeps_its_colour_until_enabled();
    void cfg_hands_other_options_to_the_frame();
    void timers_run_once_and_can_be_cancelled();
    void results_arrive_in_order_and_stop_with_their_context();
    void shutdown_stops_a_waiting_service_call();
    void shutdown_does_not_wait_for_work_that_cannot_stop();
    void background_result_reaches_only_a_live_context();

private:
    std::unique_ptr<App> make_app(bool first_screen)
    {
        AppOptions options;
        options.dialogs = &dialogs_;
        options.show_first_screen = first_screen;
        options.processor = std::make_unique<VideoProcessor>();
        return std::make_unique<App>(std::move(options));
    }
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
    QCOMPARE(app->root->windowTitle(), QStringLiteral("Orvane电商视频处理系统  v5.0"));
    // The first screen is the sign-in screen: 520 x 640, centred, no larger minimum.
    QCOMPARE(app->root->size(), QSize(520, 640));
    QCOMPARE(app->root->minimumSize(), QSize(0, 0));
    QCOMPARE(app->root->pos(), expected_centre(QSize(520, 640)));
    QCOMPARE(app->root->palette().color(QPalette::Window), qcolor(C::BG1));
    QVERIFY(dialogs_.calls.isEmpty());
}

void ShellTest::screen_sizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("workspace") << QSize(1060, 760) << QSize(900, 680);
    QTest::newRow("sign-in") << QSize(520, 640) << QSize(0, 0);
}

void ShellTest::screen_sizes()
{
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    auto app = make_app(false);
    app->root->show();
    app->_set_screen_size(size.width(), size.height(), minimum.width(), minimum.height());
    QCOMPARE(app->root->size(), size);
    QCOMPARE(app->root->minimumSize(), minimum);
    QCOMPARE(app->root->pos(), expected_centre(size));
    if (!minimum.isEmpty()) {
        app->root->resize(600, 400);  // the window cannot be made smaller than the minimum
        QCOMPARE(app->root->size(), minimum);
    }
}

void ShellTest::button_hover_and_click_data()
{
    QTest::addColumn<bool>("with_command");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("runs");
    QTest::newRow("left press runs the command") << true << int(Qt::LeftButton) << 1;
    QTest::newRow("right press does nothing") << true << int(Qt::RightButton) << 0;
    QTest::newRow("no command: nothing runs") << false << int(Qt::LeftButton) << 0;
}

void ShellTest::button_hover_and_click()
{
    QFETCH(bool, with_command);
    QFETCH(int, button);
    QFETCH(int, runs);
    QWidget parent;
    int count = 0;
    RoundBtn btn(&parent, QStringLiteral("确定"), with_command ? std::function<void()>([&] { ++count; }) : nullptr);
    QCOMPARE(btn.size(), QSize(120, 38));
    QCOMPARE(btn.background(), qcolor(C::BLUE));
    QCOMPARE(btn._lbl->cursor().shape(), Qt::PointingHandCursor);

    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::BLUE_H));
    QCOMPARE(btn._lbl->palette().color(QPalette::Window), qcolor(C::BLUE_H));
    // The press alone counts, so pressing and dragging off still runs the command.
    QTest::mousePress(&btn, Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(count, runs);
    test_gui::hover(&btn, false);
    QCOMPARE(btn.background(), qcolor(C::BLUE));
}

void ShellTest::disabled_button_keeps_its_colour_until_enabled()
{
    QWidget parent;
    int count = 0;
    RoundBtn btn(
        &parent, QStringLiteral("▶ 开始处理"), [&] { ++count; }, 120, 38, C::GREEN, C::GREEN_H, C::WHITE);
    btn.cfg({QStringLiteral("disabled"), QStringLiteral("处理中…"), {}});
    QCOMPARE(btn._lbl->text(), QStringLiteral("处理中…"));
    QCOMPARE(btn.background(), qcolor(C::BG3));
    QCOMPARE(btn._lbl->palette().color(QPalette::WindowText), qcolor(C::TEXT2));  // muted text
    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::BG3));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(count, 0);

    // Enabled again with the pointer still over it: the normal colour at once, the hover colour at the next entry.
    btn.cfg({QStringLiteral("normal"), QStringLiteral("▶ 开始处理"), {}});
    QCOMPARE(btn.background(), qcolor(C::GREEN));
    QCOMPARE(btn._lbl->palette().color(QPalette::WindowText), qcolor(C::WHITE));
    test_gui::hover(&btn, true);
    QCOMPARE(btn.background(), qcolor(C::GREEN_H));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(count, 1);
}

void ShellTest::cfg_hands_other_options_to_the_frame()
{
    QWidget parent;
    RoundBtn btn(&parent, QStringLiteral("选择"));
    btn.cfg({std::nullopt, std::nullopt, {{QStringLiteral("toolTip"), QStringLiteral("说明")}}});
    QCOMPARE(btn.toolTip(), QStringLiteral("说明"));
    QCOMPARE(btn._lbl->text(), QStringLiteral("选择"));
    QVERIFY(!btn._dis);
}

void ShellTest::timers_run_once_and_can_be_cancelled()
{
    auto app = make_app(false);
    QStringList ran;
    app->after(10, [&] { ran << QStringLiteral("first"); });
    const int cancelled = app->after(5, [&] { ran << QStringLiteral("cancelled"); });
    app->after(20, [&] { ran << QStringLiteral("second"); });
    app->after_cancel(cancelled);
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    app->after_cancel(cancelled);  // cancelling twice is harmless
}

void ShellTest::results_arrive_in_order_and_stop_with_their_context()
{
    auto target = std::make_unique<QObject>();
    QList<int> seen;
    const ResultSender<int> sender(target.get(), [&seen](int i) { seen.append(i); });
    QVERIFY(!sender.context_gone());
    std::thread worker([sender] {
        for (int i = 0; i < 100; ++i)
            sender.send(i);
    });
    worker.join();
    QTRY_COMPARE(seen.size(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(seen[i], i);

    sender.send(-1);
    target.reset();
    QVERIFY(sender.context_gone());
    QCoreApplication::sendPostedEvents();  // a wrongly delivered result would arrive here
    QCOMPARE(seen.size(), 100);
}

void ShellTest::shutdown_stops_a_waiting_service_call()
{
    // A server that accepts the connection and never says a word: the call
    // would wait for its whole time-out unless shutdown stops it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const ServiceClient client(QStringLiteral("https://127.0.0.1:%1/api").arg(silent.serverPort()), make_tls_settings(),
                               {.wait_ms = 3000});
    BackgroundThreads threads;
    QJsonValue reply;
    threads.start([&] { reply = client.api(QStringLiteral("wx_login_start.php")); });
    threads.stop_all();

    const QString message = reply.toObject().value(QStringLiteral("message")).toString();
    QVERIFY2(message.startsWith(QStringLiteral("网络错误: ")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("超时")), qPrintable(message));

    bool ran = false;
    threads.start([&] { ran = true; });  // nothing starts once stopped
    threads.stop_all();
    QVERIFY(!ran);
}

void ShellTest::shutdown_does_not_wait_for_work_that_cannot_stop()
{
    // Work that pays no heed to the stop request, as an image decode does;
    // it would run for twenty seconds unless released.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        BackgroundThreads threads;
        threads.start([release, finished] {
            for (int i = 0; i < 2000 && !*release; ++i)
                QThread::msleep(10);
            *finished = true;
        });
        threads.stop_all(100);
        QVERIFY2(!*finished, "stop_all waited for the work to end");
    }
    *release = true;
    QTRY_VERIFY(*finished);
}

void ShellTest::background_result_reaches_only_a_live_context()
{
    BackgroundThreads threads;
    auto gate = std::make_shared<std::atomic<bool>>(false);
    const auto work = [gate] {
        while (!*gate)
            QThread::msleep(1);
        return QStringLiteral("result");
    };
    QStringList delivered;
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    QVERIFY(
        run_for(threads, kept.get(), work, [&](QString text) { delivered.append(QStringLiteral("kept ") + text); }));
    QVERIFY(run_for(threads, dropped.get(), work,
                    [&](QString text) { delivered.append(QStringLiteral("dropped ") + text); }));
    // Both results are posted before the second context goes; only the live one is handed its result.
    *gate = true;
    QTest::qSleep(100);
    dropped.reset();
    QTRY_COMPARE(delivered, QStringList{QStringLiteral("kept result")});
    QTest::qWait(50);
    QCOMPARE(delivered, QStringList{QStringLiteral("kept result")});
    threads.stop_all();
    QVERIFY(!run_for(threads, kept.get(), work, [&](QString) { delivered.append(QStringLiteral("late")); }));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"

#include "runtime/background_threads.h"
#include "runtime/result_relay.h"
#include "sentinel.h"

#include <QObject>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

// The interface thread's helpers for background work.
class RuntimeTest : public QObject {
    Q_OBJECT

private slots:
    void results_arrive_in_order_and_stop_with_their_context();
    void shutdown_does_not_wait_for_work_that_cannot_stop();
    void background_result_reaches_only_a_live_context();
};

void RuntimeTest::results_arrive_in_order_and_stop_with_their_context()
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

void RuntimeTest::shutdown_does_not_wait_for_work_that_cannot_stop()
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

void RuntimeTest::background_result_reaches_only_a_live_context()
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
    // Both results are posted before the second context goes: stop_all waits
    // for the work, which posts its result as it ends.
    *gate = true;
    threads.stop_all();
    QVERIFY(delivered.isEmpty());  // handed over on this thread's event loop only
    dropped.reset();
    // Only the live context is handed its result.
    const Sentinel after_both;
    QTRY_VERIFY(after_both.passed());
    QCOMPARE(delivered, QStringList{QStringLiteral("kept result")});
    // Nothing starts once the threads are stopped.
    QVERIFY(!run_for(threads, kept.get(), work, [&](QString) { delivered.append(QStringLiteral("late")); }));
}

QTEST_GUILESS_MAIN(RuntimeTest)
#include "tst_runtime.moc"

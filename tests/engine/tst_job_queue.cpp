// Batches of jobs on clips made at test time, one or
// several at once.

#include "child_processes.h"
#include "test_media.h"
#include "video_processor/job_error.h"
#include "video_processor/jobs/job_queue.h"
#include "video_processor/output/output_name.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

Q_DECLARE_METATYPE(JobResult::State)

namespace {

using State = JobResult::State;

// What the events of one run told, in the order they came.
struct Log {
    std::mutex mutex;
    QList<int> started;
    QList<int> finished;
    QHash<int, QList<int>> percents;

    JobQueue::Events events()
    {
        return {[this](int i) {
                    const std::lock_guard lock(mutex);
                    started.append(i);
                },
                [this](int i, int percent, const QString&) {
                    const std::lock_guard lock(mutex);
                    percents[i].append(percent);
                },
                [this](int i, const JobResult&) {
                    const std::lock_guard lock(mutex);
                    finished.append(i);
                }};
    }
    QList<int> finished_now()
    {
        const std::lock_guard lock(mutex);
        return finished;
    }
};

QList<State> states(const QList<JobResult>& results)
{
    QList<State> list;
    for (const JobResult& r : results)
        list.append(r.state);
    return list;
}

}  // namespace

class TestJobQueue : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    QString temp_root_;
    QString clip_;  // picture and sound
    QString long_clip_;
    QString silent_;  // picture only: fails at the extraction
    QString out_;     // each test's output folder, emptied before it

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        temp_root_ = test_media::use_scratch_temp_folder(scratch_.path());
        QVERIFY(!temp_root_.isEmpty());
        QVERIFY(!test_media::ffmpeg().isEmpty());
        clip_ = scratch_.filePath(QStringLiteral("a/clip.mp4"));
        silent_ = scratch_.filePath(QStringLiteral("b/silent.mp4"));
        QVERIFY(QDir().mkpath(scratch_.filePath(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(scratch_.filePath(QStringLiteral("b"))));
        // Processed, so that restores take it too.
        const QString raw = scratch_.filePath(QStringLiteral("raw.mp4"));
        QCOMPARE(test_media::make_clip(raw), QString());
        QVERIFY(VideoProcessor().process_video(raw, clip_));
        long_clip_ = scratch_.filePath(QStringLiteral("a/long.mp4"));
        test_media::ClipOptions longer;
        longer.seconds = 20;
        QCOMPARE(test_media::make_clip(long_clip_, longer), QString());
        test_media::ClipOptions no_sound;
        no_sound.audio = false;
        QCOMPARE(test_media::make_clip(silent_, no_sound), QString());
    }

    void init()
    {
        out_ = scratch_.filePath(QStringLiteral("out"));
        QVERIFY(QDir(out_).removeRecursively());
        QVERIFY(QDir().mkpath(out_));
    }

    void cleanup()
    {
        QCOMPARE(test_media::entries(temp_root_), QStringList());
        QCOMPARE(test_media::child_pids(), QList<int>());
    }

    void default_jobs()
    {
        QVERIFY(JobQueue::default_jobs() >= 1);
        QVERIFY(JobQueue::default_jobs() <= 4);
    }

    // Names are handed out in list order and results come back in list order,
    // whichever job ends first; a failing file between two good ones leaves
    // no output and does not stop the batch.
    void names_and_results_in_list_order_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<bool>("restore");
        QTest::newRow("one at a time") << 1 << false;
        QTest::newRow("two at once") << 2 << false;
        QTest::newRow("four at once, restore") << 4 << true;
    }

    void names_and_results_in_list_order()
    {
        QFETCH(int, jobs);
        QFETCH(bool, restore);
        const QString suffix = restore ? output_name::RESTORED_SUFFIX : output_name::PROCESSED_SUFFIX;
        // clip.mp4 twice: the second takes the _1 name because the first holds the plain one.
        const QStringList files{clip_, silent_, clip_, clip_};
        const VideoProcessor vp;
        JobQueue queue(vp, {restore ? JobQueue::Kind::Restore : JobQueue::Kind::Process, files, out_, suffix, jobs});
        Log log;
        const QList<JobResult> results = queue.run(log.events());

        QCOMPARE(states(results), (QList<State>{State::Done, State::Failed, State::Done, State::Done}));
        const QString name = QStringLiteral("clip") + suffix;
        QCOMPARE(results[0].output, QDir(out_).filePath(name + QStringLiteral(".mp4")));
        QCOMPARE(results[2].output, QDir(out_).filePath(name + QStringLiteral("_1.mp4")));
        QCOMPARE(results[3].output, QDir(out_).filePath(name + QStringLiteral("_2.mp4")));
        QVERIFY2(results[1].error.startsWith(QStringLiteral("分析视频失败: ")), qPrintable(results[1].error));
        QVERIFY(results[1].output.isEmpty());
        for (const int i : {0, 2, 3}) {
            QVERIFY(results[i].error.isEmpty());
            QCOMPARE(test_media::probe_streams(results[i].output).size(), 2);
        }
        // Only the three good outputs; the failed file's reserved name is gone.
        QCOMPARE(test_media::entries(out_).size(), 3);

        std::sort(log.finished.begin(), log.finished.end());
        QCOMPARE(log.started, (QList<int>{0, 1, 2, 3}));  // taken in list order
        QCOMPARE(log.finished, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(log.percents.value(1), QList<int>{10});
        for (const int i : {0, 2, 3}) {
            QCOMPARE(log.percents.value(i).first(), 10);
            QCOMPARE(log.percents.value(i).last(), 100);
        }
    }

    // One at a time, a failed file frees its name before the next file is
    // named, as a plain loop over the list would.
    void one_at_a_time_reuses_a_failed_name()
    {
        QTemporaryDir here;
        const QString bad = here.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::copy(silent_, bad));
        const VideoProcessor vp;
        JobQueue queue(vp, {JobQueue::Kind::Process, {bad, clip_}, out_, output_name::PROCESSED_SUFFIX, 1});
        const QList<JobResult> results = queue.run({});
        QCOMPARE(states(results), (QList<State>{State::Failed, State::Done}));
        QCOMPARE(results[1].output, QDir(out_).filePath(QStringLiteral("clip_已处理.mp4")));
    }

    // An output folder that does not exist fails each file; it is not made.
    void unwritable_output_folder()
    {
        const VideoProcessor vp;
        const QString missing = scratch_.filePath(QStringLiteral("no/such/folder"));
        JobQueue queue(vp, {JobQueue::Kind::Process, {clip_, clip_}, missing, output_name::PROCESSED_SUFFIX, 2});
        Log log;
        const QList<JobResult> results = queue.run(log.events());
        QCOMPARE(states(results), (QList<State>{State::Failed, State::Failed}));
        QVERIFY(!results[0].error.isEmpty());
        QCOMPARE(log.finished.size(), 2);
        QVERIFY(!QFileInfo::exists(scratch_.filePath(QStringLiteral("no"))));
    }

    // Two batches into one folder at once, as two tabs run them: names are
    // held for the whole process, so no output is written over another.
    void two_batches_side_by_side()
    {
        const VideoProcessor vp;
        const JobQueue::Plan plan{JobQueue::Kind::Process, {clip_, clip_}, out_, output_name::PROCESSED_SUFFIX, 2};
        QList<JobResult> first;
        QList<JobResult> second;
        {
            std::jthread other([&] { second = JobQueue(vp, plan).run({}); });
            first = JobQueue(vp, plan).run({});
        }
        QStringList outputs;
        for (const JobResult& r : first + second) {
            QCOMPARE(r.state, State::Done);
            QCOMPARE(test_media::probe_streams(r.output).size(), 2);
            outputs.append(QFileInfo(r.output).fileName());
        }
        outputs.sort();
        QCOMPARE(outputs, (QStringList{QStringLiteral("clip_已处理.mp4"), QStringLiteral("clip_已处理_1.mp4"),
                                       QStringLiteral("clip_已处理_2.mp4"), QStringLiteral("clip_已处理_3.mp4")}));
        QCOMPARE(test_media::entries(out_), outputs);
    }

    // Another program writes under a chosen name while its job runs: the
    // output goes under the next free name, the result says which, and the
    // other program's file stays as it was.
    void name_taken_while_the_job_runs_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("two at once") << 2;
    }

    void name_taken_while_the_job_runs()
    {
        QFETCH(int, jobs);
        const VideoProcessor vp;
        JobQueue queue(vp, {JobQueue::Kind::Process, {clip_, clip_}, out_, output_name::PROCESSED_SUFFIX, jobs});
        const QString plain = QDir(out_).filePath(QStringLiteral("clip_已处理.mp4"));
        std::atomic<bool> taken{false};
        JobQueue::Events events;
        events.progress = [&](int index, int, const QString&) {
            if (index == 0 && !taken.exchange(true) && !test_media::write_file(plain, "theirs"))
                throw std::runtime_error("could not write the other program's file");
        };
        const QList<JobResult> results = queue.run(events);

        QCOMPARE(states(results), (QList<State>{State::Done, State::Done}));
        QCOMPARE(test_media::bytes_of(plain), QByteArray("theirs"));
        QStringList outputs{QFileInfo(results[0].output).fileName(), QFileInfo(results[1].output).fileName()};
        if (jobs == 1)
            QCOMPARE(outputs.first(), QStringLiteral("clip_已处理_1.mp4"));
        outputs.sort();
        QCOMPARE(outputs, (QStringList{QStringLiteral("clip_已处理_1.mp4"), QStringLiteral("clip_已处理_2.mp4")}));
        for (const JobResult& r : results)
            QCOMPARE(test_media::probe_streams(r.output).size(), 2);
        QCOMPARE(test_media::entries(out_),
                 (QStringList{QStringLiteral("clip_已处理.mp4"), QStringLiteral("clip_已处理_1.mp4"),
                              QStringLiteral("clip_已处理_2.mp4")}));
    }

    // An event that throws fails its file, not the batch; a job error keeps
    // its details.
    void throwing_event_fails_its_file_data()
    {
        QTest::addColumn<bool>("job_error");
        QTest::newRow("job error with details") << true;
        QTest::newRow("other exception") << false;
    }

    void throwing_event_fails_its_file()
    {
        QFETCH(bool, job_error);
        const VideoProcessor vp;
        JobQueue queue(vp, {JobQueue::Kind::Process, {clip_, clip_}, out_, output_name::PROCESSED_SUFFIX, 2});
        JobQueue::Events events;
        events.progress = [job_error](int index, int percent, const QString&) {
            if (index != 0 || percent != 30)
                return;
            if (job_error)
                throw JobError(QStringLiteral("refused at 30"), false, QStringLiteral("all of it"));
            throw std::runtime_error("refused at 30");
        };
        const QList<JobResult> results = queue.run(events);
        QCOMPARE(states(results), (QList<State>{State::Failed, State::Done}));
        QCOMPARE(results[0].error, QStringLiteral("refused at 30"));
        QCOMPARE(results[0].details, job_error ? QStringLiteral("all of it") : QString());
        QCOMPARE(test_media::entries(out_), QStringList{QFileInfo(results[1].output).fileName()});
    }

    // Stop while jobs run: each long clip's job holds in its progress report
    // until every one of them has come that far, then the stop is set; the
    // running jobs end cancelled with nothing written, the finished output
    // stays and the files never taken are reported.
    void stop_mid_batch_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QStringList>("files");  // "clip" or "long"
        QTest::addColumn<QList<State>>("expected");
        QTest::newRow("two at once") << 2
                                     << QStringList{QStringLiteral("clip"), QStringLiteral("long"),
                                                    QStringLiteral("long"), QStringLiteral("clip"),
                                                    QStringLiteral("clip")}
                                     << QList<State>{State::Done, State::Cancelled, State::Cancelled, State::NotStarted,
                                                     State::NotStarted};
        QTest::newRow("one at a time") << 1
                                       << QStringList{QStringLiteral("clip"), QStringLiteral("long"),
                                                      QStringLiteral("clip")}
                                       << QList<State>{State::Done, State::Cancelled, State::NotStarted};
    }

    void stop_mid_batch()
    {
        QFETCH(int, jobs);
        QFETCH(QStringList, files);
        QFETCH(QList<State>, expected);
        QStringList paths;
        for (const QString& f : files)
            paths.append(f == QStringLiteral("clip") ? clip_ : long_clip_);
        const auto running = static_cast<int>(files.count(QStringLiteral("long")));

        const VideoProcessor vp;
        JobQueue queue(vp, {JobQueue::Kind::Process, paths, out_, output_name::PROCESSED_SUFFIX, jobs});
        Log log;
        CancelToken stop;
        std::mutex mutex;
        std::condition_variable all_there;
        QSet<int> there;
        JobQueue::Events events = log.events();
        const auto record = events.progress;
        events.progress = [&](int index, int percent, const QString& text) {
            record(index, percent, text);
            if (files.at(index) != QStringLiteral("long") || percent < 20)
                return;
            std::unique_lock lock(mutex);
            there.insert(index);
            if (there.size() == running) {
                stop.cancel();
                all_there.notify_all();
            }
            all_there.wait_for(lock, std::chrono::seconds(60), [&] { return stop.cancelled(); });
        };
        const QList<JobResult> results = queue.run(events, &stop);

        QCOMPARE(there.size(), running);
        QCOMPARE(states(results), expected);
        QCOMPARE(test_media::entries(out_), QStringList{QStringLiteral("clip_已处理.mp4")});
        QCOMPARE(test_media::probe_streams(results[0].output).size(), 2);
        for (int i = 0; i < expected.size(); ++i) {
            const bool ran = expected[i] != State::NotStarted;
            QCOMPARE(log.started.contains(i), ran);
            QCOMPARE(log.finished_now().contains(i), ran);
            if (expected[i] == State::Cancelled) {
                QVERIFY(results[i].output.isEmpty());
                QCOMPARE(results[i].error, QStringLiteral("已取消"));
            }
        }
    }

    // A stop set before the run starts nothing.
    void stop_before_start()
    {
        const VideoProcessor vp;
        JobQueue queue(vp, {JobQueue::Kind::Process, {clip_, clip_}, out_, output_name::PROCESSED_SUFFIX, 2});
        CancelToken stop;
        stop.cancel();
        Log log;
        QCOMPARE(states(queue.run(log.events(), &stop)), (QList<State>{State::NotStarted, State::NotStarted}));
        QCOMPARE(log.started, QList<int>());
        QCOMPARE(test_media::entries(out_), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJobQueue)
#include "tst_job_queue.moc"

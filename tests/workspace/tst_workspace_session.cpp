/*
 * Drives two workspace tabs and the batch runner beneath them with real jobs on small clips, and
 * reads the outcome from signal spies, scripted dialogs and the files left on disk. Dialog answers
 * are queued before the call that will ask for them, since nobody is there to reply. The batch
 * tests start work, spin the event loop until a signal or a message box arrives, then compare
 * counts, order and texts. Runners and sessions are built anew in each test, while the sources,
 * dialogs, engine and threads are shared by the whole run.
 */
#include "batch_sources.h"
#include "runtime/background_threads.h"
#include "scripted_dialogs.h"
#include "sentinel.h"
#include "test_media.h"
#include "workspace/batch_runner.h"
#include "workspace/tab_session.h"
#include "workspace/workspace_session.h"

#include "video_processor/jobs/job_queue.h"
#include "video_processor/output/output_name.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;

// Lets a Tab travel through QVariant, which the data tables below need for their "tab" column.
Q_DECLARE_METATYPE(Tab)

// The workspace's state and batches without a window: scripted dialogs, the
// real engine on small clips.
class WorkspaceSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every data row, so answers or boxes left queued by one row can't feed the next.
    void init() { dialogs_.reset(); }
    void cleanup();
    // Qt Test calls a slot ending in _data first, then its namesake once for each row, with init()
    // and cleanup() around each of those calls.
    void each_tab_tells_only_its_own_news_data();
    void each_tab_tells_only_its_own_news();
    void runner_tells_each_failure_once_data();
    void runner_tells_each_failure_once();
    void user_stop_ends_with_the_files_left();
    void close_stop_says_nothing_more();
    void summary_and_retry_follow_the_list_data();
    void summary_and_retry_follow_the_list();
    void one_batch_at_a_time_over_both_tabs();

private:
    QString folder(const QString& name) { return sources_.folder(name); }
    QString make(Source source, const QString& path) const { return sources_.make(source, path); }
    QStringList make_files(const QList<Source>& sources, const QString& dir) const
    {
        return sources_.make_files(sources, dir);
    }

    BatchSources sources_;
    ScriptedDialogs dialogs_;
    // Outlives the runners and sessions, which are locals of the tests and take the engine in
    // their constructors.
    VideoProcessor engine_;
    BackgroundThreads threads_;
};

// Fails a row that opened a dialog its script didn't foresee, even if the row's own checks held.
// value(0) gives a default call on an empty list, where first() would assert.
void WorkspaceSessionTest::cleanup()
{
    QVERIFY2(dialogs_.unexpected.isEmpty(), qPrintable(dialogs_.unexpected.value(0).text));
}

// prepare() reports trouble as text and success as an empty string; comparing the two puts that
// text in the test log. A failure here keeps the test slots from running.
void WorkspaceSessionTest::initTestCase() { QCOMPARE(sources_.prepare(), QString()); }

void WorkspaceSessionTest::each_tab_tells_only_its_own_news_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::newRow("process tab") << Tab::proc;
    QTest::newRow("restore tab") << Tab::rest;
}

void WorkspaceSessionTest::each_tab_tells_only_its_own_news()
{
    QFETCH(Tab, tab);
    // Both rows run the same steps with the roles swapped, so news leaking in either direction is
    // caught.
    const Tab other = tab == Tab::proc ? Tab::rest : Tab::proc;
    WorkspaceSession session(dialogs_, nullptr, engine_, threads_, 0);
    QSignalSpy files(&session.session(tab), &TabSession::files_changed);
    QSignalSpy output(&session.session(tab), &TabSession::output_changed);
    QSignalSpy skipped(&session.session(tab), &TabSession::files_skipped);
    QSignalSpy other_files(&session.session(other), &TabSession::files_changed);
    QSignalSpy other_output(&session.session(other), &TabSession::output_changed);
    QSignalSpy other_skipped(&session.session(other), &TabSession::files_skipped);

    // Plain paths are enough here: no batch starts, and no test step creates these files.
    dialogs_.files.enqueue({u"/v/a.mp4"_s, u"/v/b.mp4"_s});
    session.add_files(tab);
    dialogs_.files.enqueue({u"/v/b.mp4"_s});
    session.add_files(tab);
    dialogs_.folders.enqueue(u"/out"_s);
    session.choose_output(tab);
    session.session(tab).remove_file(u"/v/a.mp4"_s);

    // One change for each of the two adds and one for the removal.
    QCOMPARE(files.size(), 3);
    // The second add brought only a duplicate, yet the list is announced again, unchanged: a then
    // b.
    QCOMPARE(files.at(1).at(0).toStringList(), (QStringList{u"/v/a.mp4"_s, u"/v/b.mp4"_s}));
    QCOMPARE(files.last().at(0).toStringList(), QStringList{u"/v/b.mp4"_s});
    QCOMPARE(output.size(), 1);
    QCOMPARE(output.first().at(0).toString(), u"/out"_s);
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(skipped.first().at(0).toString(), u"已跳过 1 个：1 个重复"_s);
    QCOMPARE(session.tab(tab).files, QStringList{u"/v/b.mp4"_s});
    QCOMPARE(session.tab(tab).out.value_or(QString()), u"/out"_s);

    QCOMPARE(other_files.size(), 0);
    QCOMPARE(other_output.size(), 0);
    QCOMPARE(other_skipped.size(), 0);
    QCOMPARE(session.tab(other).files, QStringList());
    // The folder is optional: a tab where none was chosen holds no value, which is different from
    // an empty path.
    QVERIFY(!session.tab(other).out);
}

// Files are named by position, a.mp4 first, so the sources at index 1 and 2 of the mixed row fail
// as b.mp4 and c.mp4 while the two good ones make up the 2 in "ok".
void WorkspaceSessionTest::runner_tells_each_failure_once_data()
{
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<bool>("folder_gone");
    QTest::addColumn<int>("ok");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("mixed") << QList<Source>{Source::good, Source::text, Source::silent, Source::good} << false << 2
                           << QStringList{u"b.mp4"_s, u"c.mp4"_s};
    QTest::newRow("output folder gone") << QList<Source>{Source::good, Source::good} << true << 0
                                        << QStringList{u"a.mp4"_s, u"b.mp4"_s};
}

void WorkspaceSessionTest::runner_tells_each_failure_once()
{
    QFETCH(QList<Source>, sources);
    QFETCH(bool, folder_gone);
    QFETCH(int, ok);
    QFETCH(QStringList, failed);

    const QString dir = folder(u"sources"_s);
    const QStringList paths = make_files(sources, dir);
    const QString out = folder(u"out"_s);
    // The folder is created first and removed afterwards, so the batch gets a well-formed path
    // with nothing behind it, and even good sources must fail.
    if (folder_gone)
        QVERIFY(QDir(out).removeRecursively());

    BatchRunner runner(engine_);
    QSignalSpy fails(&runner, &BatchRunner::file_failed);
    QSignalSpy done(&runner, &BatchRunner::file_done);
    QSignalSpy finished(&runner, &BatchRunner::finished);
    QVERIFY(runner.start({JobQueue::Kind::Process, paths, out, output_name::PROCESSED_SUFFIX, 1}));
    QVERIFY(runner.processing());
    // A second start during a batch is refused with false and must not disturb the first: finished
    // still comes exactly once below.
    QVERIFY(!runner.start({JobQueue::Kind::Process, paths, out, output_name::PROCESSED_SUFFIX, 1}));
    // Spins the event loop while waiting, for two minutes at most, so the runner's signals can be
    // delivered.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QVERIFY(!runner.processing());
    QCOMPARE(finished.first().at(0).toInt(), ok);

    QStringList failed_names;
    for (const QList<QVariant>& fail : fails) {
        const QString reason = fail.at(1).toString();
        QVERIFY(!reason.isEmpty());
        // The reason shown to the user must name the missing folder, written with the platform's
        // own separators.
        if (folder_gone)
            QVERIFY2(reason.contains(QDir::toNativeSeparators(out)), qPrintable(reason));
        failed_names.append(QFileInfo(fail.at(0).toString()).fileName());
    }
    // Comparing whole lists checks order and number together: a failure told twice would make the
    // list longer than expected.
    QCOMPARE(failed_names, failed);
    QCOMPARE(done.size(), ok);
    // The second argument of file_done is the output path, and it must exist on disk, not merely
    // be announced.
    for (const QList<QVariant>& output : done)
        QVERIFY(QFileInfo::exists(output.at(1).toString()));
}

void WorkspaceSessionTest::user_stop_ends_with_the_files_left()
{
    const QString dir = folder(u"stop"_s);
    const QStringList paths = make_files({Source::good, Source::hour, Source::good}, dir);
    BatchRunner runner(engine_);
    QSignalSpy progress(&runner, &BatchRunner::progress);
    QSignalSpy stopped(&runner, &BatchRunner::stopped);
    QSignalSpy finished(&runner, &BatchRunner::finished);
    // With an empty output folder the result lands beside its source, which is why the entries of
    // dir can be counted at the end.
    QVERIFY(runner.start({JobQueue::Kind::Process, paths, {}, output_name::PROCESSED_SUFFIX, 1}));
    // Waits until the second file is the one in progress, so the first is already done and the
    // third not yet begun. The isEmpty() test comes first because last() needs an entry.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toString() == paths.at(1), 120000);

    runner.stop_by_user();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(stopped.size(), 1);
    // The interrupted file counts as left over, together with the one never started; list order is
    // kept.
    QCOMPARE(stopped.first().at(0).toStringList(), (QStringList{paths.at(1), paths.at(2)}));
    // A user's stop still ends with finished, carrying the one file that succeeded before it.
    QCOMPARE(finished.first().at(0).toInt(), 1);
    QVERIFY(!runner.processing());
    QCOMPARE(test_media::entries(dir).size(), 4);  // three sources, one output
}

void WorkspaceSessionTest::close_stop_says_nothing_more()
{
    const QString dir = folder(u"close"_s);
    const QStringList paths = make_files({Source::hour, Source::good}, dir);
    BatchRunner runner(engine_);
    QSignalSpy progress(&runner, &BatchRunner::progress);
    QSignalSpy stopped(&runner, &BatchRunner::stopped);
    QSignalSpy finished(&runner, &BatchRunner::finished);
    QVERIFY(runner.start({JobQueue::Kind::Process, paths, {}, output_name::PROCESSED_SUFFIX, 1}));
    // Any progress will do: it shows the batch is really under way, so the stop below interrupts
    // work instead of preceding it.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 120000);

    // Returns once the batch thread has ended; what it queued before is dropped.
    runner.stop_for_close();
    // Created after the stop, so the event loop gets its turn before the spies are read. Counts of
    // zero taken straight away would prove nothing, as a queued signal might still be waiting.
    const Sentinel sentinel;
    QTRY_VERIFY(sentinel.passed());
    QCOMPARE(stopped.size(), 0);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(test_media::entries(dir).size(), 2);  // no output, no temporary
}

// "retried" lists every failed file, but the process tab's summary names only the first three:
// with b, c, e and f failing, f.mp4 appears in the retry and not in the text. The restore tab's
// summary gives the counts alone. An empty "retried" marks a row without failures.
void WorkspaceSessionTest::summary_and_retry_follow_the_list_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("retried");
    const QList<Source> mixed{Source::good, Source::text, Source::silent, Source::good, Source::text, Source::silent};
    QTest::newRow("process, four of six fail")
        << Tab::proc << mixed << 1 << u"成功 2，失败 4\n• b.mp4\n• c.mp4\n• e.mp4"_s
        << QStringList{u"b.mp4"_s, u"c.mp4"_s, u"e.mp4"_s, u"f.mp4"_s};
    QTest::newRow("restore, four of six fail") << Tab::rest << mixed << 1 << u"成功 2，失败 4"_s
                                               << QStringList{u"b.mp4"_s, u"c.mp4"_s, u"e.mp4"_s, u"f.mp4"_s};
    // Side by side, quick failures end before slow jobs started earlier: the
    // summary and the retry still follow the list.
    QTest::newRow("process, three at once") << Tab::proc << mixed << 3 << u"成功 2，失败 4\n• b.mp4\n• c.mp4\n• e.mp4"_s
                                            << QStringList{u"b.mp4"_s, u"c.mp4"_s, u"e.mp4"_s, u"f.mp4"_s};
    QTest::newRow("process, one fails") << Tab::proc << QList<Source>{Source::text, Source::good} << 1
                                        << u"成功 1，失败 1\n• a.mp4"_s << QStringList{u"a.mp4"_s};
    QTest::newRow("process, all done") << Tab::proc << QList<Source>{Source::good, Source::good} << 1
                                       << u"全部处理成功！共 2 个视频"_s << QStringList();
    QTest::newRow("restore, two at once")
        << Tab::rest << QList<Source>{Source::good, Source::good} << 2 << u"全部还原成功！共 2 个"_s << QStringList();
}

void WorkspaceSessionTest::summary_and_retry_follow_the_list()
{
    QFETCH(Tab, tab);
    QFETCH(QList<Source>, sources);
    QFETCH(int, jobs);
    QFETCH(QString, summary);
    QFETCH(QStringList, retried);

    const QString dir = folder(u"summary"_s);
    const QStringList paths = make_files(sources, dir);
    WorkspaceSession session(dialogs_, nullptr, engine_, threads_, 0, jobs);
    TabSession& tab_session = session.session(tab);
    QSignalSpy states(&tab_session, &TabSession::file_state_changed);
    QSignalSpy running(&tab_session, &TabSession::running_changed);
    dialogs_.files.enqueue(paths);
    session.add_files(tab);
    // Answers the question asked before the first batch. One is enough for the whole test, as the
    // count of questions near the end confirms.
    dialogs_.answers.enqueue(true);
    dialogs_.expected_boxes.enqueue(u"完成"_s);
    // Only the first summary is given a retry choice. The same files fail again in the second
    // batch, and that one must end the run instead of starting a third.
    if (!retried.isEmpty()) {
        dialogs_.summary_choices.enqueue(u"重试失败的文件"_s);
        dialogs_.expected_boxes.enqueue(u"完成"_s);  // the retry's
    }
    session.start_batch(tab);
    // Checked before the event loop has turned again: the batch and the lock must be in place as
    // soon as start_batch() returns.
    QVERIFY(session.processing());
    QVERIFY(session.tab(tab).locked);

    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    const ScriptedDialogs::Call box = dialogs_.boxes().first();
    QCOMPARE(box.text, summary);
    QCOMPARE(int(box.kind), int(retried.isEmpty() ? Kind::Info : Kind::Warning));
    // Each failure once in the details (and once on its tile, below).
    for (const QString& name : retried)
        QCOMPARE(box.details.count(name + u"\n原因："_s), 1);

    // A retry starts a batch of the failed files at once, in list order,
    // without a second question; after its summary the list goes.
    if (!retried.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(dialogs_.boxes().size() == 2, 120000);
        const ScriptedDialogs::Call again = dialogs_.boxes().last();
        // Bad sources stay bad, so a retry of four files reads 0 succeeded, 4 failed. Only the
        // start is compared because file names may follow the counts.
        QVERIFY2(again.text.startsWith(u"成功 0，失败 %1"_s.arg(retried.size())), qPrintable(again.text));
        // Blocks in the details are parted by a blank line and begin with the file name, so the
        // first lines together give the order of the retry.
        QStringList names;
        for (const QString& block : again.details.split(u"\n\n"_s))
            names.append(block.section(u'\n', 0, 0));
        QCOMPARE(names, retried);
    }
    // The spy has listened since before the first batch, so this count covers both: four failing
    // files give 8, a row without failures gives 0.
    const auto failed = std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant>& news) {
        return news.at(1).value<FileState>().outcome == FileState::Outcome::failed;
    });
    QCOMPARE(failed, 2 * retried.size());  // once in each batch
    // Running changes twice in a batch, on at the start and off at the end, so a retry brings the
    // count to 4.
    QCOMPARE(running.size(), retried.isEmpty() ? 2 : 4);
    QCOMPARE(running.last().at(0).toBool(), false);
    // Counts the questions among all dialog calls, which also include file pickers and message
    // boxes.
    qsizetype questions = 0;
    for (const ScriptedDialogs::Call& call : std::as_const(dialogs_.calls))
        questions += call.kind == Kind::Ask ? 1 : 0;
    QCOMPARE(questions, 1);
    // The lock may open a little after the last summary, so this waits; the list is compared only
    // once the tab is free.
    QTRY_VERIFY(!session.tab(tab).locked);
    QCOMPARE(session.tab(tab).files, QStringList());
}

void WorkspaceSessionTest::one_batch_at_a_time_over_both_tabs()
{
    const QString dir = folder(u"both"_s);
    // A long clip keeps the process tab busy through all the checks below; were it to end early,
    // its summary box would spoil them.
    const QStringList proc = make_files({Source::hour}, dir);
    const QString rest = make(Source::good, dir + u"/rest.mp4"_s);
    WorkspaceSession session(dialogs_, nullptr, engine_, threads_, 0);
    QSignalSpy rest_locks(&session.session(Tab::rest), &TabSession::controls_locked);
    dialogs_.files.enqueue(proc);
    session.add_files(Tab::proc);
    dialogs_.files.enqueue({rest});
    session.add_files(Tab::rest);
    dialogs_.answers.enqueue(true);
    session.start_batch(Tab::proc);
    QVERIFY(session.processing());
    // The other tab: its list stays free, its start is locked (because of
    // the other tab's batch) and does nothing.
    QCOMPARE(rest_locks.last(), (QList<QVariant>{false, true, true}));
    // Remembers how many dialogs were opened so far: neither start nor stop on the idle tab may
    // add one, not even a question.
    const qsizetype calls = dialogs_.calls.size();
    session.start_batch(Tab::rest);
    session.stop_batch(Tab::rest);
    QCOMPARE(dialogs_.calls.size(), calls);
    QVERIFY(!session.tab(Tab::rest).locked);

    // The running tab's stop asks first; no keeps the batch going.
    dialogs_.answers.enqueue(false);
    session.stop_batch(Tab::proc);
    QCOMPARE(dialogs_.calls.last().text, u"确定停止当前任务？"_s);
    // Gives the event loop a turn, so a stop carried out despite the "no" would have a chance to
    // show before processing() is read.
    const Sentinel sentinel;
    QTRY_VERIFY(sentinel.passed());
    QVERIFY(session.processing());

    // The window's close: no summary, nothing more.
    session.shutdown();
    // A fresh sentinel is needed, since the earlier one has already passed and would no longer
    // wait for anything.
    const Sentinel after_close;
    QTRY_VERIFY(after_close.passed());
    QVERIFY(dialogs_.boxes().isEmpty());
    // Just the two sources: the interrupted batch left neither an output nor a temporary file
    // behind.
    QCOMPARE(test_media::entries(dir).size(), 2);
}

// Runs with a core application only, which provides the event loop the waits rely on but no
// windows. The moc include has to follow because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(WorkspaceSessionTest)
#include "tst_workspace_session.moc"

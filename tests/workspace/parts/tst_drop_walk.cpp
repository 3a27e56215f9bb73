#include "runtime/background_threads.h"
#include "scripted_dialogs.h"
#include "sentinel.h"
#include "ui_kit/elided_label.h"
#include "workspace/dropped_files.h"
#include "workspace/tab_page.h"
#include "workspace/tab_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

// A drop's folder walk on its background thread, seen from the tab's
// session and its page: real folders, real widgets.
class DropWalkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { dialogs_.reset(); }
    void cleanup() { QVERIFY2(dialogs_.unexpected.isEmpty(), qPrintable(dialogs_.unexpected.value(0).text)); }
    void list_stays_usable_and_drops_keep_their_order();
    void bound_ends_the_walk_and_the_note_says_so_data();
    void bound_ends_the_walk_and_the_note_says_so();
    void walk_given_up_adds_nothing_data();
    void walk_given_up_adds_nothing();

private:
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
};

namespace {

// The real walk, the first `held` calls held at a gate the test opens. What
// the walk sees is shared with its thread, which may outlive the test's
// objects when it does not stop.
struct GatedWalk {
    struct Seen {
        QSemaphore gate;
        std::atomic<int> started{0};
        std::atomic<int> ended{0};
        std::atomic<bool> stopped_at_gate{false};
    };
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    int held = 1;

    TabSession::Walk walk() const
    {
        return [seen = seen, held = held](const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop) {
            const int number = ++seen->started;
            DroppedVideos dropped;
            // A test that never opens the gate ends after a minute instead of hanging.
            const QDeadlineTimer deadline(60000);
            bool open = number > held;
            while (!open && !stop() && !deadline.hasExpired())
                open = seen->gate.tryAcquire(1, 5);
            if (!open && stop())
                seen->stopped_at_gate = true;
            else
                dropped = collect_dropped_videos(urls, leave_out_outputs, stop);
            ++seen->ended;
            return dropped;
        };
    }
};

ElidedLabel* note_of(const TabPage& page) { return page.findChild<ElidedLabel*>(u"proc_note"_s); }

}  // namespace

void DropWalkTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QDir root(dir_.path());
    for (const QString& file : {u"first/a.mp4"_s, u"first/b.mp4"_s, u"second/c.mp4"_s, u"loose.mp4"_s, u"six/1.mp4"_s,
                                u"six/2.mp4"_s, u"six/3.mp4"_s, u"six/4.mp4"_s, u"six/5.mp4"_s, u"six/6.mp4"_s}) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

void DropWalkTest::list_stays_usable_and_drops_keep_their_order()
{
    GatedWalk gated;  // before the threads: they stop before it goes
    BackgroundThreads threads;
    TabSession session(Tab::proc, dialogs_, nullptr, threads, gated.walk());
    TabPage page(Tab::proc, nullptr);
    page.follow(session, false);

    session.drop_files({url(u"first"_s)});
    QVERIFY(session.drop_pending());
    QTRY_COMPARE(gated.seen->started.load(), 1);
    // Dropped while the first is held: it is not held itself, and must still wait its turn.
    session.drop_files({url(u"second"_s)});

    // The window goes on meanwhile: an add shows, its tile is built a slice at a time.
    dialogs_.files.enqueue({path(u"loose.mp4"_s)});
    session.add_files();
    QTRY_COMPARE(page.tiles_waiting(), 0);
    QVERIFY(page.card(path(u"loose.mp4"_s)));
    const Sentinel settled;
    QTRY_VERIFY(settled.passed());
    QCOMPARE(gated.seen->ended.load(), 0);
    QCOMPARE(session.state().files, QStringList{path(u"loose.mp4"_s)});

    gated.seen->gate.release();
    QTRY_VERIFY(!session.drop_pending());
    QCOMPARE(session.state().files, (QStringList{path(u"loose.mp4"_s), path(u"first/a.mp4"_s), path(u"first/b.mp4"_s),
                                                 path(u"second/c.mp4"_s)}));
    QTRY_COMPARE(page.tiles_waiting(), 0);
    QCOMPARE(page.card_count(), 4);
    QCOMPARE(gated.seen->started.load(), 2);
}

void DropWalkTest::bound_ends_the_walk_and_the_note_says_so_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("note");
    QTest::newRow("cut short: what was found") << 3 << 3 << u"文件夹内容太多，只查看了 3 项，其余未添加"_s;
    QTest::newRow("the whole folder within the bound") << 6 << 6 << QString();
}

void DropWalkTest::bound_ends_the_walk_and_the_note_says_so()
{
    QFETCH(int, bound);
    QFETCH(int, added);
    QFETCH(QString, note);

    BackgroundThreads threads;
    TabSession session(Tab::proc, dialogs_, nullptr, threads,
                       [bound](const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop) {
                           return collect_dropped_videos(urls, leave_out_outputs, stop, bound);
                       });
    TabPage page(Tab::proc, nullptr);
    page.follow(session, false);
    QSignalSpy skipped(&session, &TabSession::files_skipped);

    session.drop_files({url(u"six"_s)});
    QTRY_VERIFY(!session.drop_pending());
    QCOMPARE(session.state().files.size(), added);
    for (const QString& file : session.state().files)
        QVERIFY2(file.startsWith(path(u"six/"_s)), qPrintable(file));
    QCOMPARE(skipped.size(), note.isEmpty() ? 0 : 1);
    QCOMPARE(note_of(page)->whole_text(), note);
}

void DropWalkTest::walk_given_up_adds_nothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stops");         // the held walk is told to stop
    QTest::addColumn<int>("walks");          // walks started in all
    QTest::addColumn<QStringList>("files");  // the list after, "loose.mp4" listed before
    const QStringList loose{u"loose.mp4"_s};
    // A second drop waits its turn behind the held one: given up with it, or
    // walked and not added either.
    QTest::newRow("session destroyed") << u"destroy"_s << true << 1 << loose;
    QTest::newRow("drops cancelled (sign-out)") << u"cancel"_s << true << 1 << loose;
    QTest::newRow("list cleared") << u"clear"_s << true << 1 << QStringList{};
    QTest::newRow("app's threads stopped (shutdown)") << u"shutdown"_s << true << 1 << loose;
    QTest::newRow("list locked for a batch: walked, not added") << u"lock"_s << false << 2 << loose;
}

void DropWalkTest::walk_given_up_adds_nothing()
{
    QFETCH(QString, how);
    QFETCH(bool, stops);
    QFETCH(int, walks);
    QFETCH(QStringList, files);

    GatedWalk gated;
    BackgroundThreads threads;
    auto session = std::make_unique<TabSession>(Tab::proc, dialogs_, nullptr, threads, gated.walk());
    TabPage page(Tab::proc, nullptr);
    page.follow(*session, false);
    dialogs_.files.enqueue({path(u"loose.mp4"_s)});
    session->add_files();
    QSignalSpy changed(session.get(), &TabSession::files_changed);
    QSignalSpy skipped(session.get(), &TabSession::files_skipped);

    session->drop_files({url(u"first"_s)});
    session->drop_files({url(u"second"_s)});
    QTRY_COMPARE(gated.seen->started.load(), 1);
    if (how == u"destroy")
        session.reset();
    else if (how == u"cancel")
        session->cancel_drops();
    else if (how == u"clear")
        session->clear_files();
    else if (how == u"shutdown")
        threads.stop_all();
    else if (how == u"lock")
        session->lock_for_batch();
    const auto changes = changed.size();
    if (how == u"shutdown") {
        // stop_all returned before giving up on the walk: it had ended by itself.
        QCOMPARE(gated.seen->ended.load(), 1);
    } else if (!stops) {
        gated.seen->gate.release();
        QTRY_VERIFY(!session->drop_pending());
    }
    QTRY_COMPARE(gated.seen->ended.load(), walks);
    QCOMPARE(gated.seen->stopped_at_gate.load(), stops);
    // The walks' threads have ended: a result one sent would be on its way now.
    threads.stop_all();
    const Sentinel delivered;
    QTRY_VERIFY(delivered.passed());

    QCOMPARE(gated.seen->started.load(), walks);
    QCOMPARE(skipped.size(), 0);
    QCOMPARE(changed.size(), changes);
    QStringList expected;
    for (const QString& file : files)
        expected.append(path(file));
    if (session)
        QCOMPARE(session->state().files, expected);
    QTRY_COMPARE(page.tiles_waiting(), 0);
    QCOMPARE(page.card_count(), expected.size());
}

QTEST_MAIN(DropWalkTest)
#include "tst_drop_walk.moc"

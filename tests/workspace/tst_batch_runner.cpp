/*
 * Runs batches of video jobs through a workspace window and checks what the user would see
 * (summary boxes, tiles, titles, locked buttons) along with the files left on disk. A test makes
 * its sources in a fresh folder, fills a Workspace's lists, queues the dialog replies and box
 * titles it expects, starts a batch, and then waits with QTRY macros, which keep the event loop
 * turning. Replies must be queued before the action that asks for them, because the scripted
 * dialogs read them while the question is open. That dialog object is shared by the tests, so it
 * is reset before each row and checked for surprises after it. Hour-long sources keep a job
 * running while a test stops, closes or rebuilds the screen around it.
 */
#include "workspace_fixture.h"

#include "batch_sources.h"
#include "gui_events.h"
#include "test_media.h"
#include "tile_parts.h"
#include "ui_kit/round_btn.h"
#include "widgets/video_card.h"
#include "workspace/batch_runner.h"
#include "workspace/tab_page.h"
#include "workspace/workspace_session.h"

#include "video_processor/video_processor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using Kind = ScriptedDialogs::Kind;
Q_DECLARE_METATYPE(Tab)

namespace {

// Tests wait for this status to know that a job has begun and not yet ended. It is compared for
// equality, so it has to match the tile's text to the last dot.
const QString ANALYSING = QStringLiteral("正在分析视频...");

// The hidden temporaries jobs write before an output takes its name.
QStringList temporaries(const QString& folder)
{
    // A substring match: the marker may stand anywhere in the name.
    return test_media::entries(folder).filter(QStringLiteral(".orvane-"));
}

// Checks the output by its streams, so a file that merely has the right name is not enough. An
// empty stream list gives false.
bool is_video_with_sound(const QString& path)
{
    bool video = false, audio = false;
    for (const test_media::Stream& stream : test_media::probe_streams(path)) {
        video = video || stream.type == QLatin1StringView("video");
        audio = audio || stream.type == QLatin1StringView("audio");
    }
    return video && audio;
}

}  // namespace

// Qt Test finds the private slots by name. For each data row it calls init(), the test and
// cleanup() in turn, and a slot ending in _data supplies the rows of the test it is named after. A
// Workspace is a local of its test, so it has been destroyed by the time cleanup() looks for open
// dialogs.
class BatchRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each row, so replies left in the queues by a row that failed early cannot answer
    // the questions of the next one.
    void init() { dialogs_.reset(); }
    void cleanup();
    void summary_after_a_batch_data();
    void summary_after_a_batch();
    void output_takes_the_first_free_name_data();
    void output_takes_the_first_free_name();
    void same_name_from_two_folders_data();
    void same_name_from_two_folders();
    void missing_output_folder_fails_every_file();
    void start_checks_come_first_data();
    void start_checks_come_first();
    void running_batch_ignores_starts_and_locks_its_tab();
    void new_screen_shows_the_running_batch();
    void closing_the_window_stops_the_batch();
    void stop_keeps_the_files_not_handled();
    void stop_ends_every_running_job();
    void retry_runs_the_failed_files_at_once();
    void output_folders_open_data();
    void output_folders_open();
    void drop_adds_the_videos_of_folders();
    void question_open_while_things_change_data();
    void question_open_while_things_change();
    void batch_end_while_a_question_is_open_data();
    void batch_end_while_a_question_is_open();
    void other_tab_sees_the_running_batch();

private:
    // A fresh folder for one test row.
    QString folder(const QString& name) { return sources_.folder(name); }
    // Gives back the path of the file made, which the tests use both as the list entry and as the
    // key for finding its tile.
    QString make(Source source, const QString& path) const { return sources_.make(source, path); }

    // Prepared once in initTestCase() and used by the tests after it; they stay apart by each
    // asking for folders of their own.
    BatchSources sources_;
    // Works in two directions: a test queues answers, files and expected boxes here before it
    // acts, and reads the recorded calls afterwards.
    ScriptedDialogs dialogs_;
};

void BatchRunnerTest::cleanup()
{
    // value(0) gives a default entry on an empty list, so building the message cannot read out of
    // range when nothing unexpected came.
    QVERIFY2(dialogs_.unexpected.isEmpty(), qPrintable(dialogs_.unexpected.value(0).text));
    // Comparing with an empty list, not just testing a flag, makes a failure print which dialogs
    // were left open.
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void BatchRunnerTest::initTestCase()
{
    // Some tests close their window. By default Qt quits the application when the last window
    // closes, which would disturb the event loop that later tests wait on.
    QApplication::setQuitOnLastWindowClosed(false);
    // Job folders land beside the sources, so the test can see what is left behind.
    QCOMPARE(sources_.prepare(), QString());
}

// End to end through the window; tests/workspace/tst_workspace_session has
// the summaries of more lists.
void BatchRunnerTest::summary_after_a_batch_data()
{
    // The column restore picks the tab, and jobs is how many files may run side by side. The box
    // kind travels as an int and is compared as one.
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("summary");
    // Files are named by position, so a.mp4 and d.mp4 are good while b, c, e and f fail.
    const QList<Source> mixed{Source::good, Source::text, Source::silent, Source::good, Source::text, Source::silent};
    const QList<Source> two_good{Source::good, Source::good};
    // Four files fail but three are named: f.mp4 counts towards the 4 and is left out of the short
    // text. The details must still have it, which the test checks for each source.
    QTest::newRow("process, four of six fail")
        << false << mixed << 1 << int(Kind::Warning) << QStringLiteral("成功 2，失败 4\n• b.mp4\n• c.mp4\n• e.mp4");
    QTest::newRow("restore, all done") << true << two_good << 1 << int(Kind::Info)
                                       << QStringLiteral("全部还原成功！共 2 个");
    // Side by side, quick failures end before slow jobs started earlier: the
    // summary still follows the list.
    QTest::newRow("process, three at once")
        << false << mixed << 3 << int(Kind::Warning) << QStringLiteral("成功 2，失败 4\n• b.mp4\n• c.mp4\n• e.mp4");
}

// Follows one batch from the question to the cleared list: first the busy state, then the box,
// then tiles and outputs file by file, and last the clearing. The tiles have to be read before the
// clear removes them, so the order of these blocks matters.
void BatchRunnerTest::summary_after_a_batch()
{
    QFETCH(bool, restore);
    QFETCH(QList<Source>, sources);
    QFETCH(int, jobs);
    QFETCH(int, kind);
    QFETCH(QString, summary);

    const QString dir = folder(QStringLiteral("summary"));
    // The files come out as a.mp4, b.mp4 and so on in list order; the loops below rebuild the
    // names from the index.
    const QStringList paths = sources_.make_files(sources, dir);
    const QString other = make(Source::good, dir + QStringLiteral("/other.mp4"));

    Workspace w(dialogs_, {}, nullptr, jobs);
    const Tab tab = restore ? Tab::rest : Tab::proc;
    const Tab other_tab = restore ? Tab::proc : Tab::rest;
    w.add(tab, paths);
    // The other tab gets a file as well, so the end of the test can show that clearing the
    // finished list leaves this one alone.
    w.add(other_tab, {other});
    RoundBtn* start = w.start_btn(tab);
    // Has to be queued before the start, or the summary would count as unexpected. The yes to the
    // question needs no queueing here, as start() sees to it; tests that use press() or
    // start_batch() queue their own answer.
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    w.start(tab);

    // Read with no wait: the busy state must already hold when start() returns, not just once the
    // first job reports.
    QVERIFY(w.processing());
    QVERIFY(start->disabled());
    QCOMPARE(start->text(), restore ? QStringLiteral("还原中…") : QStringLiteral("处理中…"));
    QCOMPARE(dialogs_.calls.last().title, QStringLiteral("确认"));
    QCOMPARE(dialogs_.calls.last().text,
             (restore ? QStringLiteral("还原 %1 个视频？") : QStringLiteral("处理 %1 个视频？")).arg(paths.size()));

    // The limit is a ceiling for slow machines, not a delay. QTRY returns as soon as the box is
    // there and handles events while it polls.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    const auto box = dialogs_.boxes().first();
    QCOMPARE(int(box.kind), kind);
    QCOMPARE(box.title, QStringLiteral("完成"));
    QCOMPARE(box.text, summary);
    // Every row has a good file: its folder can be opened; failures can be retried and are detailed.
    const bool failures = kind == int(Kind::Warning);
    const QStringList actions = failures ? QStringList{QStringLiteral("打开输出目录"), QStringLiteral("重试失败的文件")}
                                         : QStringList{QStringLiteral("打开输出目录")};
    QCOMPARE(box.actions, actions);
    // Details are there exactly when something failed.
    QCOMPARE(box.details.isEmpty(), !failures);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Index 1 gives b.mp4. The sum is wider than a character, hence the cast.
        const QString name = QStringLiteral("%1.mp4").arg(QChar(char16_t(u'a' + i)));
        // Name and reason are searched as one piece, so a good file's name elsewhere in the
        // details would not count. This also covers f.mp4, which the short text leaves out.
        QCOMPARE(box.details.contains(name + QStringLiteral("\n原因：")), sources.at(i) != Source::good);
    }
    // The batch already counts as over when its summary has been shown, although the list is still
    // filled.
    QVERIFY(!w.processing());
    QCOMPARE(start->text(), restore ? QStringLiteral("↩️ 开始还原") : QStringLiteral("▶ 开始处理"));

    // Each tile ends done or failed; only the done files have an output.
    const QString suffix = restore ? QStringLiteral("_已还原.mp4") : QStringLiteral("_已处理.mp4");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const bool ok = sources.at(i) == Source::good;
        VideoCard* card = w.card(tab, paths.at(i));
        QVERIFY(card);
        QCOMPARE(tile_parts::plbl(card)->text(), ok ? QStringLiteral("✓ 完成") : QStringLiteral("✗ 失败"));
        // A failed tile's bar goes back to 0 and does not stay where the job broke off.
        QCOMPARE(tile_parts::pbar(card)->value(), ok ? 100 : 0);
        // For index 1 in a process batch this is b_已处理.mp4 beside its source, as no output folder
        // was chosen.
        const QString output = QStringLiteral("%1/%2%3").arg(dir).arg(QChar(char16_t(u'a' + i))).arg(suffix);
        QCOMPARE(QFileInfo::exists(output), ok);
        if (ok)
            QVERIFY(is_video_with_sound(output));
    }
    // Failed jobs have to remove their temporaries too, so this is checked for mixed rows as well.
    QCOMPARE(temporaries(dir), QStringList());

    // The finished list, failed files too, empties a moment after the box; the other tab keeps its own.
    QTRY_VERIFY_WITH_TIMEOUT(w.state(tab).files.isEmpty(), 10000);
    QVERIFY(!start->disabled());  // usable again once its list is cleared
    // The tiles and the count must follow the list when it empties.
    QCOMPARE(w.page(tab)->card_count(), 0);
    QCOMPARE(w.cnt(tab)->text(), QStringLiteral("0 个文件"));
    QCOMPARE(w.state(other_tab).files, QStringList{other});
    QCOMPARE(w.cnt(other_tab)->text(), QStringLiteral("1 个文件"));
    // Still the one summary: clearing the finished list neither asks nor reports.
    QCOMPARE(dialogs_.boxes().size(), 1);
    QVERIFY(dialogs_.unexpected.isEmpty());
}

// The column existing holds what already lies in the output folder; a name with a slash at the end
// stands for a folder.
void BatchRunnerTest::output_takes_the_first_free_name_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    // The plain name and _1 are taken, so the count goes on to _2.
    QTest::newRow("two taken") << false << QStringLiteral("a.mp4")
                               << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_1.mp4")}
                               << QStringLiteral("a_已处理_2.mp4");
    // The number is the first free one, not one past the highest: with the plain name and _2
    // taken, the output gets _1.
    QTest::newRow("gap filled") << false << QStringLiteral("a.mp4")
                                << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_2.mp4")}
                                << QStringLiteral("a_已处理_1.mp4");
    // A folder blocks a name just as a file does.
    QTest::newRow("restore, taken by a folder")
        << true << QStringLiteral("a.mp4") << QStringList{QStringLiteral("a_已还原.mp4/")}
        << QStringLiteral("a_已还原_1.mp4");
    // The source is a .mov but the output ends in .mp4, and just the part after the last dot is
    // dropped.
    QTest::newRow("last dot starts the extension")
        << false << QStringLiteral("clip.final.mov") << QStringList{} << QStringLiteral("clip.final_已处理.mp4");
    QTest::newRow("no extension") << false << QStringLiteral("movie") << QStringList{}
                                  << QStringLiteral("movie_已处理.mp4");
    // A dot at the very start opens no extension, so the whole of .mp4 is kept as the stem.
    QTest::newRow("leading dot only") << false << QStringLiteral(".mp4") << QStringList{}
                                      << QStringLiteral(".mp4_已处理.mp4");
}

// Fills the folder with the taken names, runs one file and checks three things: the new output has
// the expected name, the older files keep their content, and nothing else has appeared.
void BatchRunnerTest::output_takes_the_first_free_name()
{
    QFETCH(bool, restore);
    QFETCH(QString, source);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    const QString dir = folder(QStringLiteral("names"));
    const QString path = make(Source::good, dir + QLatin1Char('/') + source);
    for (const QString& name : existing) {
        if (name.endsWith(QLatin1Char('/'))) {
            // mkdir takes the name with its slash, and the entry is skipped again below, where
            // file contents are compared.
            QDir(dir).mkdir(name);
            continue;
        }
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A known content shows later whether the batch wrote over the file. The QFile closes at
        // the end of this loop pass, so the text is on disk before the batch starts.
        file.write("older file");
    }

    Workspace w(dialogs_);
    const Tab tab = restore ? Tab::rest : Tab::proc;
    w.add(tab, {path});
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    w.start(tab);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    QCOMPARE(dialogs_.boxes().first().kind, Kind::Info);

    // Reading the streams shows that the free name got a finished video and not just an empty file
    // holding the place.
    QVERIFY(is_video_with_sound(dir + QLatin1Char('/') + expected));
    for (const QString& name : existing) {
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("older file"));
    }
    // The source, what was there, and the one new output: nothing else.
    QCOMPARE(test_media::entries(dir).size(), existing.size() + 2);
}

// Both sources are called clip.mp4 and share one output folder, so the second name depends on how
// the first job ended.
void BatchRunnerTest::same_name_from_two_folders_data()
{
    QTest::addColumn<Source>("first");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("both done") << Source::good
                               << QStringList{QStringLiteral("clip_已处理.mp4"), QStringLiteral("clip_已处理_1.mp4")};
    // The failed first leaves nothing behind, so the second takes the plain name.
    QTest::newRow("first fails") << Source::text << QStringList{QStringLiteral("clip_已处理.mp4")};
}

// The sources lie in two folders so that their equal names meet in the chosen output folder and
// nowhere before.
void BatchRunnerTest::same_name_from_two_folders()
{
    QFETCH(Source, first);
    QFETCH(QStringList, outputs);
    const QString one = make(first, folder(QStringLiteral("one")) + QStringLiteral("/clip.mp4"));
    const QString two = make(Source::good, folder(QStringLiteral("two")) + QStringLiteral("/clip.mp4"));
    const QString out = folder(QStringLiteral("out"));

    Workspace w(dialogs_);
    w.add_proc({one, two});
    w.choose(Tab::proc, out);
    // The title is the same for a full success and for failures, so one expectation serves both
    // rows.
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    w.start(Tab::proc);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);

    QStringList written = test_media::entries(out);
    // Sorted so the order of the folder listing does not matter. The rows list their names in the
    // same order: the dot of clip_已处理.mp4 sorts before the underscore of clip_已处理_1.mp4.
    written.sort();
    QCOMPARE(written, outputs);
    for (const QString& name : outputs)
        QVERIFY(is_video_with_sound(out + QLatin1Char('/') + name));
}

// A folder that goes missing after it was chosen makes the files fail one by one; the batch itself
// still runs to its summary.
void BatchRunnerTest::missing_output_folder_fails_every_file()
{
    const QString dir = folder(QStringLiteral("sources"));
    const QString gone = folder(QStringLiteral("gone"));
    Workspace w(dialogs_);
    w.add_proc(
        {make(Source::good, dir + QStringLiteral("/a.mp4")), make(Source::good, dir + QStringLiteral("/b.mp4"))});
    w.choose(Tab::proc, gone);
    // Removed after the choice, since the case is about a folder that was there when it was
    // picked.
    QVERIFY(QDir(gone).removeRecursively());

    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    w.start(Tab::proc);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    QCOMPARE(dialogs_.boxes().first().text, QStringLiteral("成功 0，失败 2\n• a.mp4\n• b.mp4"));
    // The jobs must not create the folder again on their own.
    QVERIFY(!QFileInfo::exists(gone));
    // Just the two sources: a job must not fall back to writing beside its source either.
    QCOMPARE(test_media::entries(dir).size(), 2);
    // Each failed file keeps the job's own error text.
    const QString details = dialogs_.boxes().first().details;
    // Once for each of the two failed files, in the platform's own path form.
    QCOMPARE(details.count(QDir::toNativeSeparators(gone)), 2);
}

// Without files the start gives a warning; with one it asks, and the no ends it there. Both are
// checked for either tab.
void BatchRunnerTest::start_checks_come_first_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("with_file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << false << false << int(Kind::Warning) << QStringLiteral("提示")
                                << QStringLiteral("请先添加视频文件");
    QTest::newRow("restore, empty list") << true << false << int(Kind::Warning) << QStringLiteral("提示")
                                         << QStringLiteral("请先添加视频文件");
    QTest::newRow("answered no") << false << true << int(Kind::Ask) << QStringLiteral("确认")
                                 << QStringLiteral("处理 1 个视频？");
    QTest::newRow("restore, answered no")
        << true << true << int(Kind::Ask) << QStringLiteral("确认") << QStringLiteral("还原 1 个视频？");
}

// The button is pressed directly, because start() would bring its own yes and these rows need a no
// or no question at all.
void BatchRunnerTest::start_checks_come_first()
{
    QFETCH(bool, restore);
    QFETCH(bool, with_file);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    Workspace w(dialogs_, {});
    const QString dir = folder(QStringLiteral("checks"));
    if (with_file)
        restore ? w.add_rest({make(Source::good, dir + QStringLiteral("/a.mp4"))})
                : w.add_proc({make(Source::good, dir + QStringLiteral("/a.mp4"))});
    // Counted after the file was added, so the difference below belongs to the press alone.
    const auto before = dialogs_.calls.size();
    // A question takes its reply from answers, while a warning has to be announced by its title,
    // so each row fills one of the two queues.
    if (kind == int(Kind::Ask))
        dialogs_.answers.enqueue(false);
    else
        dialogs_.expected_boxes.enqueue(title);

    RoundBtn* start = restore ? w.start_btn(Tab::rest) : w.start_btn(Tab::proc);
    press(start);
    // Exactly one call: an empty list gets the warning with no question before or after it.
    QCOMPARE(dialogs_.calls.size(), before + 1);
    QCOMPARE(int(dialogs_.calls.last().kind), kind);
    QCOMPARE(dialogs_.calls.last().title, title);
    QCOMPARE(dialogs_.calls.last().text, text);
    QVERIFY(!w.processing());
    QCOMPARE(start->text(), restore ? QStringLiteral("↩️ 开始还原") : QStringLiteral("▶ 开始处理"));
    QCOMPARE((restore ? w.state(Tab::rest).files : w.state(Tab::proc).files).size(), with_file ? 1 : 0);
    // Nothing ran: the folder holds the source alone.
    QCOMPARE(test_media::entries(dir).size(), with_file ? 1 : 0);
    QVERIFY(dialogs_.unexpected.isEmpty());
}

// Goes through the lock twice, during the batch and between summary and clear, and then swaps the
// tabs' roles. The late clear leaves room for the second pass.
void BatchRunnerTest::running_batch_ignores_starts_and_locks_its_tab()
{
    const QString dir = folder(QStringLiteral("busy"));
    // A clear well after the summary, so the locked list is seen before it.
    Workspace w(dialogs_, {}, nullptr, 1, 4000);
    const QStringList proc{make(Source::good, dir + QStringLiteral("/a.mp4")),
                           make(Source::good, dir + QStringLiteral("/b.mp4"))};
    const QString rest = make(Source::good, dir + QStringLiteral("/c.mp4"));
    w.add_proc(proc);
    w.add_rest({rest});
    // Two summaries come in this test: the process batch's, and the restore batch's near the end.
    dialogs_.expected_boxes.append({QStringLiteral("完成"), QStringLiteral("完成")});
    w.start(Tab::proc);
    QVERIFY(w.processing());
    // Taken after the start, so its question is already counted and whatever comes on top was
    // opened by a control that should be dead.
    const auto calls = dialogs_.calls.size();

    // What the batch ignores looks disabled; the other tab's list still works.
    const auto looks_disabled = [](RoundBtn* button) {
        // Flag and both colours are tested together, as a button that ignores presses could still
        // look usable.
        return button->disabled() && button->background() == qcolor(C::BG3) &&
               button->text_colour() == qcolor(C::TEXT2);
    };
    // These are the endings of the buttons' object names, which begin with the tab's name, as in
    // proc_stop_btn.
    for (const char* ending : {"_add_btn", "_clear_btn", "_sel_btn", "_btn"})
        QVERIFY2(looks_disabled(w.button(Tab::proc, ending)), ending);
    QVERIFY(looks_disabled(w.start_btn(Tab::rest)));
    // The restore tab's start is left out of this list because it is the one control there that
    // the running batch disables.
    for (const char* ending : {"_add_btn", "_clear_btn", "_sel_btn"})
        QVERIFY2(!w.button(Tab::rest, ending)->disabled(), ending);
    // No hover on a disabled button.
    test_gui::hover(w.button(Tab::proc, "_add_btn"), true);
    // The background must stay as it was, with the pointer over the button.
    QCOMPARE(w.button(Tab::proc, "_add_btn")->background(), qcolor(C::BG3));
    test_gui::hover(w.button(Tab::proc, "_add_btn"), false);
    // The running tab's tiles have no remove mark; the other tab's do.
    for (const QString& path : proc)
        QVERIFY(tile_parts::xbtn(w.card(Tab::proc, path))->isHidden());
    QVERIFY(!tile_parts::xbtn(w.card(Tab::rest, rest))->isHidden());

    // Both start buttons do nothing and show nothing.
    press(w.start_btn(Tab::proc));
    press(w.start_btn(Tab::rest));
    // An equal count means that no question, warning or file dialog came up.
    QCOMPARE(dialogs_.calls.size(), calls);
    // The running tab's add, clear, choose and remove marks do nothing either ...
    const auto lock_holds = [&] {
        // Each step would open a dialog or change the list if it worked. The lambda checks nothing
        // itself; the calls, files and tiles are compared after it.
        press(w.button(Tab::proc, "_add_btn"));
        press(w.button(Tab::proc, "_clear_btn"));
        press(w.button(Tab::proc, "_sel_btn"));
        press(tile_parts::xbtn(w.card(Tab::proc, proc.first())));
        press(w.start_btn(Tab::proc));
        // The folder also holds c.mp4, which is not in this list, so a drop that got through would
        // show as an extra file.
        w.drop(Tab::proc, {QUrl::fromLocalFile(dir)});
    };
    lock_holds();
    QCOMPARE(dialogs_.calls.size(), calls);
    QCOMPARE(w.state(Tab::proc).files, proc);
    QCOMPARE(w.page(Tab::proc)->card_count(), 2);
    // ... while the other tab's list still takes files.
    const QString more = make(Source::good, dir + QStringLiteral("/d.mp4"));
    w.add_rest({more});
    QCOMPARE(w.state(Tab::rest).files, (QStringList{rest, more}));

    // After the summary the finished list stays locked until it is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!w.processing(), 120000);
    // Counted anew, since the summary has been added to the calls by now.
    const auto after_summary = dialogs_.calls.size();
    QCOMPARE(dialogs_.calls.last().title, QStringLiteral("完成"));
    QCOMPARE(w.state(Tab::proc).files, proc);
    // No batch runs any more, so this pass shows that the lock belongs to the list and lasts until
    // the clear.
    lock_holds();
    QCOMPARE(dialogs_.calls.size(), after_summary);
    QCOMPARE(w.state(Tab::proc).files, proc);
    QTRY_VERIFY_WITH_TIMEOUT(w.state(Tab::proc).files.isEmpty(), 20000);
    // Cleared: everything works and looks so again.
    for (const Tab tab : TABS)
        for (const char* ending : {"_add_btn", "_clear_btn", "_sel_btn", "_btn"})
            QVERIFY2(!w.button(tab, ending)->disabled(), ending);
    QVERIFY(!tile_parts::xbtn(w.card(Tab::rest, more))->isHidden());

    // Now the restore tab runs and the process tab's start is the one ignored.
    w.start(Tab::rest);
    QVERIFY(w.processing());
    QCOMPARE(w.start_btn(Tab::rest)->text(), QStringLiteral("还原中…"));
    QCOMPARE(w.start_btn(Tab::proc)->text(), QStringLiteral("▶ 开始处理"));
    QVERIFY(looks_disabled(w.start_btn(Tab::proc)));
    QVERIFY(!w.button(Tab::proc, "_add_btn")->disabled());
    w.add_proc({proc.first()});  // unlocked again after its clear
    QCOMPARE(w.state(Tab::proc).files, QStringList{proc.first()});
    // Taken after the file was added, so that adding it cannot hide a dialog opened by the press.
    const auto restore_calls = dialogs_.calls.size();
    press(w.start_btn(Tab::proc));
    QCOMPARE(dialogs_.calls.size(), restore_calls);
    QTRY_VERIFY_WITH_TIMEOUT(!w.processing(), 120000);
    // The two are c.mp4 and d.mp4, the second added while the process batch was running.
    QCOMPARE(dialogs_.calls.last().text, QStringLiteral("全部还原成功！共 2 个"));
    QVERIFY(dialogs_.unexpected.isEmpty());
}

// Replaces the screen in mid-batch. One file is done and one still runs, so the new tiles have to
// take both states from what outlives the old widgets.
void BatchRunnerTest::new_screen_shows_the_running_batch()
{
    const QString dir = folder(QStringLiteral("rebuild"));
    const QString done = make(Source::good, dir + QStringLiteral("/a.mp4"));
    const QString stuck = make(Source::hour, dir + QStringLiteral("/b.mp4"));
    Workspace w(dialogs_);
    w.add_proc({done, stuck});
    w.start(Tab::proc);
    QTRY_VERIFY_WITH_TIMEOUT(tile_parts::plbl(w.card(Tab::proc, stuck))->text() == ANALYSING, 120000);
    // A QPointer turns null when its object is deleted, which later proves that the old tile is
    // gone and that the checks read a new one.
    QPointer<VideoCard> old_tile = w.card(Tab::proc, stuck);

    w.sign_in_again();  // as after signing out and in again while the batch runs
    QTRY_VERIFY(old_tile.isNull());
    // The new tiles are not all there at once; looking one up before the count reaches 0 could
    // find nothing.
    QTRY_COMPARE(w.page(Tab::proc)->tiles_waiting(), 0);
    QVERIFY(w.card(Tab::proc, stuck));
    QCOMPARE(tile_parts::plbl(w.card(Tab::proc, done))->text(), QStringLiteral("✓ 完成"));
    QCOMPARE(tile_parts::plbl(w.card(Tab::proc, stuck))->text(), ANALYSING);
    QVERIFY(w.start_btn(Tab::proc)->disabled());
    QCOMPARE(w.start_btn(Tab::proc)->text(), QStringLiteral("处理中…"));
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("2 个文件"));
    // The App goes while the job runs: its destructor stops the batch.
    w.app.reset();
    // The filter b_ matches an output such as b_已处理.mp4 but not the source b.mp4. There is no
    // wait, so the destructor must have ended the job and removed its files before it returned.
    QCOMPARE(test_media::entries(dir).filter(QStringLiteral("b_")), QStringList());
    QCOMPARE(temporaries(dir), QStringList());
}

// The three files stand for the three states at closing time: a.mp4 done, b.mp4 running, c.mp4 not
// started.
void BatchRunnerTest::closing_the_window_stops_the_batch()
{
    const QString dir = folder(QStringLiteral("close"));
    const QString out = folder(QStringLiteral("close-out"));
    const QStringList paths{make(Source::good, dir + QStringLiteral("/a.mp4")),
                            make(Source::hour, dir + QStringLiteral("/b.mp4")),
                            make(Source::good, dir + QStringLiteral("/c.mp4"))};
    Workspace w(dialogs_);
    // Shown, so that closing it and asking whether it is visible mean something.
    w.root()->show();
    w.add_proc(paths);
    w.choose(Tab::proc, out);
    w.start(Tab::proc);

    // The second job runs, writing under a hidden name; its output name is
    // held in memory, nothing is written under it.
    QTRY_VERIFY_WITH_TIMEOUT(tile_parts::plbl(w.card(Tab::proc, paths.at(1)))->text() == ANALYSING, 120000);
    // The status may appear before the file does, so the temporary gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(temporaries(out).size() == 1, 10000);
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/b_已处理.mp4")));

    // The window asks first; no keeps the batch and its job running.
    dialogs_.answers.enqueue(false);
    // close() returns false when the window refuses the close event.
    QVERIFY(!w.root()->close());
    QCOMPARE(dialogs_.calls.last().kind, ScriptedDialogs::Kind::Ask);
    QCOMPARE(dialogs_.calls.last().title, QStringLiteral("确认"));
    QCOMPARE(dialogs_.calls.last().text, QStringLiteral("正在处理视频，确定退出吗？未完成的文件将被删除。"));
    QVERIFY(w.root()->isVisible());
    QVERIFY(w.processing());
    // The temporary is still there, so the no has not ended the job either.
    QCOMPARE(temporaries(out).size(), 1);

    // Yes stops it and closes.
    dialogs_.answers.enqueue(true);
    // The folder is read right after this call, so the job has to be ended and its temporary
    // removed before close() returns.
    QVERIFY(w.root()->close());
    // The finished output stays; the unfinished one and the never started one do not exist.
    QCOMPARE(test_media::entries(out), QStringList{QStringLiteral("a_已处理.mp4")});
    QVERIFY(is_video_with_sound(out + QStringLiteral("/a_已处理.mp4")));
    w.app.reset();
    // A batch stopped by closing gives no summary; nobody is left to read it.
    QVERIFY(dialogs_.boxes().isEmpty());
}

// Stops a batch of four while the second file runs. A stopped file is neither done nor failed: it
// goes back to waiting with those not yet started, ready for another start.
void BatchRunnerTest::stop_keeps_the_files_not_handled()
{
    const QString dir = folder(QStringLiteral("stop"));
    const QString out = folder(QStringLiteral("stop-out"));
    const QStringList paths{
        make(Source::good, dir + QStringLiteral("/a.mp4")), make(Source::hour, dir + QStringLiteral("/b.mp4")),
        make(Source::good, dir + QStringLiteral("/c.mp4")), make(Source::good, dir + QStringLiteral("/d.mp4"))};
    Workspace w(dialogs_);
    w.add_proc(paths);
    w.choose(Tab::proc, out);
    // Looked up by its object name; the button exists while no batch runs and is merely hidden.
    RoundBtn* stop = w.page(Tab::proc)->findChild<RoundBtn*>(QStringLiteral("proc_stop_btn"));
    QVERIFY(stop);
    QVERIFY(stop->isHidden());
    w.start(Tab::proc);
    QVERIFY(!stop->isHidden());

    // The second job runs; the count shows the place.
    QTRY_VERIFY_WITH_TIMEOUT(tile_parts::plbl(w.card(Tab::proc, paths.at(1)))->text() == ANALYSING, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(temporaries(out).size() == 1, 10000);
    // One file of four has ended; the running one is not counted yet.
    QVERIFY2(w.cnt(Tab::proc)->text().startsWith(QStringLiteral("1/4")), qPrintable(w.cnt(Tab::proc)->text()));

    // "No" changes nothing; "yes" stops.
    dialogs_.answers.enqueue(false);
    press(stop);
    QCOMPARE(dialogs_.calls.last().text, QStringLiteral("确定停止当前任务？"));
    QVERIFY(w.processing());
    dialogs_.answers.enqueue(true);
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    press(stop);
    // Much shorter than the other limits, as a stop must cut the hour-long job off and not wait
    // for it.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 30000);
    // Adds up to the four files: a.mp4 done, none failed, and the interrupted b.mp4 counted with
    // c.mp4 and d.mp4 as not handled.
    QCOMPARE(dialogs_.boxes().first().text, QStringLiteral("已停止：完成 1，失败 0，未处理 3"));
    QCOMPARE(int(dialogs_.boxes().first().kind), int(Kind::Info));
    QCOMPARE(test_media::entries(out), QStringList{QStringLiteral("a_已处理.mp4")});
    QVERIFY(stop->isHidden());
    // The count drops its 1/4 form at once but still shows 4, because the done file leaves the
    // list a little later.
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("4 个文件"));

    // The done file leaves the list; the three not handled stay, waiting again.
    QTRY_VERIFY_WITH_TIMEOUT(w.state(Tab::proc).files.size() == 3, 10000);
    // mid(1) is b, c and d: the order is kept and the interrupted file stays at the front.
    QCOMPARE(w.state(Tab::proc).files, paths.mid(1));
    QVERIFY(!w.state(Tab::proc).locked);
    for (const QString& path : paths.mid(1)) {
        // The tile of b.mp4 was analysing, so this shows that its status and bar are set back.
        QCOMPARE(tile_parts::plbl(w.card(Tab::proc, path))->text(), QStringLiteral("等待中"));
        QCOMPARE(tile_parts::pbar(w.card(Tab::proc, path))->value(), 0);
    }
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("3 个文件"));
}

void BatchRunnerTest::stop_ends_every_running_job()
{
    // Two long jobs at once; the third is not taken.
    const QString dir = folder(QStringLiteral("stop-two"));
    const QString out = folder(QStringLiteral("stop-two-out"));
    const QStringList paths{make(Source::hour, dir + QStringLiteral("/a.mp4")),
                            make(Source::hour, dir + QStringLiteral("/b.mp4")),
                            make(Source::good, dir + QStringLiteral("/c.mp4"))};
    // The 2 lets two jobs run side by side.
    Workspace w(dialogs_, {}, nullptr, 2);
    w.add_proc(paths);
    w.choose(Tab::proc, out);
    w.start(Tab::proc);
    for (const QString& path : paths.first(2))
        QTRY_VERIFY_WITH_TIMEOUT(tile_parts::plbl(w.card(Tab::proc, path))->text() == ANALYSING, 120000);
    // One temporary for each running job, which shows that both have begun to write.
    QTRY_VERIFY_WITH_TIMEOUT(temporaries(out).size() == 2, 10000);
    // Both places are held by hour-long jobs, so the third file cannot have been started by now.
    QCOMPARE(tile_parts::plbl(w.card(Tab::proc, paths.at(2)))->text(), QStringLiteral("等待中"));
    QVERIFY2(w.cnt(Tab::proc)->text().startsWith(QStringLiteral("0/3")), qPrintable(w.cnt(Tab::proc)->text()));

    dialogs_.answers.enqueue(true);
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    press(w.page(Tab::proc)->findChild<RoundBtn*>(QStringLiteral("proc_stop_btn")));
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 30000);
    QCOMPARE(dialogs_.boxes().first().text, QStringLiteral("已停止：完成 0，失败 0，未处理 3"));
    QCOMPARE(test_media::entries(out), QStringList());
    // Nothing was done, so nothing leaves the list and it can be compared with no wait.
    QCOMPARE(w.state(Tab::proc).files, paths);
    for (const QString& path : paths)
        QTRY_COMPARE(tile_parts::plbl(w.card(Tab::proc, path))->text(), QStringLiteral("等待中"));
}

// Files b.mp4 and d.mp4 fail in the first batch and again in the retry, since their sources have
// not changed. That makes the second summary predictable and lets the test count questions over
// both batches.
void BatchRunnerTest::retry_runs_the_failed_files_at_once()
{
    const QString dir = folder(QStringLiteral("retry"));
    const QStringList paths{
        make(Source::good, dir + QStringLiteral("/a.mp4")), make(Source::text, dir + QStringLiteral("/b.mp4")),
        make(Source::good, dir + QStringLiteral("/c.mp4")), make(Source::silent, dir + QStringLiteral("/d.mp4"))};
    const QStringList failed{paths.at(1), paths.at(3)};
    Workspace w(dialogs_);
    w.add_proc(paths);
    dialogs_.expected_boxes.append({QStringLiteral("完成"), QStringLiteral("完成")});
    // One choice for two summaries: the first picks the retry, the second picks nothing, so the
    // batches end after two.
    dialogs_.summary_choices.enqueue(QStringLiteral("重试失败的文件"));
    w.start(Tab::proc);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    const auto box = dialogs_.boxes().first();
    QCOMPARE(box.text, QStringLiteral("成功 2，失败 2\n• b.mp4\n• d.mp4"));
    // Each failed file with the first line of its error; the job's log lines where it has any.
    QVERIFY2(box.details.startsWith(QStringLiteral("b.mp4\n原因：")), qPrintable(box.details));
    // The empty line parts one file's block from the next, in list order.
    QVERIFY2(box.details.contains(QStringLiteral("\n\nd.mp4\n原因：")), qPrintable(box.details));
    QVERIFY2(box.details.contains(QStringLiteral("处理日志：\n  ")), qPrintable(box.details));

    // The retry is a batch of exactly the failed files, started with no
    // second press and no second question.
    QCOMPARE(w.state(Tab::proc).files, failed);
    QVERIFY(w.state(Tab::proc).locked);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs_.boxes().size() == 2, 120000);
    QCOMPARE(dialogs_.boxes().last().text, QStringLiteral("成功 0，失败 2\n• b.mp4\n• d.mp4"));
    // Counts the questions over the whole test: the one from the first start and none for the
    // retry.
    qsizetype questions = 0;
    for (const auto& call : std::as_const(dialogs_.calls))
        questions += call.kind == Kind::Ask ? 1 : 0;
    QCOMPARE(questions, 1);

    // Until the clear, the failed tiles say why, beside the status, at a waiting tile's size.
    VideoCard* tile = w.card(Tab::proc, paths.at(1));
    QVERIFY(tile);
    QCOMPARE(tile_parts::plbl(tile)->text(), QStringLiteral("✗ 失败"));
    QVERIFY(!tile_parts::rlbl(tile)->isHidden());
    QVERIFY(!tile_parts::rlbl(tile)->text().isEmpty());
    // A tile of its own, never given a status, serves as the measure: a reason shown on a failed
    // tile must not make it larger than its neighbours in the grid.
    const VideoCard waiting(nullptr, paths.at(0));
    QCOMPARE(tile->size(), waiting.size());
    // Then the list goes, failed files too.
    QTRY_VERIFY_WITH_TIMEOUT(w.state(Tab::proc).files.isEmpty(), 10000);
    QVERIFY(!w.state(Tab::proc).locked);
}

// Each row states which folders the summary's open action asks for, by index, so order and number
// are both fixed.
void BatchRunnerTest::output_folders_open_data()
{
    QTest::addColumn<int>("sources");        // folders, one good file in each
    QTest::addColumn<bool>("chosen");        // an output folder chosen for the batch
    QTest::addColumn<bool>("fails");         // the system cannot open folders
    QTest::addColumn<QList<int>>("opened");  // source folders opened; -1: the chosen one
    QTest::newRow("outputs in two folders: both") << 2 << false << false << QList<int>{0, 1};
    QTest::newRow("a chosen folder: only it") << 2 << true << false << QList<int>{-1};
    // Two folders are opened together, but of four just the first is. The rows leave open what
    // happens with three.
    QTest::newRow("more than a few folders: the first") << 4 << false << false << QList<int>{0};
    QTest::newRow("no handler for folders: its path in a box") << 1 << false << true << QList<int>{0};
}

// Puts a clip.mp4 in each source folder, so without a chosen folder each of them gets an output.
// The open action is picked in the summary, and the recorded calls show which folders were asked
// for.
void BatchRunnerTest::output_folders_open()
{
    QFETCH(int, sources);
    QFETCH(bool, chosen);
    QFETCH(bool, fails);
    QFETCH(QList<int>, opened);

    const QString base = folder(QStringLiteral("open"));
    QStringList folders;
    QStringList paths;
    for (int i = 0; i < sources; ++i) {
        folders.append(QStringLiteral("%1/src%2").arg(base).arg(i));
        QVERIFY(QDir().mkpath(folders.last()));
        paths.append(make(Source::good, folders.last() + QStringLiteral("/clip.mp4")));
    }
    // Made in each row, chosen or not, so a row without a choice also shows that this folder is
    // left alone.
    const QString out = base + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(out));

    Workspace w(dialogs_);
    w.add_proc(paths);
    if (chosen)
        w.choose(Tab::proc, out);
    dialogs_.folders_fail = fails;
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    // The box with the path comes after the summary, so its title is queued second.
    if (fails)
        dialogs_.expected_boxes.enqueue(QStringLiteral("提示"));
    dialogs_.summary_choices.enqueue(QStringLiteral("打开输出目录"));
    w.start(Tab::proc);
    QTRY_VERIFY_WITH_TIMEOUT(!w.processing(), 120000);

    QStringList expected;
    // Turns the indexes into paths: -1 gives the chosen folder, 0 the first source folder.
    for (const int at : opened)
        expected.append(at < 0 ? out : folders.at(at));
    QStringList asked;
    for (const auto& call : std::as_const(dialogs_.calls))
        if (call.kind == ScriptedDialogs::Kind::OpenFolder)
            asked.append(call.text);
    QCOMPARE(asked, expected);
    const auto boxes = dialogs_.boxes();
    QCOMPARE(boxes.size(), fails ? 2 : 1);
    if (fails) {
        QCOMPARE(boxes.last().title, QStringLiteral("提示"));
        // The box shows the path in the platform's own form, so the expected end is converted as
        // well.
        QVERIFY2(boxes.last().text.endsWith(QDir::toNativeSeparators(folders.first())), qPrintable(boxes.last().text));
    }
    QVERIFY(dialogs_.unexpected.isEmpty());
}

// Drops a loose file and a folder on a list that already has one of the folder's videos. This
// covers nested folders, other file types, duplicates and order at once.
void BatchRunnerTest::drop_adds_the_videos_of_folders()
{
    const QString dir = folder(QStringLiteral("drop"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/clips/more")));
    const QString nested = make(Source::good, dir + QStringLiteral("/clips/more/b.mkv"));
    const QString top = make(Source::good, dir + QStringLiteral("/clips/a.mp4"));
    make(Source::text, dir + QStringLiteral("/clips/notes.txt"));
    const QString loose = make(Source::good, dir + QStringLiteral("/c.mov"));

    Workspace w(dialogs_);
    // Listed before the drop, so the folder brings it a second time.
    w.add_proc({top});
    w.drop(Tab::proc, {QUrl::fromLocalFile(loose), QUrl::fromLocalFile(dir + QStringLiteral("/clips"))});
    // In drop order, the folder's videos by path; the listed one once, the text file not at all.
    QCOMPARE(w.state(Tab::proc).files, (QStringList{top, loose, nested}));
    QCOMPARE(w.page(Tab::proc)->card_count(), 3);
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("3 个文件"));
    // The third tile takes the third place: the duplicate and the text file leave no gap in the
    // grid.
    QCOMPARE(grid_position(w.card(Tab::proc, nested)), qMakePair(0, 2));
}

void BatchRunnerTest::question_open_while_things_change_data()
{
    // What happens while "处理 1 个视频？" is open; the answer is yes.
    QTest::addColumn<int>("meanwhile");
    QTest::newRow("the list is cleared") << 0;
    QTest::newRow("the restore tab starts a batch") << 1;
}

// What held when the question was opened may be untrue by the time of the yes, so the start has to
// look at the list and at the other tab once more before it runs.
void BatchRunnerTest::question_open_while_things_change()
{
    QFETCH(int, meanwhile);
    const QString dir = folder(QStringLiteral("meanwhile"));
    Workspace w(dialogs_);
    w.add_proc({make(Source::good, dir + QStringLiteral("/a.mp4"))});
    w.add_rest({make(Source::good, dir + QStringLiteral("/b.mp4"))});
    // Set before the start, because it is called inside that call, between the question and its
    // answer. It refers to locals of this test and must not run after the test has returned.
    dialogs_.while_asking = [&] {
        if (meanwhile == 0) {
            press(w.button(Tab::proc, "_clear_btn"));
        } else {
            dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
            w.start(Tab::rest);
        }
    };
    w.start(Tab::proc);

    // The process tab's batch does not start after the yes.
    QCOMPARE(w.start_btn(Tab::proc)->text(), QStringLiteral("▶ 开始处理"));
    QVERIFY(!w.state(Tab::proc).locked);
    if (meanwhile == 0) {
        QVERIFY(!w.processing());
        QVERIFY(w.state(Tab::proc).files.isEmpty());
        return;
    }
    QVERIFY(w.processing());
    QCOMPARE(w.start_btn(Tab::rest)->text(), QStringLiteral("还原中…"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.boxes().isEmpty(), 120000);
    QCOMPARE(dialogs_.boxes().first().text, QStringLiteral("全部还原成功！共 1 个"));
    // The restore batch may add its own output here; what must not exist is a processed one.
    QCOMPARE(test_media::entries(dir).filter(QStringLiteral("_已处理")), QStringList());
}

// A question about stopping the batch loses its point when the batch ends; one about signing out
// does not. The column moot tells the two apart.
void BatchRunnerTest::batch_end_while_a_question_is_open_data()
{
    QTest::addColumn<QString>("question");  // asked by the button or the window's close
    QTest::addColumn<bool>("moot");         // the batch's end closes it unanswered
    QTest::newRow("stop: closed, then the summary") << QStringLiteral("stop") << true;
    QTest::newRow("window's close: closed, then the summary") << QStringLiteral("close") << true;
    QTest::newRow("sign-out: the summary waits for the answer") << QStringLiteral("logout") << false;
}

// Holds the question open until the batch has ended and then says yes. The order of the recorded
// calls shows whether the question was withdrawn or the summary had to wait.
void BatchRunnerTest::batch_end_while_a_question_is_open()
{
    QFETCH(QString, question);
    QFETCH(bool, moot);
    const QString dir = folder(QStringLiteral("question-") + question);
    // One job at a time, and the list is cleared with no delay after the summary.
    Workspace w(dialogs_, {}, nullptr, 1, 0);
    w.root()->show();
    w.add_proc({make(Source::good, dir + QStringLiteral("/a.mp4"))});
    w.start(Tab::proc);
    QVERIFY(w.processing());

    // The batch ends while the question is open; the yes comes after that.
    dialogs_.answers.enqueue(true);
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    // Neither row expects -1, so the comparison below fails if the lambda does not get as far as
    // setting it.
    qsizetype boxes_when_it_ended = -1;
    dialogs_.while_asking = [&] {
        // On a timeout this macro returns from the lambda and not from the test, so the lines
        // after the lambda still run.
        QTRY_VERIFY_WITH_TIMEOUT(!w.processing(), 120000);
        boxes_when_it_ended = dialogs_.boxes().size();
    };
    const qsizetype before = dialogs_.calls.size();
    bool window_closed = false;
    if (question == QLatin1StringView("stop"))
        press(w.button(Tab::proc, "_stop_btn"));
    else if (question == QLatin1StringView("close"))
        window_closed = w.root()->close();
    else
        press(test_gui::named<RoundBtn>(w.root(), QStringLiteral("logout_btn")));
    // Needs a wait, as the summary may come after the answered call has returned.
    QTRY_COMPARE(dialogs_.boxes().size(), 1);

    // One box at a time (a summary over an open question is unexpected):
    // a moot question closes first; a lasting one is answered first.
    QList<Kind> kinds;
    // mid(before) leaves out the calls made while adding and starting, among them the start's own
    // question.
    for (const auto& call : dialogs_.calls.mid(before))
        kinds.append(call.kind);
    QCOMPARE(kinds, moot ? (QList<Kind>{Kind::Ask, Kind::Closed, Kind::Info}) : (QList<Kind>{Kind::Ask, Kind::Info}));
    // For a moot question the summary is already there while the lambda still runs, hence 1. For
    // the sign-out it is held back until the answer, hence 0.
    QCOMPARE(boxes_when_it_ended, moot ? 1 : 0);
    QCOMPARE(dialogs_.boxes().first().text, QStringLiteral("全部处理成功！共 1 个视频"));

    // The late yes: to "stop?" and "close?" it does nothing, the window
    // stays, and closing now asks nothing; sign-out goes ahead.
    const bool signed_out = test_gui::named<QWidget>(w.root(), QStringLiteral("login_qr_frame")) != nullptr;
    // The frame with this name belongs to the sign-in screen, so finding it means that the
    // sign-out went ahead.
    QCOMPARE(signed_out, question == QLatin1StringView("logout"));
    QVERIFY(!window_closed);
    QVERIFY(w.root()->isVisible());
    QTRY_VERIFY(w.state(Tab::proc).files.isEmpty());
    const qsizetype calls = dialogs_.calls.size();
    // With no batch running the window closes at once, and the unchanged count shows that it did
    // not ask.
    QVERIFY(w.root()->close());
    QCOMPARE(dialogs_.calls.size(), calls);
}

// Holds a batch at one of two files ended, with an hour-long second file, so that the title stays
// still long enough to be read, hovered and compared across a new screen.
void BatchRunnerTest::other_tab_sees_the_running_batch()
{
    // A process batch, seen from the restore tab (an hour-long clip is a long
    // job to process; to restore, it is not always one).
    const Tab running = Tab::proc;
    const Tab other = Tab::rest;
    const QString title = QStringLiteral("  🎬  视频处理 1/2  ");  // one of two files ended
    const QString busy = QStringLiteral("另一个标签页正在处理，完成后才能开始");
    const QString dir = folder(QStringLiteral("busy-title"));
    const QStringList paths{make(Source::good, dir + QStringLiteral("/a.mp4")),
                            make(Source::hour, dir + QStringLiteral("/b.mp4"))};
    Workspace w(dialogs_);
    w.root()->show();
    // Not by pressing: on a shown window a press lands on the tab on show.
    for (const auto& [tab, files] : {std::pair{running, paths}, std::pair{other, QStringList{paths.at(0)}}}) {
        // The reply to the file dialog that add_files() opens; it has to be in the queue before
        // the call.
        dialogs_.files.enqueue(files);
        w.app->workspace().add_files(tab);
        QTRY_COMPARE(w.page(tab)->tiles_waiting(), 0);
    }
    // There are two tabs, so the other one is at 1 - at further down.
    const int at = w.notebook()->indexOf(w.page(running));
    // Kept as it was before the batch, to compare with after the stop.
    const QString idle_title = w.notebook()->tabText(at);
    QCOMPARE(w.start_btn(other)->toolTip(), QString());
    dialogs_.answers.enqueue(true);
    w.app->workspace().start_batch(running);

    // Shown once a.mp4 has ended. After that b.mp4 keeps running, so the title does not move on
    // during the checks below.
    QTRY_COMPARE_WITH_TIMEOUT(w.notebook()->tabText(at), title, 120000);
    // The other tab's grey start says why, on hover too; the running one has its own text.
    QVERIFY(w.start_btn(other)->disabled());
    QCOMPARE(w.start_btn(other)->toolTip(), busy);
    QCOMPARE(w.start_btn(running)->toolTip(), QString());
    QCOMPARE(w.notebook()->tabText(1 - at), tab_look(other).title);
    const QPoint centre = w.start_btn(other)->rect().center();
    // The event is sent straight to the button, so the test depends neither on the real pointer
    // nor on the system's hover delay.
    QHelpEvent hover(QEvent::ToolTip, centre, w.start_btn(other)->mapToGlobal(centre));
    QApplication::sendEvent(w.start_btn(other), &hover);
    QTRY_COMPARE(QToolTip::text(), busy);
    // The tip is global to the application and would otherwise stay up over what follows.
    QToolTip::hideText();

    // A new screen shows the same.
    w.sign_in_again();
    // The page is a new widget after the sign-in, so its index is looked up again.
    QTRY_COMPARE(w.notebook()->tabText(w.notebook()->indexOf(w.page(running))), title);
    QCOMPARE(w.start_btn(other)->toolTip(), busy);

    // Stopped, the title and the start button are as before.
    dialogs_.answers.enqueue(true);
    // Two replies for one stop: the yes above to its question, and this title for the summary that
    // follows.
    dialogs_.expected_boxes.enqueue(QStringLiteral("完成"));
    w.app->workspace().stop_batch(running);
    QTRY_VERIFY_WITH_TIMEOUT(!w.processing(), 30000);
    // Read from the new notebook, where the tab has the same place as before.
    QCOMPARE(w.notebook()->tabText(at), idle_title);
    QVERIFY(!w.start_btn(other)->disabled());
    QCOMPARE(w.start_btn(other)->toolTip(), QString());
}

// Makes the QApplication that windows need and runs the slots. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(BatchRunnerTest)
#include "tst_batch_runner.moc"

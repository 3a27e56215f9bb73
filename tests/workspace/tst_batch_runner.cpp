#include "workspace_fixture.h"

#include "round_btn.h"
#include "test_media.h"
#include "video_card.h"

#include <video_processor.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Kind = ScriptedDialogs::Kind;

namespace {

// What a listed file is: a clip that works, one without sound, a text file
// named like a video, or a pipe nobody writes to (its job never ends by itself).
enum class Source { good, silent, text, pipe };

const QString ANALYSING = QStringLiteral("正在分析视频...");

bool is_video_with_sound(const QString& path)
{
    bool video = false, audio = false;
    for (const test_media::Stream& stream : test_media::probe_streams(path)) {
        video = video || stream.type == QLatin1StringView("video");
        audio = audio || stream.type == QLatin1StringView("audio");
    }
    return video && audio;
}

RoundBtn* button(const App& app, bool restore, const QString& text)
{
    const RoundBtn* start = restore ? app.rest_btn : app.proc_btn;
    for (RoundBtn* candidate : start->parentWidget()->findChildren<RoundBtn*>())
        if (candidate->_lbl->text() == text)
            return candidate;
    return nullptr;
}

void press(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton); }

}  // namespace

Q_DECLARE_METATYPE(Source)

class BatchRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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

private:
    // A fresh folder for one test row.
    QString folder(const QString& name);
    QString make(Source source, const QString& path);

    QTemporaryDir base_;
    QString tmp_;  // the system temporary folder as the app sees it
    QString good_, silent_;
    int folders_ = 0;
};

void BatchRunnerTest::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(base_.isValid());
    // Job folders land here, so the test can see what is left behind.
    tmp_ = base_.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp_));
    qputenv("TMPDIR", tmp_.toUtf8());

    good_ = base_.filePath(QStringLiteral("good.mp4"));
    silent_ = base_.filePath(QStringLiteral("silent.mp4"));
    QCOMPARE(test_media::make_clip(good_, {1.5, true, true}), QString());
    QCOMPARE(test_media::make_clip(silent_, {1.5, true, false}), QString());
}

QString BatchRunnerTest::folder(const QString& name)
{
    const QString path = base_.filePath(QStringLiteral("%1-%2").arg(++folders_).arg(name));
    QDir().mkpath(path);
    return path;
}

QString BatchRunnerTest::make(Source source, const QString& path)
{
    switch (source) {
    case Source::good:
        QFile::copy(good_, path);
        break;
    case Source::silent:
        QFile::copy(silent_, path);
        break;
    case Source::text: {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("not a video\n");
        break;
    }
    case Source::pipe:
        mkfifo(QFile::encodeName(path).constData(), 0600);
        break;
    }
    return path;
}

void BatchRunnerTest::summary_after_a_batch_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("summary");
    const QList<Source> mixed{Source::good, Source::text, Source::silent, Source::good, Source::text, Source::silent};
    QTest::newRow("process, four of six fail") << false << mixed << int(Kind::Warning)
                                              << QStringLiteral("成功 2，失败 4\n• b.mp4\n• c.mp4\n• e.mp4");
    QTest::newRow("restore, four of six fail") << true << mixed << int(Kind::Warning) << QStringLiteral("成功 2，失败 4");
    QTest::newRow("process, one fails") << false << QList<Source>{Source::text, Source::good} << int(Kind::Warning)
                                        << QStringLiteral("成功 1，失败 1\n• a.mp4");
    QTest::newRow("process, all done") << false << QList<Source>{Source::good, Source::good} << int(Kind::Info)
                                       << QStringLiteral("全部处理成功！共 2 个视频");
    QTest::newRow("restore, all done") << true << QList<Source>{Source::good, Source::good} << int(Kind::Info)
                                       << QStringLiteral("全部还原成功！共 2 个");
}

void BatchRunnerTest::summary_after_a_batch()
{
    QFETCH(bool, restore);
    QFETCH(QList<Source>, sources);
    QFETCH(int, kind);
    QFETCH(QString, summary);

    const QString dir = folder(QStringLiteral("summary"));
    QStringList paths;
    for (qsizetype i = 0; i < sources.size(); ++i)
        paths.append(make(sources.at(i), QStringLiteral("%1/%2.mp4").arg(dir).arg(QChar(char16_t(u'a' + i)))));
    const QString other = make(Source::good, dir + QStringLiteral("/other.mp4"));

    Workspace w;
    App& app = *w.app;
    restore ? w.add_rest(paths) : w.add_proc(paths);
    restore ? w.add_proc({other}) : w.add_rest({other});
    RoundBtn* start = restore ? app.rest_btn : app.proc_btn;
    w.dialogs.answers.enqueue(true);
    press(start);

    QVERIFY(app.processing);
    QVERIFY(start->_dis);
    QCOMPARE(start->_lbl->text(), restore ? QStringLiteral("还原中…") : QStringLiteral("处理中…"));
    QCOMPARE(w.dialogs.calls.last().title, QStringLiteral("确认"));
    QCOMPARE(w.dialogs.calls.last().text,
             (restore ? QStringLiteral("还原 %1 个视频？") : QStringLiteral("处理 %1 个视频？")).arg(paths.size()));

    QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.boxes().isEmpty(), 120000);
    const auto box = w.dialogs.boxes().first();
    QCOMPARE(int(box.kind), kind);
    QCOMPARE(box.title, QStringLiteral("完成"));
    QCOMPARE(box.text, summary);
    QVERIFY(!app.processing);
    QVERIFY(!start->_dis);
    QCOMPARE(start->_lbl->text(), restore ? QStringLiteral("↩️ 开始还原") : QStringLiteral("▶ 开始处理"));

    // Each tile ends done or failed; only the done files have an output.
    const auto& cards = restore ? app.rest_cards : app.proc_cards;
    const QString suffix = restore ? QStringLiteral("_已还原.mp4") : QStringLiteral("_已处理.mp4");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const bool ok = sources.at(i) == Source::good;
        VideoCard* card = cards.value(paths.at(i));
        QVERIFY(card);
        QCOMPARE(card->plbl->text(), ok ? QStringLiteral("✓ 完成") : QStringLiteral("✗ 失败"));
        QCOMPARE(card->pbar->value(), ok ? 100 : 0);
        const QString output = QStringLiteral("%1/%2%3").arg(dir).arg(QChar(char16_t(u'a' + i))).arg(suffix);
        QCOMPARE(QFileInfo::exists(output), ok);
        if (ok)
            QVERIFY(is_video_with_sound(output));
    }
    QCOMPARE(test_media::entries(tmp_).filter(QStringLiteral("orvane-job")), QStringList());

    // The finished list, failed files too, empties a moment after the box; the other tab keeps its own.
    QTRY_VERIFY_WITH_TIMEOUT((restore ? app.rest_files : app.proc_files).isEmpty(), 10000);
    QVERIFY(cards.isEmpty());
    QCOMPARE((restore ? app.rest_cnt : app.proc_cnt)->text(), QStringLiteral("0 个文件"));
    QCOMPARE(restore ? app.proc_files : app.rest_files, QStringList{other});
    QCOMPARE((restore ? app.proc_cnt : app.rest_cnt)->text(), QStringLiteral("1 个文件"));
    QCOMPARE(w.dialogs.boxes().size(), 1);
    QVERIFY(w.dialogs.unexpected.isEmpty());
}

void BatchRunnerTest::output_takes_the_first_free_name_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two taken") << false << QStringLiteral("a.mp4")
                               << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_1.mp4")}
                               << QStringLiteral("a_已处理_2.mp4");
    QTest::newRow("gap filled") << false << QStringLiteral("a.mp4")
                                << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_2.mp4")}
                                << QStringLiteral("a_已处理_1.mp4");
    QTest::newRow("restore, taken by a folder") << true << QStringLiteral("a.mp4")
                                                << QStringList{QStringLiteral("a_已还原.mp4/")}
                                                << QStringLiteral("a_已还原_1.mp4");
    QTest::newRow("last dot starts the extension") << false << QStringLiteral("clip.final.mov") << QStringList{}
                                                   << QStringLiteral("clip.final_已处理.mp4");
    QTest::newRow("no extension") << false << QStringLiteral("movie") << QStringList{}
                                  << QStringLiteral("movie_已处理.mp4");
    QTest::newRow("leading dot only") << false << QStringLiteral(".mp4") << QStringList{}
                                      << QStringLiteral(".mp4_已处理.mp4");
}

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
            QDir(dir).mkdir(name);
            continue;
        }
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older file");
    }

    Workspace w;
    restore ? w.add_rest({path}) : w.add_proc({path});
    w.dialogs.answers.enqueue(true);
    restore ? w.app->_start_rest() : w.app->_start_proc();
    QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.boxes().isEmpty(), 120000);
    QCOMPARE(w.dialogs.boxes().first().kind, Kind::Info);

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

void BatchRunnerTest::same_name_from_two_folders_data()
{
    QTest::addColumn<Source>("first");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("both done") << Source::good
                               << QStringList{QStringLiteral("clip_已处理.mp4"), QStringLiteral("clip_已处理_1.mp4")};
    // The failed first leaves nothing behind, so the second takes the plain name.
    QTest::newRow("first fails") << Source::text << QStringList{QStringLiteral("clip_已处理.mp4")};
}

void BatchRunnerTest::same_name_from_two_folders()
{
    QFETCH(Source, first);
    QFETCH(QStringList, outputs);
    const QString one = make(first, folder(QStringLiteral("one")) + QStringLiteral("/clip.mp4"));
    const QString two = make(Source::good, folder(QStringLiteral("two")) + QStringLiteral("/clip.mp4"));
    const QString out = folder(QStringLiteral("out"));

    Workspace w;
    w.add_proc({one, two});
    w.dialogs.folders.enqueue(out);
    w.app->_sel_proc_out();
    w.dialogs.answers.enqueue(true);
    w.app->_start_proc();
    QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.boxes().isEmpty(), 120000);

    QStringList written = test_media::entries(out);
    written.sort();
    QCOMPARE(written, outputs);
    for (const QString& name : outputs)
        QVERIFY(is_video_with_sound(out + QLatin1Char('/') + name));
}

void BatchRunnerTest::missing_output_folder_fails_every_file()
{
    const QString dir = folder(QStringLiteral("sources"));
    const QString gone = folder(QStringLiteral("gone"));
    Workspace w;
    w.add_proc({make(Source::good, dir + QStringLiteral("/a.mp4")), make(Source::good, dir + QStringLiteral("/b.mp4"))});
    w.dialogs.folders.enqueue(gone);
    w.app->_sel_proc_out();
    QVERIFY(QDir(gone).removeRecursively());

    w.dialogs.answers.enqueue(true);
    w.app->_start_proc();
    QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.boxes().isEmpty(), 120000);
    QCOMPARE(w.dialogs.boxes().first().text, QStringLiteral("成功 0，失败 2\n• a.mp4\n• b.mp4"));
    QVERIFY(!QFileInfo::exists(gone));
    QCOMPARE(test_media::entries(dir).size(), 2);
}

void BatchRunnerTest::start_checks_come_first_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("with_file");
    QTest::addColumn<bool>("with_ffmpeg");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << false << false << true << int(Kind::Warning) << QStringLiteral("提示")
                                << QStringLiteral("请先添加视频文件");
    QTest::newRow("empty list before missing ffmpeg") << true << false << false << int(Kind::Warning)
                                                      << QStringLiteral("提示") << QStringLiteral("请先添加视频文件");
    QTest::newRow("no ffmpeg, before the question") << false << true << false << int(Kind::Error)
                                                    << QStringLiteral("错误")
                                                    << QStringLiteral("未找到 ffmpeg.exe\n请放到程序目录下");
    QTest::newRow("restore, no ffmpeg") << true << true << false << int(Kind::Error) << QStringLiteral("错误")
                                        << QStringLiteral("未找到 ffmpeg.exe\n请放到程序目录下");
    QTest::newRow("answered no") << false << true << true << int(Kind::Ask) << QStringLiteral("确认")
                                 << QStringLiteral("处理 1 个视频？");
    QTest::newRow("restore, answered no") << true << true << true << int(Kind::Ask) << QStringLiteral("确认")
                                          << QStringLiteral("还原 1 个视频？");
}

void BatchRunnerTest::start_checks_come_first()
{
    QFETCH(bool, restore);
    QFETCH(bool, with_file);
    QFETCH(bool, with_ffmpeg);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    std::unique_ptr<VideoProcessor> processor;
    QTemporaryDir empty;
    if (!with_ffmpeg) {
        // Neither in the working folder nor on the search path.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        processor = std::make_unique<VideoProcessor>(empty.path());
        qputenv("PATH", path);
        QVERIFY(!processor->check_ffmpeg());
    }
    Workspace w({}, std::move(processor));
    App& app = *w.app;
    const QString dir = folder(QStringLiteral("checks"));
    if (with_file)
        restore ? w.add_rest({make(Source::good, dir + QStringLiteral("/a.mp4"))})
                : w.add_proc({make(Source::good, dir + QStringLiteral("/a.mp4"))});
    const auto before = w.dialogs.calls.size();
    if (kind == int(Kind::Ask))
        w.dialogs.answers.enqueue(false);

    RoundBtn* start = restore ? app.rest_btn : app.proc_btn;
    press(start);
    QCOMPARE(w.dialogs.calls.size(), before + 1);
    QCOMPARE(int(w.dialogs.calls.last().kind), kind);
    QCOMPARE(w.dialogs.calls.last().title, title);
    QCOMPARE(w.dialogs.calls.last().text, text);
    QVERIFY(!app.processing);
    QVERIFY(!start->_dis);
    QCOMPARE(start->_lbl->text(), restore ? QStringLiteral("↩️ 开始还原") : QStringLiteral("▶ 开始处理"));
    QCOMPARE((restore ? app.rest_files : app.proc_files).size(), with_file ? 1 : 0);
    // Nothing ran: the folder holds the source alone.
    QCOMPARE(test_media::entries(dir).size(), with_file ? 1 : 0);
    QVERIFY(w.dialogs.unexpected.isEmpty());
}

void BatchRunnerTest::running_batch_ignores_starts_and_locks_its_tab()
{
    const QString dir = folder(QStringLiteral("busy"));
    Workspace w;
    App& app = *w.app;
    const QStringList proc{make(Source::good, dir + QStringLiteral("/a.mp4")),
                           make(Source::good, dir + QStringLiteral("/b.mp4"))};
    const QString rest = make(Source::good, dir + QStringLiteral("/c.mp4"));
    w.add_proc(proc);
    w.add_rest({rest});
    w.dialogs.answers.enqueue(true);
    press(app.proc_btn);
    QVERIFY(app.processing);
    const auto calls = w.dialogs.calls.size();

    // Both start buttons do nothing and show nothing.
    press(app.proc_btn);
    press(app.rest_btn);
    QCOMPARE(w.dialogs.calls.size(), calls);
    // The running tab's add, clear, choose and remove marks do nothing either ...
    const auto lock_holds = [&] {
        press(button(app, false, QStringLiteral("➕ 添加视频")));
        press(button(app, false, QStringLiteral("清空")));
        press(button(app, false, QStringLiteral("选择")));
        press(app.proc_cards.value(proc.first())->xbtn);
        press(app.proc_btn);
    };
    lock_holds();
    QCOMPARE(w.dialogs.calls.size(), calls);
    QCOMPARE(app.proc_files, proc);
    QCOMPARE(app.proc_cards.size(), 2);
    // ... while the other tab's list still takes files.
    const QString more = make(Source::good, dir + QStringLiteral("/d.mp4"));
    w.add_rest({more});
    QCOMPARE(app.rest_files, (QStringList{rest, more}));

    // After the summary the finished list stays locked until it is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!app.processing, 120000);
    const auto after_summary = w.dialogs.calls.size();
    QCOMPARE(w.dialogs.calls.last().title, QStringLiteral("完成"));
    if (!app.proc_files.isEmpty()) {
        lock_holds();
        QCOMPARE(w.dialogs.calls.size(), after_summary);
    }
    QTRY_VERIFY_WITH_TIMEOUT(app.proc_files.isEmpty(), 10000);

    // Now the restore tab runs and the process tab's start is the one ignored.
    w.dialogs.answers.enqueue(true);
    press(app.rest_btn);
    QVERIFY(app.processing);
    QCOMPARE(app.rest_btn->_lbl->text(), QStringLiteral("还原中…"));
    QCOMPARE(app.proc_btn->_lbl->text(), QStringLiteral("▶ 开始处理"));
    w.add_proc({proc.first()});  // unlocked again after its clear
    QCOMPARE(app.proc_files, QStringList{proc.first()});
    const auto restore_calls = w.dialogs.calls.size();
    press(app.proc_btn);
    QCOMPARE(w.dialogs.calls.size(), restore_calls);
    QTRY_VERIFY_WITH_TIMEOUT(!app.processing, 120000);
    QCOMPARE(w.dialogs.calls.last().text, QStringLiteral("全部还原成功！共 2 个"));
    QVERIFY(w.dialogs.unexpected.isEmpty());
}

void BatchRunnerTest::new_screen_shows_the_running_batch()
{
    const QString dir = folder(QStringLiteral("rebuild"));
    const QString done = make(Source::good, dir + QStringLiteral("/a.mp4"));
    const QString stuck = make(Source::pipe, dir + QStringLiteral("/b.mp4"));
    Workspace w;
    App& app = *w.app;
    w.add_proc({done, stuck});
    w.dialogs.answers.enqueue(true);
    app._start_proc();
    QTRY_VERIFY_WITH_TIMEOUT(app.proc_cards.value(stuck)->plbl->text() == ANALYSING, 120000);
    QPointer<VideoCard> old_tile = app.proc_cards.value(stuck);

    app._show_main();  // as after signing out and in again while the batch runs
    QTRY_VERIFY(old_tile.isNull());
    QVERIFY(app.proc_cards.value(stuck));
    QCOMPARE(app.proc_cards.value(done)->plbl->text(), QStringLiteral("✓ 完成"));
    QCOMPARE(app.proc_cards.value(stuck)->plbl->text(), ANALYSING);
    QVERIFY(app.proc_btn->_dis);
    QCOMPARE(app.proc_btn->_lbl->text(), QStringLiteral("处理中…"));
    QCOMPARE(app.proc_cnt->text(), QStringLiteral("2 个文件"));
    // The App goes while the job waits: its destructor stops the batch.
    w.app.reset();
    QCOMPARE(ffmpeg_children(), QList<int>());
    QCOMPARE(test_media::entries(dir).filter(QStringLiteral("b_")), QStringList());
}

void BatchRunnerTest::closing_the_window_stops_the_batch()
{
    const QString dir = folder(QStringLiteral("close"));
    const QString out = folder(QStringLiteral("close-out"));
    const QStringList paths{make(Source::good, dir + QStringLiteral("/a.mp4")),
                            make(Source::pipe, dir + QStringLiteral("/b.mp4")),
                            make(Source::good, dir + QStringLiteral("/c.mp4"))};
    Workspace w;
    App& app = *w.app;
    app.root->show();
    w.add_proc(paths);
    w.dialogs.folders.enqueue(out);
    app._sel_proc_out();
    w.dialogs.answers.enqueue(true);
    app._start_proc();

    // The second job's ffmpeg waits on its input, with its output name reserved.
    QTRY_VERIFY_WITH_TIMEOUT(app.proc_cards.value(paths.at(1))->plbl->text() == ANALYSING, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out + QStringLiteral("/b_已处理.mp4")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!ffmpeg_children().isEmpty(), 10000);
    QVERIFY(!test_media::entries(tmp_).filter(QStringLiteral("orvane-job")).isEmpty());

    QVERIFY(app.root->close());
    QCOMPARE(ffmpeg_children(), QList<int>());
    QCOMPARE(test_media::entries(tmp_).filter(QStringLiteral("orvane-job")), QStringList());
    // The finished output stays; the unfinished one and the never started one do not exist.
    QCOMPARE(test_media::entries(out), QStringList{QStringLiteral("a_已处理.mp4")});
    QVERIFY(is_video_with_sound(out + QStringLiteral("/a_已处理.mp4")));
    w.app.reset();
    QVERIFY(w.dialogs.boxes().isEmpty());
}

QTEST_MAIN(BatchRunnerTest)
#include "tst_batch_runner.moc"

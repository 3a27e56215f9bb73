#include "widgets_fixture.h"

#include "fake_ffmpeg.h"
#include "runtime/task_poster.h"
#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cerrno>
#ifndef Q_OS_WIN
#include <csignal>
#endif

using namespace Qt::StringLiterals;

// The pool's limits and lifetime, with an ffmpeg stand-in held by the test.
class ThumbnailPoolTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runs_at_most_max_children();
    void stop_kills_children_and_drops_the_queue();
    void removed_tiles_get_nothing();
    void undecodable_frame_leaves_placeholder();

private:
    QTemporaryDir fixtures_;
    std::shared_ptr<TaskPoster> poster_;
    QString frame_;  // the picture the stand-in "grabs"
};

void ThumbnailPoolTest::initTestCase()
{
    QVERIFY(fixtures_.isValid());
    poster_ = TaskPoster::create(this);
    frame_ = fixtures_.filePath(u"frame.jpg"_s);
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    QVERIFY(frame.save(frame_));
}

void ThumbnailPoolTest::runs_at_most_max_children()
{
    FakeFfmpeg fake(frame_);
    QVERIFY(fake.ok());
    ThumbnailPool pool(fake.program(), poster_, 2);

    // Five absolute names and a relative one, which reaches ffmpeg made absolute.
    QStringList requested;
    QSet<QString> expected;
    for (int i = 0; i < 5; ++i)
        requested << fixtures_.filePath(u"video %1.mp4"_s.arg(i));
    requested << u"relative.mp4"_s;
    for (const QString& path : requested)
        expected.insert(QFileInfo(path).absoluteFilePath());

    QList<QSize> delivered;
    for (const QString& path : requested)
        pool.request(path, [&delivered](const QImage& image) { delivered << image.size(); });

    // Let the runs go one at a time: two are alive while work is queued.
    const int total = static_cast<int>(requested.size());
    for (int finished = 0; finished < total; ++finished) {
        const int alive = std::min(2, total - finished);
        QTRY_VERIFY(fake.done().size() == finished && fake.running().size() == alive);
        QVERIFY(fake.release(fake.running().constFirst()));
        QTRY_COMPARE(fake.done().size(), finished + 1);
    }
    QTRY_COMPARE(delivered.size(), total);
    QCOMPARE(delivered, QList<QSize>(total, QSize(VideoCard::THUMB_W, VideoCard::THUMB_H)));
    QCOMPARE(fake.most_at_once(), 2);

    QSet<QString> inputs;
    QSet<QString> outputs;
    for (const QString& run : fake.started()) {
        const QStringList args = fake.arguments(run);
        QCOMPARE(args.size(), 8);
        QCOMPARE(args[0], u"-i"_s);
        inputs.insert(args[1]);
        QCOMPARE(args.mid(2, 5), (QStringList{u"-ss"_s, u"00:00:01"_s, u"-vframes"_s, u"1"_s, u"-y"_s}));
        const QFileInfo output(args[7]);
        QVERIFY(output.isAbsolute());
        QCOMPARE(output.absolutePath(), QDir::tempPath());
        QVERIFY(output.fileName().endsWith(u".jpg"_s));
        outputs.insert(args[7]);
    }
    QCOMPARE(inputs, expected);
    QCOMPARE(outputs.size(), total);  // a file of its own for every grab
    QCOMPARE(temp_jpgs(), QStringList());
}

void ThumbnailPoolTest::stop_kills_children_and_drops_the_queue()
{
#ifdef Q_OS_WIN
    QSKIP("looks for the stopped children with POSIX kill");
#else
    FakeFfmpeg fake(frame_);
    QVERIFY(fake.ok());
    ThumbnailPool pool(fake.program(), poster_, 2);
    for (int i = 0; i < 6; ++i)
        pool.request(fixtures_.filePath(u"v%1.mp4"_s.arg(i)), [](const QImage&) {});
    QTRY_COMPARE(fake.running().size(), 2);
    const QStringList children = fake.running();

    pool.stop();
    for (const QString& child : children) {
        errno = 0;
        QCOMPARE(::kill(child.toInt(), 0), -1);
        QCOMPARE(errno, ESRCH);
    }
    QCOMPARE(fake.started().size(), 2);  // the four queued ones never ran
    QCOMPARE(fake.done(), QStringList());
    QCOMPARE(temp_jpgs(), QStringList());
#endif
}

void ThumbnailPoolTest::removed_tiles_get_nothing()
{
    FakeFfmpeg fake(frame_);
    QVERIFY(fake.ok());
    ThumbnailPool pool(fake.program(), poster_, 1);
    const QString first = fixtures_.filePath(u"first.mp4"_s);
    const QString queued = fixtures_.filePath(u"queued.mp4"_s);
    const QString last = fixtures_.filePath(u"last.mp4"_s);

    auto* first_card = new VideoCard(nullptr, first, {}, &pool);
    auto* queued_card = new VideoCard(nullptr, queued, {}, &pool);
    VideoCard last_card(nullptr, last, {}, &pool);
    QTRY_VERIFY(fake.running().size() == 1 && !fake.run_for(first).isEmpty());

    // The first tile goes while its frame is being grabbed, the second while it waits.
    delete first_card;
    delete queued_card;
    QVERIFY(fake.release(fake.run_for(first)));
    QTRY_VERIFY(fake.running().size() == 1 && !fake.run_for(last).isEmpty());
    QVERIFY(fake.release(fake.run_for(last)));
    QTRY_VERIFY(!last_card._thumb.isNull());

    QCOMPARE(fake.run_for(queued), QString());  // skipped: never started
    QCOMPARE(fake.started().size(), 2);
    QCOMPARE(fake.done().size(), 2);
    QCOMPARE(temp_jpgs(), QStringList());
}

void ThumbnailPoolTest::undecodable_frame_leaves_placeholder()
{
    FakeFfmpeg fake(frame_);
    QVERIFY(fake.ok());
    ThumbnailPool pool(fake.program(), poster_, 1);
    const QString bad = fixtures_.filePath(u"undecodable.mp4"_s);
    const QString good = fixtures_.filePath(u"good.mp4"_s);
    VideoCard bad_card(nullptr, bad, {}, &pool);
    VideoCard good_card(nullptr, good, {}, &pool);

    for (const QString& input : {bad, good}) {
        QTRY_VERIFY(fake.running().size() == 1 && !fake.run_for(input).isEmpty());
        QVERIFY(fake.release(fake.run_for(input)));
    }
    // One worker: the bad frame was dealt with before the good one arrives.
    QTRY_VERIFY(!good_card._thumb.isNull());
    QVERIFY(bad_card._thumb.isNull());
    QCOMPARE(bad_card.thumb_lbl->text(), u"🎬"_s);
    QCOMPARE(temp_jpgs(), QStringList());
}

ORVANE_WIDGETS_TEST_MAIN(ThumbnailPoolTest)
#include "tst_thumbnail_pool.moc"

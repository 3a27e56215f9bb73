#include "widgets_fixture.h"

#include "held_grab.h"
#include "tile_parts.h"
#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The pool's limits and lifetime, with real grabs that the test holds.
class ThumbnailPoolTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runs_at_most_its_workers();
    void stop_ends_running_grabs_and_drops_the_queue();
    void removed_tiles_get_nothing();

private:
    // A copy of the clip under its own name, so each request can be told apart.
    QString clip_named(const QString& name);

    QTemporaryDir fixtures_;
    QString clip_;
};

namespace {

const QSize THUMB(VideoCard::THUMB_W, VideoCard::THUMB_H);

}  // namespace

void ThumbnailPoolTest::initTestCase()
{
    QVERIFY(fixtures_.isValid());
    QVERIFY2(!test_media::ffmpeg().isEmpty(), "ffmpeg is needed on the search path");
    clip_ = fixtures_.filePath(u"clip.mp4"_s);
    test_media::ClipOptions options;
    options.seconds = 2;
    options.size = u"320x180"_s;
    QCOMPARE(test_media::make_clip(clip_, options), QString());
}

QString ThumbnailPoolTest::clip_named(const QString& name)
{
    const QString path = fixtures_.filePath(name);
    if (!QFile::exists(path) && !QFile::copy(clip_, path))
        return {};
    return path;
}

void ThumbnailPoolTest::runs_at_most_its_workers()
{
    HeldGrab held;
    ThumbnailPool pool(2, held.grab());
    QStringList requested;
    for (int i = 0; i < 6; ++i)
        requested << clip_named(u"video %1.mp4"_s.arg(i));
    QVERIFY(!requested.contains(QString()));

    QList<QSize> delivered;
    for (const QString& path : requested)
        pool.request(path, this, [&delivered](const QImage& image) { delivered << image.size(); });
    QCOMPARE(pool.pending(), std::size_t(6));

    // Let the grabs go one at a time: two are held while work is queued.
    const int total = static_cast<int>(requested.size());
    for (int finished = 0; finished < total; ++finished) {
        const int alive = std::min(2, total - finished);
        QTRY_VERIFY(held.done().size() == finished && held.running().size() == alive);
        QVERIFY(held.release(held.running().constFirst()));
        QTRY_COMPARE(held.done().size(), finished + 1);
    }
    QTRY_COMPARE(delivered.size(), total);
    QCOMPARE(delivered, QList<QSize>(total, THUMB));
    QCOMPARE(held.most_at_once(), 2);
    QCOMPARE(held.started(), requested);  // in the order asked
    QCOMPARE(pool.pending(), std::size_t(0));
}

void ThumbnailPoolTest::stop_ends_running_grabs_and_drops_the_queue()
{
    HeldGrab held;
    ThumbnailPool pool(2, held.grab());
    int delivered = 0;
    for (int i = 0; i < 6; ++i)
        pool.request(clip_named(u"v%1.mp4"_s.arg(i)), this, [&delivered](const QImage&) { ++delivered; });
    QTRY_COMPARE(held.running().size(), 2);
    QStringList running = held.running();
    running.sort();

    // Returns once the workers are gone: the held grabs ended by their stop.
    pool.stop();
    QStringList stopped = held.stopped();
    stopped.sort();
    QCOMPARE(stopped, running);
    QCOMPARE(held.started().size(), 2);  // the four queued ones never began
    pool.request(clip_, this, [&delivered](const QImage&) { ++delivered; });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(delivered, 0);
    QCOMPARE(held.started().size(), 2);
}

void ThumbnailPoolTest::removed_tiles_get_nothing()
{
    HeldGrab held;
    ThumbnailPool pool(1, held.grab());
    const QString first = clip_named(u"first.mp4"_s);
    const QString queued = clip_named(u"queued.mp4"_s);
    const QString last = clip_named(u"last.mp4"_s);

    auto* first_card = new VideoCard(nullptr, first, &pool);
    auto* queued_card = new VideoCard(nullptr, queued, &pool);
    VideoCard last_card(nullptr, last, &pool);
    QTRY_COMPARE(held.running(), QStringList{first});

    // The first tile goes while its frame is being grabbed: that grab stops
    // without being released. The second goes while it waits: never grabbed.
    delete first_card;
    delete queued_card;
    QTRY_COMPARE(held.stopped(), QStringList{first});
    QTRY_COMPARE(held.running(), QStringList{last});
    QVERIFY(held.release(last));
    QTRY_VERIFY(!tile_parts::thumb_lbl(&last_card)->pixmap().isNull());
    QCOMPARE(tile_parts::thumb_lbl(&last_card)->pixmap().size(), THUMB);
    QCOMPARE(held.started(), (QStringList{first, last}));
    QTRY_COMPARE(pool.pending(), std::size_t(0));
}

ORVANE_WIDGETS_TEST_MAIN(ThumbnailPoolTest)
#include "tst_thumbnail_pool.moc"

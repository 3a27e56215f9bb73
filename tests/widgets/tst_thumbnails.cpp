#include "widgets_fixture.h"

#include "runtime/task_poster.h"
#include "test_media.h"
#include "widgets/thumb_image.h"
#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

// Frame cutting and scaling, and thumbnails from the real ffmpeg.
class ThumbnailTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void crop_rect_data();
    void crop_rect();
    void cut_and_scale_data();
    void cut_and_scale();
    void refused_images_data();
    void refused_images();
    void thumbnail_from_a_clip();
    void no_thumbnail_data();
    void no_thumbnail();

private:
    QTemporaryDir fixtures_;
    std::shared_ptr<TaskPoster> poster_;
    QString clip_;     // 2 s, 640 x 480
    QString barrier_;  // a clip whose thumbnail shows that earlier requests are through
};

namespace {

const QSize THUMB(VideoCard::THUMB_W, VideoCard::THUMB_H);

// Blue where the thumbnail must come from, red everywhere else.
QImage banded_frame(QSize size, const QRect& kept)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(220, 0, 0));
    QPainter(&frame).fillRect(kept, QColor(0, 0, 220));
    return frame;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

void ThumbnailTest::initTestCase()
{
    QVERIFY(fixtures_.isValid());
    QVERIFY2(!test_media::ffmpeg().isEmpty(), "ffmpeg is needed on the search path");
    poster_ = TaskPoster::create(this);
    clip_ = fixtures_.filePath(u"clip.mp4"_s);
    test_media::ClipOptions clip_options;
    clip_options.seconds = 2;
    clip_options.size = u"640x480"_s;
    QCOMPARE(test_media::make_clip(clip_, clip_options), QString());
    barrier_ = fixtures_.filePath(u"barrier.mp4"_s);
    clip_options.size = u"320x180"_s;
    QCOMPARE(test_media::make_clip(barrier_, clip_options), QString());
}

void ThumbnailTest::crop_rect_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("kept");

    QTest::newRow("1920x1080 keeps columns 4..1914") << QSize(1920, 1080) << QRect(4, 0, 1911, 1080);
    QTest::newRow("1080x1920 keeps rows 655..1264") << QSize(1080, 1920) << QRect(0, 655, 1080, 610);
    QTest::newRow("640x480 keeps rows 59..419") << QSize(640, 480) << QRect(0, 59, 640, 361);
    QTest::newRow("200x113 whole") << QSize(200, 113) << QRect(0, 0, 200, 113);
    QTest::newRow("400x226 same ratio, whole") << QSize(400, 226) << QRect(0, 0, 400, 226);
    QTest::newRow("3840x2160") << QSize(3840, 2160) << QRect(8, 0, 3823, 2160);
    QTest::newRow("720x576") << QSize(720, 576) << QRect(0, 85, 720, 406);
    QTest::newRow("one row") << QSize(2000, 1) << QRect(999, 0, 1, 1);
    QTest::newRow("one pixel: nothing to keep") << QSize(1, 1) << QRect(0, 0, 1, 0);
    QTest::newRow("no frame") << QSize(0, 0) << QRect();
}

void ThumbnailTest::crop_rect()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, kept);
    QCOMPARE(thumb_crop_rect(frame, THUMB), kept);
}

void ThumbnailTest::cut_and_scale_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("kept");

    QTest::newRow("wide") << QSize(1920, 1080) << QRect(4, 0, 1911, 1080);
    QTest::newRow("tall") << QSize(1080, 1920) << QRect(0, 655, 1080, 610);
    QTest::newRow("4:3") << QSize(640, 480) << QRect(0, 59, 640, 361);
    QTest::newRow("exact size") << QSize(200, 113) << QRect(0, 0, 200, 113);
    QTest::newRow("smaller than the tile") << QSize(80, 60) << QRect(0, 7, 80, 45);
}

void ThumbnailTest::cut_and_scale()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, kept);

    const QString path = fixtures_.filePath(u"banded.png"_s);
    QVERIFY(banded_frame(frame, kept).save(path));
    const QImage thumb = thumbnail_from_file(path, THUMB);
    QCOMPARE(thumb.size(), THUMB);
    // A cut in the wrong place or no cut at all brings red into the edges.
    for (int y : {0, 1, THUMB.height() / 2, THUMB.height() - 2, THUMB.height() - 1}) {
        for (int x : {0, 1, THUMB.width() / 2, THUMB.width() - 2, THUMB.width() - 1}) {
            const QColor c = thumb.pixelColor(x, y);
            QVERIFY2(c.blue() > 180 && c.red() < 40, qPrintable(u"(%1,%2) is %3"_s.arg(x).arg(y).arg(c.name())));
        }
    }
}

void ThumbnailTest::refused_images_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QImage huge(9000, 8, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    QByteArray huge_png;
    {
        QBuffer buffer(&huge_png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && huge.save(&buffer, "PNG"));
    }
    QTest::newRow("wider than 8K") << huge_png;
    QTest::newRow("not an image") << QByteArray("this is no picture");
    QTest::newRow("truncated image") << huge_png.left(100);
    QTest::newRow("empty") << QByteArray();
}

void ThumbnailTest::refused_images()
{
    QFETCH(QByteArray, bytes);
    const QString path = fixtures_.filePath(u"refused.jpg"_s);
    QVERIFY(write_file(path, bytes));
    QVERIFY(thumbnail_from_file(path, THUMB).isNull());
}

void ThumbnailTest::thumbnail_from_a_clip()
{
    ThumbnailPool pool(test_media::ffmpeg(), poster_, 1);
    QWidget host;
    auto& card = *new VideoCard(&host, clip_, {}, &pool);
    host.show();
    QTRY_VERIFY(!card._thumb.isNull());
    QCOMPARE(card._thumb.size(), THUMB);
    QCOMPARE(card.thumb_lbl->pixmap().size(), THUMB);
    QCOMPARE(card.thumb_lbl->text(), QString());
    QCOMPARE(card.thumb_frame->size(), THUMB);
    QCOMPARE(card.childAt(card.xbtn->geometry().center()), card.xbtn);
    QCOMPARE(temp_jpgs(), QStringList());
}

void ThumbnailTest::no_thumbnail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file ffmpeg cannot read") << u"broken"_s;
    QTest::newRow("shorter than 1 s") << u"short"_s;
    QTest::newRow("sound only") << u"sound"_s;
    QTest::newRow("missing file") << u"missing"_s;
}

void ThumbnailTest::no_thumbnail()
{
    QFETCH(QString, kind);

    const QString path = fixtures_.filePath(kind + u".mp4"_s);
    test_media::ClipOptions clip_options;
    if (kind == u"broken")
        QVERIFY(write_file(path, QByteArray(4096, 'x')));
    if (kind == u"short") {
        clip_options.seconds = 0.5;
        QCOMPARE(test_media::make_clip(path, clip_options), QString());
    }
    if (kind == u"sound") {
        clip_options.video = false;
        QCOMPARE(test_media::make_clip(path, clip_options), QString());
    }

    // One worker: the barrier's thumbnail comes after the first request is through.
    ThumbnailPool pool(test_media::ffmpeg(), poster_, 1);
    VideoCard card(nullptr, path, {}, &pool);
    VideoCard barrier(nullptr, barrier_, {}, &pool);
    QTRY_VERIFY(!barrier._thumb.isNull());
    QVERIFY(card._thumb.isNull());
    QCOMPARE(card.thumb_lbl->text(), u"🎬"_s);
    QVERIFY(card.thumb_lbl->pixmap().isNull());
    QCOMPARE(temp_jpgs(), QStringList());
}

ORVANE_WIDGETS_TEST_MAIN(ThumbnailTest)
#include "tst_thumbnails.moc"

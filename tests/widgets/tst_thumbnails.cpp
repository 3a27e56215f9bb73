#include "widgets_fixture.h"

#include "test_media.h"
#include "tile_parts.h"
#include "widgets/frame_grab.h"
#include "widgets/thumb_image.h"
#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// Frame cutting and scaling, and thumbnails grabbed from real videos.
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
    void frame_at_one_second_data();
    void frame_at_one_second();
    void no_thumbnail_data();
    void no_thumbnail();
    void stop_ends_a_grab_early_data();
    void stop_ends_a_grab_early();
    void same_picture_whatever_the_thread_decoded_before_data();
    void same_picture_whatever_the_thread_decoded_before();
    void tiles_show_a_picture_or_the_placeholder();

private:
    QTemporaryDir fixtures_;
    QString clip_;         // 2 s, 640 x 480
    QString red_to_blue_;  // red for 1 s, then blue for 3 s; one keyframe, at the start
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

// Runs ffmpeg with `arguments` before the output `path`; ffmpeg's error text on failure.
QString make_video(const QString& path, const QStringList& arguments)
{
    const test_media::Run run = test_media::run(
        test_media::ffmpeg(), QStringList{u"-hide_banner"_s, u"-nostdin"_s, u"-loglevel"_s, u"error"_s} + arguments +
                                  QStringList{u"-y"_s, path});
    return run.started && run.exit_code == 0 ? QString() : QString::fromUtf8(run.err) + u" (failed)"_s;
}

QStringList lavfi(const QString& graph) { return {u"-f"_s, u"lavfi"_s, u"-i"_s, graph}; }

// A single keyframe at the start, so the frame at 1 s must be decoded up to
// (H.264 where the ffmpeg at hand has x264, else MPEG-4, whose coder would
// start a new keyframe at a cut unless told not to).
QStringList one_keyframe()
{
    const QStringList codec = test_media::picture_codec();
    QStringList arguments = codec + QStringList{u"-g"_s, u"1000"_s};
    if (codec.contains(u"mpeg4"_s))
        arguments += QStringList{u"-sc_threshold"_s, u"1000000000"_s};
    return arguments;
}

// Every sampled point of `image` has `colour` ("red" or "blue") as its clear main channel.
QString colour_mismatch(const QImage& image, const QString& colour)
{
    for (int y : {0, 1, image.height() / 2, image.height() - 2, image.height() - 1}) {
        for (int x : {0, 1, image.width() / 2, image.width() - 2, image.width() - 1}) {
            const QColor c = image.pixelColor(x, y);
            const int main = colour == u"red" ? c.red() : c.blue();
            const int other = colour == u"red" ? c.blue() : c.red();
            if (main < 150 || other > 80 || c.green() > 80)
                return u"(%1,%2) is %3, not %4"_s.arg(x).arg(y).arg(c.name(), colour);
        }
    }
    return {};
}

// Never asked to stop.
const GrabStop GO_ON = [] { return false; };

}  // namespace

void ThumbnailTest::initTestCase()
{
    QVERIFY(fixtures_.isValid());
    QVERIFY2(!test_media::ffmpeg().isEmpty(), "ffmpeg is needed on the search path");
    clip_ = fixtures_.filePath(u"clip.mp4"_s);
    test_media::ClipOptions clip_options;
    clip_options.seconds = 2;
    clip_options.size = u"640x480"_s;
    QCOMPARE(test_media::make_clip(clip_, clip_options), QString());
    red_to_blue_ = fixtures_.filePath(u"red_to_blue.mp4"_s);
    QCOMPARE(
        make_video(red_to_blue_, lavfi(u"color=red:s=320x240:r=25:d=1"_s) + lavfi(u"color=blue:s=320x240:r=25:d=3"_s) +
                                     QStringList{u"-filter_complex"_s, u"[0][1]concat=n=2:v=1:a=0"_s} + one_keyframe()),
        QString());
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

    const QImage thumb = thumbnail_from_frame(banded_frame(frame, kept), THUMB);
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
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer);
    QVERIFY(read_bounded(reader, 8192).isNull());
}

void ThumbnailTest::frame_at_one_second_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("colour");

    const QStringList red_then_blue = lavfi(u"color=red:s=320x240:r=25:d=1"_s) +
                                      lavfi(u"color=blue:s=320x240:r=25:d=2"_s) +
                                      QStringList{u"-filter_complex"_s, u"[0][1]concat=n=2:v=1:a=0"_s};
    QTest::newRow("decoded up to 1 s from the only keyframe")
        << u"change.mp4"_s << red_then_blue + one_keyframe() << u"blue"_s;
    QTest::newRow("1 s after a start at 10 s")
        << u"late.mkv"_s << red_then_blue + one_keyframe() + QStringList{u"-output_ts_offset"_s, u"10"_s} << u"blue"_s;
    QTest::newRow("with sound before the picture")
        << u"sound_first.mkv"_s
        << lavfi(u"sine=d=3"_s) + lavfi(u"color=red:s=320x240:r=25:d=1"_s) + lavfi(u"color=blue:s=320x240:r=25:d=2"_s) +
               QStringList{u"-filter_complex"_s,
                           u"[1][2]concat=n=2:v=1:a=0[v]"_s,
                           u"-map"_s,
                           u"0:a"_s,
                           u"-map"_s,
                           u"[v]"_s,
                           u"-c:a"_s,
                           u"aac"_s} +
               one_keyframe()
        << u"blue"_s;
    QTest::newRow("0.5 s clip: its last frame")
        << u"short.mp4"_s << lavfi(u"color=red:s=320x240:r=25:d=0.5"_s) + one_keyframe() << u"red"_s;
    // Deep folders with long Chinese names: a path past Windows' classic
    // limit of 260 characters.
    QString deep;
    while (deep.size() < 300)
        deep += u"店铺视频素材_2026年12月_第一批商品主图视频/"_s;
    QTest::newRow("over 300 characters deep")
        << deep + u"商品展示.mp4"_s << red_then_blue + one_keyframe() << u"blue"_s;

    // Blue exactly where the thumbnail is cut from (and 4 pixels around, for
    // the smoothing of a lossy picture), red everywhere else.
    const auto banded = [](QSize size) {
        const QRect kept = thumb_crop_rect(size, THUMB).adjusted(-4, -4, 4, 4);
        return lavfi(u"color=red:s=%1x%2:r=25:d=2,drawbox=x=%3:y=%4:w=%5:h=%6:color=blue:t=fill"_s.arg(size.width())
                         .arg(size.height())
                         .arg(kept.x())
                         .arg(kept.y())
                         .arg(kept.width())
                         .arg(kept.height()));
    };
    QTest::newRow("portrait 720x1280") << u"portrait.mp4"_s << banded(QSize(720, 1280)) + one_keyframe() << u"blue"_s;
    QTest::newRow("wide 1280x360") << u"wide.mp4"_s << banded(QSize(1280, 360)) + one_keyframe() << u"blue"_s;
    QTest::newRow("odd size 333x777, lossless")
        << u"odd.mkv"_s << banded(QSize(333, 777)) + QStringList{u"-c:v"_s, u"ffv1"_s} << u"blue"_s;
}

void ThumbnailTest::frame_at_one_second()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, colour);

    const QString path = fixtures_.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QCOMPARE(make_video(path, arguments), QString());
    const QImage thumb = grab_thumbnail(path, THUMB, GO_ON);
    QCOMPARE(thumb.size(), THUMB);
    const QString mismatch = colour_mismatch(thumb, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void ThumbnailTest::no_thumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");  // for ffmpeg; none: `bytes` are the file
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("not a video") << u"text.mp4"_s << QStringList() << QByteArray(4096, 'x');
    QTest::newRow("zero bytes") << u"empty.mp4"_s << QStringList() << QByteArray();
    QTest::newRow("missing file") << u"missing.mp4"_s << QStringList() << QByteArray();
    QTest::newRow("sound only") << u"sound.m4a"_s << lavfi(u"sine=d=2"_s) + QStringList{u"-c:a"_s, u"aac"_s}
                                << QByteArray();
    QTest::newRow("frame wider than 8K") << u"huge.mkv"_s
                                         << lavfi(u"color=blue:s=8200x2:r=5:d=2"_s) +
                                                QStringList{u"-c:v"_s, u"rawvideo"_s}
                                         << QByteArray();
    // Text named like a video that points at one: only containers are read.
    const QByteArray target = QFile::encodeName(clip_);
    QTest::newRow("HLS playlist named .mp4")
        << u"playlist.mp4"_s << QStringList()
        << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + target + "\n#EXT-X-ENDLIST\n";
    // The first half of a file whose index is written at its end, as a copy
    // or a recording cut short leaves it.
    QTest::newRow("index cut off") << u"cut.mp4"_s << QStringList() << QByteArray("cut");
}

void ThumbnailTest::no_thumbnail()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, bytes);

    const QString path = fixtures_.filePath(name);
    if (!arguments.isEmpty()) {
        QCOMPARE(make_video(path, arguments), QString());
    } else if (bytes == "cut") {
        QFile whole(red_to_blue_);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(write_file(path, whole.read(whole.size() / 2)));
    } else if (!name.startsWith(u"missing")) {
        QVERIFY(write_file(path, bytes));
    }
    QVERIFY(grab_thumbnail(path, THUMB, GO_ON).isNull());
}

void ThumbnailTest::stop_ends_a_grab_early_data()
{
    // The stop's answer turns true at this share (in thirds) of the questions
    // a whole grab asks; at the first question for 0.
    QTest::addColumn<int>("thirds");
    QTest::newRow("before it begins") << 0;
    QTest::newRow("a third of the way") << 1;
    QTest::newRow("two thirds of the way") << 2;
}

void ThumbnailTest::stop_ends_a_grab_early()
{
    QFETCH(int, thirds);

    // Left alone, the grab asks at least once per packet on its way to 1 s (25 frames).
    std::atomic<int> asked{0};
    const GrabStop counting = [&asked] {
        ++asked;
        return false;
    };
    QVERIFY(!grab_thumbnail(red_to_blue_, THUMB, counting).isNull());
    const int asked_in_full = asked.load();
    QVERIFY2(asked_in_full > 25, qPrintable(QString::number(asked_in_full)));
    const int stop_at = std::max(1, asked_in_full * thirds / 3);

    asked = 0;
    const GrabStop stopping = [&asked, stop_at] { return ++asked >= stop_at; };
    QVERIFY(grab_thumbnail(red_to_blue_, THUMB, stopping).isNull());
    // Told once, it may look once more on its way out, no further.
    QVERIFY2(asked.load() <= stop_at + 1, qPrintable(QString::number(asked.load())));
}

void ThumbnailTest::same_picture_whatever_the_thread_decoded_before_data()
{
    // Each grab thread keeps its picture buffers for the next file; what they
    // still hold must never show through.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("after a picture of the same size")
        << u"same_size.mp4"_s << lavfi(u"testsrc2=s=640x480:r=25:d=2"_s) + one_keyframe();
    QTest::newRow("after a smaller picture")
        << u"smaller.mp4"_s << lavfi(u"mandelbrot=s=160x120:r=25,trim=duration=2"_s) + one_keyframe();
    QTest::newRow("after another size and pixel format")
        << u"odd_444.mkv"_s
        << lavfi(u"testsrc2=s=333x777:r=25:d=2"_s) + QStringList{u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv444p"_s};
}

void ThumbnailTest::same_picture_whatever_the_thread_decoded_before()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);

    const QString before = fixtures_.filePath(name);
    QCOMPARE(make_video(before, arguments), QString());
    // The target alone on a new thread, whose buffers are all fresh ...
    QImage alone;
    std::thread([&] { alone = grab_thumbnail(clip_, THUMB, GO_ON); }).join();
    QVERIFY(!alone.isNull());
    // ... and on a thread that decoded another file first, then the target
    // twice (the second time over its own leftovers).
    QImage after_other;
    QImage again;
    std::thread([&] {
        if (grab_thumbnail(before, THUMB, GO_ON).isNull())
            return;
        after_other = grab_thumbnail(clip_, THUMB, GO_ON);
        again = grab_thumbnail(clip_, THUMB, GO_ON);
    }).join();
    QVERIFY2(!after_other.isNull(), "the other file or the target gave no picture");
    QCOMPARE(after_other, alone);
    QCOMPARE(again, alone);
}

void ThumbnailTest::tiles_show_a_picture_or_the_placeholder()
{
    const QString broken = fixtures_.filePath(u"broken.mp4"_s);
    QVERIFY(write_file(broken, QByteArray(4096, 'x')));
    ThumbnailPool pool;
    QWidget host;
    auto& card = *new VideoCard(&host, clip_, &pool);
    auto& broken_card = *new VideoCard(&host, broken, &pool);
    host.show();
    QTRY_VERIFY(!tile_parts::thumb_lbl(&card)->pixmap().isNull());
    QCOMPARE(tile_parts::thumb_lbl(&card)->pixmap().size(), THUMB);
    QCOMPARE(tile_parts::thumb_lbl(&card)->pixmap().size(), THUMB);
    QCOMPARE(tile_parts::thumb_lbl(&card)->text(), QString());
    QCOMPARE(tile_parts::thumb_frame(&card)->size(), THUMB);
    QCOMPARE(card.childAt(tile_parts::xbtn(&card)->geometry().center()), tile_parts::xbtn(&card));

    QTRY_COMPARE(pool.pending(), std::size_t(0));
    QCoreApplication::sendPostedEvents();
    QVERIFY(tile_parts::thumb_lbl(&broken_card)->pixmap().isNull());
    QCOMPARE(tile_parts::thumb_lbl(&broken_card)->text(), u"🎬"_s);
    QVERIFY(tile_parts::thumb_lbl(&broken_card)->pixmap().isNull());
    QCOMPARE(temp_jpgs(), QStringList());
}

ORVANE_WIDGETS_TEST_MAIN(ThumbnailTest)
#include "tst_thumbnails.moc"

// Jobs on damaged sources made at test time: sound with holes in its
// timestamps keeps its place against the picture, a picture that cannot be
// read makes no output, a picture whose header lost its size is still
// copied playable, and what is not a video container is refused with a
// reason that never blames the user's permissions.

#include "test_media.h"
#include "video_processor/job_error.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString NOT_A_VIDEO = QStringLiteral("分析视频失败: 无法读取源文件：文件已损坏或不是视频");
const QString PICTURE_BROKEN = QStringLiteral("分析视频失败: 源视频的画面已损坏，无法读取");
const QString NO_PERMISSION = QStringLiteral("没有权限");

// Sound with bursts of 1 kHz at 0.5 s, 3.0 s and 5.0 s, silence between them.
const QList<double> BURSTS{0.5, 3.0, 5.0};
constexpr double SOUND_SECONDS = 6.0;
// How far an onset may land from the picture's time for it.
constexpr double SYNC_TOLERANCE = 0.030;

QString bursts_graph(int rate)
{
    QStringList windows;
    for (const double at : BURSTS)
        windows << QStringLiteral("between(t,%1,%2)").arg(at).arg(at + 0.06);
    return QStringLiteral("aevalsrc='0.8*sin(2*PI*1000*t)*(%1)':s=%2:d=%3")
        .arg(windows.join(QLatin1Char('+')))
        .arg(rate)
        .arg(SOUND_SECONDS);
}

// An output's sound as 16-bit stereo on the file's clock from zero.
QByteArray sound_on_clock(const QString& file)
{
    return test_media::ffmpeg_out({QStringLiteral("-i"), file, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                   QStringLiteral("-af"), QStringLiteral("aresample=async=1:first_pts=0"),
                                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                                   QStringLiteral("44100"), QStringLiteral("-f"), QStringLiteral("s16le"),
                                   QStringLiteral("pipe:1")});
}

// Where the voice of a mirror track rises above its silence, in seconds,
// for each burst: right minus left is 0.82 of the voice less 0.18 of full
// scale, so silence stays at -5898 and a burst swings 21,500 around it. The
// first and last quarter second, where decoders start and stop, are left out.
QList<double> onsets(const QByteArray& stereo)
{
    constexpr int RATE = 44100;
    constexpr double SILENCE = -0.18 * 32768;
    const qsizetype frames = std::min<qsizetype>(stereo.size() / 4, RATE * (SOUND_SECONDS - 0.25));
    QList<double> found;
    qsizetype quiet_until = RATE / 4;
    for (qsizetype i = 0; i < frames; ++i) {
        std::int16_t lr[2];
        std::memcpy(lr, stereo.constData() + 4 * i, 4);
        const double voice = lr[1] - lr[0] - SILENCE;
        if (i >= quiet_until && std::abs(voice) > 12000) {
            found << static_cast<double>(i) / RATE;
            quiet_until = i + RATE / 4;  // one onset per burst
        }
    }
    return found;
}

// The packets of the sound, with those from `from` to `to` seconds left
// out and the rest keeping their times: a dropout in a recording. Made of
// pieces cut from `sound` and joined by the concat demuxer.
bool sound_with_gaps(const QString& folder, const QString& sound, const QString& codec,
                     const QList<QPair<double, double>>& gaps, const QString& out)
{
    QByteArray list = "ffconcat version 1.0\n";
    double from = 0;
    int piece = 0;
    QList<QPair<double, double>> kept;
    for (const auto& [gap_start, gap_end] : gaps) {
        kept << qMakePair(from, gap_start);
        from = gap_end;
    }
    kept << qMakePair(from, SOUND_SECONDS);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto [start, end] = kept[i];
        const QString name = QStringLiteral("piece%1.mka").arg(++piece);
        if (!test_media::ffmpeg_ok({QStringLiteral("-ss"), QString::number(start), QStringLiteral("-i"), sound,
                                    QStringLiteral("-t"), QString::number(end - start), QStringLiteral("-c:a"), codec,
                                    QDir(folder).filePath(name)}))
            return false;
        list += "file " + name.toUtf8() + "\n";
        // The next piece starts where its sound stood in the whole.
        if (i + 1 < kept.size())
            list += "duration " + QByteArray::number(kept[i + 1].first - start) + "\n";
    }
    const QString list_path = QDir(folder).filePath(QStringLiteral("pieces.ffconcat"));
    return test_media::write_file(list_path, list) &&
           test_media::ffmpeg_ok({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-i"), list_path,
                                  QStringLiteral("-c"), QStringLiteral("copy"), out});
}

// `bytes` with every `from` that follows `after` replaced, once each.
bool patch(QByteArray& bytes, const QByteArray& from, const QByteArray& to, qsizetype after = 0)
{
    const qsizetype at = bytes.indexOf(from, after);
    if (at < 0)
        return false;
    bytes.replace(at, from.size(), to);
    return true;
}

struct Outcome {
    std::optional<JobError> error;
    bool result = false;
};

Outcome process(const QString& in, const QString& out)
{
    Outcome o;
    try {
        o.result = VideoProcessor().process_video(in, out);
    } catch (const JobError& e) {
        o.error = e;
    }
    return o;
}

}  // namespace

class TestDamagedSources : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    QMap<QString, QString> sources_;
    int serial_ = 0;

    QString file(const QString& name) const { return scratch_.filePath(name); }

    // A 6 s picture (a frame counter) under `sound`, both copied.
    bool with_picture(const QString& sound, const QString& out)
    {
        return test_media::ffmpeg_ok(
            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(SOUND_SECONDS),
                        QStringLiteral("-i"), sound, QStringLiteral("-map"), QStringLiteral("0:v"),
                        QStringLiteral("-map"), QStringLiteral("1:a")} +
            test_media::picture_codec() + QStringList{QStringLiteral("-c:a"), QStringLiteral("copy"), out});
    }

    // A source whose sound leaves out `gaps`, in `codec`, in the container of `name`.
    bool gapped(const QString& name, const QString& codec, int rate, const QList<QPair<double, double>>& gaps)
    {
        QTemporaryDir pieces;
        const QString whole = QDir(pieces.path()).filePath(QStringLiteral("whole.wav"));
        const QString sound = QDir(pieces.path()).filePath(QStringLiteral("gapped.mka"));
        sources_[name] = file(name);
        return test_media::ffmpeg_ok({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      bursts_graph(rate), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                      whole}) &&
               sound_with_gaps(pieces.path(), whole, codec, gaps, sound) && with_picture(sound, file(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        QVERIFY(!test_media::ffmpeg().isEmpty());
        const QString pcm = QStringLiteral("pcm_s16le");
        const QString aac = QStringLiteral("aac");
        const QString opus = QStringLiteral("libopus");
        // The bursts at 3.0 s and 5.0 s come after the holes.
        QVERIFY(gapped(QStringLiteral("gap-opus.mkv"), opus, 48000, {{1.5, 2.0}}));
        QVERIFY(gapped(QStringLiteral("two-gaps-aac.mp4"), aac, 44100, {{1.0, 1.4}, {3.5, 4.6}}));
        QVERIFY(gapped(QStringLiteral("gap-aac.flv"), aac, 44100, {{2.0, 2.46}}));
        QVERIFY(gapped(QStringLiteral("gap-pcm.mkv"), pcm, 44100, {{0.7, 2.9}}));

        // A clean clip the broken ones are made from.
        const QString clean = file(QStringLiteral("clean.mp4"));
        test_media::ClipOptions three;
        three.seconds = 3;
        QCOMPARE(test_media::make_clip(clean, three), QString());
        sources_[QStringLiteral("clean.mp4")] = clean;

        // The picture's sample table without its sizes: the demuxer keeps
        // the stream but hands out none of its packets.
        QByteArray mp4 = test_media::bytes_of(clean);
        QVERIFY(patch(mp4, "stsz", "free", mp4.lastIndexOf("moov")));
        sources_[QStringLiteral("no-sample-table.mp4")] = file(QStringLiteral("no-sample-table.mp4"));
        QVERIFY(test_media::write_file(file(QStringLiteral("no-sample-table.mp4")), mp4));

        // A Matroska header without the picture's size, and the picture
        // starting 6 s in, beyond what reading ahead looks at.
        const QString late = file(QStringLiteral("late-picture.mkv"));
        QVERIFY(test_media::ffmpeg_ok(QStringList{
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=9"), QStringLiteral("-itsoffset"), QStringLiteral("6"),
            QStringLiteral("-i"), clean, QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-map"),
            QStringLiteral("0:a"), QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"), aac, late}));
        QByteArray mkv = test_media::bytes_of(late);
        // PixelWidth 160 and PixelHeight 120, one byte each.
        QVERIFY(patch(mkv, QByteArray::fromHex("b081a0"), QByteArray::fromHex("b08100")));
        QVERIFY(patch(mkv, QByteArray::fromHex("ba8178"), QByteArray::fromHex("ba8100")));
        sources_[QStringLiteral("size-lost.mkv")] = file(QStringLiteral("size-lost.mkv"));
        QVERIFY(test_media::write_file(file(QStringLiteral("size-lost.mkv")), mkv));

        // Text files named like a video that point at a real one.
        const QByteArray target = QFile::encodeName(clean);
        sources_[QStringLiteral("playlist.mp4")] = file(QStringLiteral("playlist.mp4"));
        QVERIFY(
            test_media::write_file(file(QStringLiteral("playlist.mp4")),
                                   "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" + target + "\n#EXT-X-ENDLIST\n"));
        sources_[QStringLiteral("concat.mp4")] = file(QStringLiteral("concat.mp4"));
        // A name beside the script: the concat demuxer refuses absolute ones.
        QVERIFY(test_media::write_file(file(QStringLiteral("concat.mp4")), "ffconcat version 1.0\nfile clean.mp4\n"));

        // A WMV whose sound stream is of a type the demuxer does not know:
        // the library answers "Operation not permitted" (its bare -1).
        const QString wmv = file(QStringLiteral("clean.wmv"));
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), clean, QStringLiteral("-c:v"), QStringLiteral("wmv2"),
                                       QStringLiteral("-c:a"), QStringLiteral("wmav2"), wmv}));
        QByteArray asf = test_media::bytes_of(wmv);
        const QByteArray audio_media = QByteArray::fromHex("409e69f84d5bcf11a8fd00805f5c442b");
        QByteArray unknown_media = audio_media;
        unknown_media[8] = '\x0a';
        QVERIFY(patch(asf, audio_media, unknown_media));
        sources_[QStringLiteral("unknown-stream.wmv")] = file(QStringLiteral("unknown-stream.wmv"));
        QVERIFY(test_media::write_file(file(QStringLiteral("unknown-stream.wmv")), asf));
    }

    void cleanup()
    {
        QCOMPARE(QDir(scratch_.path()).entryList({QStringLiteral(".orvane-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Each damaged source and what becomes of it: a playable output whose
    // sound keeps its place, or a reason, and then no output at all.
    void damaged_source_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("failure");  // the reason's start; empty: the job succeeds
        QTest::newRow("MKV, Opus sound with a 0.5 s hole") << QStringLiteral("gap-opus.mkv") << QString();
        QTest::newRow("MP4, AAC sound with two holes") << QStringLiteral("two-gaps-aac.mp4") << QString();
        QTest::newRow("FLV, AAC sound with a 0.46 s hole") << QStringLiteral("gap-aac.flv") << QString();
        QTest::newRow("MKV, PCM sound with a 2.2 s hole") << QStringLiteral("gap-pcm.mkv") << QString();
        QTest::newRow("MKV, picture size lost from the header") << QStringLiteral("size-lost.mkv") << QString();
        QTest::newRow("MP4, picture sample table lost") << QStringLiteral("no-sample-table.mp4") << PICTURE_BROKEN;
        QTest::newRow("WMV, stream of unknown type") << QStringLiteral("unknown-stream.wmv") << NOT_A_VIDEO;
        QTest::newRow("HLS playlist named .mp4") << QStringLiteral("playlist.mp4") << NOT_A_VIDEO;
        QTest::newRow("concat script named .mp4") << QStringLiteral("concat.mp4") << NOT_A_VIDEO;
    }

    void damaged_source()
    {
        QFETCH(QString, source);
        QFETCH(QString, failure);
        const QString in = sources_.value(source);
        const QString out = file(QStringLiteral("out%1.mp4").arg(++serial_));
        const Outcome o = process(in, out);
        if (!failure.isEmpty()) {
            QVERIFY2(o.error, "the job succeeded");
            QVERIFY2(o.error->text().startsWith(failure), qPrintable(o.error->text()));
            QVERIFY2(!o.error->text().contains(NO_PERMISSION), qPrintable(o.error->text()));
            QVERIFY(!QFile::exists(out));
            return;
        }
        QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
        const auto streams = test_media::probe_streams(out);
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams[0].type, QStringLiteral("video"));
        QCOMPARE(streams[0].width, 160);
        QCOMPARE(streams[0].height, 120);
        // The copied picture decodes to as many frames as the source's.
        const auto frames = [](const QString& f) {
            return test_media::ffmpeg_out({QStringLiteral("-i"), f, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                           QStringLiteral("-f"), QStringLiteral("framecrc"), QStringLiteral("pipe:1")})
                .count("\n0,");
        };
        QVERIFY(frames(out) > 0);
        QCOMPARE(frames(out), frames(in));
        if (!source.startsWith(QStringLiteral("gap")) && !source.startsWith(QStringLiteral("two-gaps")))
            return;

        const QByteArray sound = sound_on_clock(out);
        const double seconds = static_cast<double>(sound.size()) / 4 / 44100;
        QVERIFY2(std::abs(seconds - SOUND_SECONDS) < 0.1, qPrintable(QString::number(seconds)));
        const QList<double> heard = onsets(sound);
        QCOMPARE(heard.size(), BURSTS.size());
        // The first burst comes before any hole; the codec may move all of
        // them alike (an AAC piece keeps its encoder's priming), but the
        // ones after a hole stand as far from it as in the source.
        QVERIFY2(std::abs(heard[0] - BURSTS[0]) <= SYNC_TOLERANCE, qPrintable(QString::number(heard[0])));
        for (qsizetype i = 1; i < BURSTS.size(); ++i)
            QVERIFY2(std::abs((heard[i] - heard[0]) - (BURSTS[i] - BURSTS[0])) <= SYNC_TOLERANCE,
                     qPrintable(QStringLiteral("burst at %1 s heard at %2 s, the first at %3 s")
                                    .arg(BURSTS[i])
                                    .arg(heard[i])
                                    .arg(heard[0])));
    }

    // Only a file that does not open speaks of permissions; a damaged one
    // never does, whatever the library answered while reading it.
    void permission_only_when_the_file_does_not_open()
    {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString locked = file(QStringLiteral("locked.mp4"));
        QVERIFY(QFile::copy(sources_.value(QStringLiteral("clean.mp4")), locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        const Outcome o = process(locked, file(QStringLiteral("out-locked.mp4")));
        QVERIFY(o.error);
        QVERIFY2(o.error->text().endsWith(NO_PERMISSION), qPrintable(o.error->text()));
#else
        QSKIP("permissions by mode bits");
#endif
    }
};

QTEST_GUILESS_MAIN(TestDamagedSources)
#include "tst_damaged_sources.moc"

// The one-pass job against the ffmpeg program: the sound handed to the
// transform, the sound written and the picture copied, on sources of several
// kinds made at test time.

#include "test_media.h"
#include "video_processor/av/source_reader.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

namespace {

// One frame of AAC at 44,100 Hz: how far the encoder's priming may move the
// start of a stream that does not start at zero.
constexpr double AAC_FRAME_SECONDS = 1024.0 / 44100.0;
constexpr int AAC_FRAME_BYTES = 1024 * 2 * 2;

// The extraction the engine stands in for, as raw samples.
QByteArray ffmpeg_extraction(const QString& source)
{
    return test_media::ffmpeg_out({QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-acodec"),
                                   QStringLiteral("pcm_s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"),
                                   QStringLiteral("s16le"), QStringLiteral("pipe:1")});
}

// The sound laid out on the file's own clock from zero: silence before it starts.
QByteArray sound_on_clock(const QString& file)
{
    return test_media::ffmpeg_out({QStringLiteral("-i"), file, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                   QStringLiteral("-af"), QStringLiteral("aresample=async=1:first_pts=0"),
                                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"),
                                   QStringLiteral("s16le"), QStringLiteral("pipe:1")});
}

// Every packet of the first picture stream: time, size, flags and a hash of its bytes.
QByteArray picture_packets(const QString& file)
{
    const auto r = test_media::run(
        test_media::ffprobe(),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
         QStringLiteral("-show_packets"), QStringLiteral("-show_data_hash"), QStringLiteral("md5"),
         QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,dts_time,duration_time,size,flags,data_hash"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    return r.exit_code == 0 ? r.out : QByteArray();
}

double sound_start(const QString& file)
{
    const auto r =
        test_media::run(test_media::ffprobe(),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                         QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=start_time"),
                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    bool ok = false;
    const double t = r.out.trimmed().toDouble(&ok);
    return ok ? t : -1;
}

QByteArray reader_samples(const QString& source)
{
    SourceReader reader(source);
    QByteArray all;
    SourceReader::Piece piece;
    while (reader.next(piece)) {
        if (!piece.picture)
            all.append(reinterpret_cast<const char*>(piece.sound.data()),
                       static_cast<qsizetype>(piece.sound.size_bytes()));
    }
    return all;
}

}  // namespace

class TestMediaFidelity : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    QMap<QString, QString> sources_;
    int serial_ = 0;

    QString file(const QString& name) const { return scratch_.filePath(name); }
    QString out_path() { return file(QStringLiteral("out%1.mp4").arg(++serial_)); }

    // A picture of `seconds` and a sound of `sound` (an -af/-i lavfi source).
    bool make(const QString& name, double seconds, const QString& sound, const QStringList& sound_args = {})
    {
        return test_media::ffmpeg_ok(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("testsrc=size=96x64:rate=25:duration=%1").arg(seconds),
                                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 sound} +
                                     sound_args + test_media::picture_codec() +
                                     QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), file(name)});
    }

    void sources_table()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("leading");  // frames of encoder priming that a late start keeps
        for (const char* name : {"stereo 48 kHz", "mono 8 kHz", "5.1 96 kHz", "mkv with subtitles",
                                 "sound shorter than the picture", "sound longer than the picture"})
            QTest::newRow(name) << QString::fromLatin1(name) << 0;
        QTest::newRow("sound starting late") << QStringLiteral("sound starting late") << AAC_FRAME_BYTES;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        QVERIFY(!test_media::ffmpeg().isEmpty());
        const auto sine = [](int rate, double seconds, int frequency = 440) {
            return QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds);
        };
        QVERIFY(make(QStringLiteral("s48.mp4"), 2, sine(48000, 2), {QStringLiteral("-ac"), QStringLiteral("2")}));
        sources_[QStringLiteral("stereo 48 kHz")] = file(QStringLiteral("s48.mp4"));
        QVERIFY(make(QStringLiteral("m8.mp4"), 2, sine(8000, 2, 300)));
        sources_[QStringLiteral("mono 8 kHz")] = file(QStringLiteral("m8.mp4"));
        QVERIFY(make(QStringLiteral("s51.mp4"), 2, sine(96000, 2, 500),
                     {QStringLiteral("-af"),
                      QStringLiteral("pan=5.1|FL=c0|FR=0.5*c0|FC=0.3*c0|LFE=0.1*c0|BL=0.2*c0|BR=0.7*c0")}));
        sources_[QStringLiteral("5.1 96 kHz")] = file(QStringLiteral("s51.mp4"));
        QVERIFY(make(QStringLiteral("short.mp4"), 3, sine(44100, 1.5)));
        sources_[QStringLiteral("sound shorter than the picture")] = file(QStringLiteral("short.mp4"));
        QVERIFY(make(QStringLiteral("long.mp4"), 1.5, sine(44100, 3)));
        sources_[QStringLiteral("sound longer than the picture")] = file(QStringLiteral("long.mp4"));

        // Matroska with subtitles and two sound streams: a mono one first, a
        // stereo one second, which is the one taken (more channels).
        {
            QFile srt(file(QStringLiteral("subs.srt")));
            QVERIFY(srt.open(QIODevice::WriteOnly));
            srt.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nWorld\n");
        }
        QVERIFY(test_media::ffmpeg_ok(
            QStringList{
                QStringLiteral("-f"),   QStringLiteral("lavfi"),
                QStringLiteral("-i"),   QStringLiteral("testsrc=size=96x64:rate=25:duration=2"),
                QStringLiteral("-f"),   QStringLiteral("lavfi"),
                QStringLiteral("-i"),   sine(22050, 2, 200),
                QStringLiteral("-f"),   QStringLiteral("lavfi"),
                QStringLiteral("-i"),   QStringLiteral("aevalsrc=sin(2*PI*330*t)|0.3*sin(2*PI*550*t):s=44100:d=2"),
                QStringLiteral("-i"),   file(QStringLiteral("subs.srt")),
                QStringLiteral("-map"), QStringLiteral("0"),
                QStringLiteral("-map"), QStringLiteral("1"),
                QStringLiteral("-map"), QStringLiteral("2"),
                QStringLiteral("-map"), QStringLiteral("3")} +
            test_media::picture_codec() +
            QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:s"), QStringLiteral("srt"),
                        file(QStringLiteral("subs.mkv"))}));
        sources_[QStringLiteral("mkv with subtitles")] = file(QStringLiteral("subs.mkv"));

        // A recorder's file whose sound starts a second after its picture.
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("aevalsrc=0.5*sin(2*PI*(200*t+300*t*t)):s=44100:d=2"),
                                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                       QStringLiteral("aac"), file(QStringLiteral("late.m4a"))}));
        QVERIFY(make(QStringLiteral("picture.mp4"), 3, sine(44100, 3)));
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), file(QStringLiteral("picture.mp4")),
                                       QStringLiteral("-itsoffset"), QStringLiteral("1"), QStringLiteral("-i"),
                                       file(QStringLiteral("late.m4a")), QStringLiteral("-map"), QStringLiteral("0:v"),
                                       QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c"),
                                       QStringLiteral("copy"), file(QStringLiteral("late.mp4"))}));
        sources_[QStringLiteral("sound starting late")] = file(QStringLiteral("late.mp4"));
        QVERIFY(sound_start(file(QStringLiteral("late.mp4"))) > 0.9);
    }

    // The samples handed to the transform are those of the ffmpeg program's
    // extraction, byte for byte.
    void samples_are_the_extraction_data() { sources_table(); }
    void samples_are_the_extraction()
    {
        QFETCH(QString, source);
        const QString path = sources_.value(source);
        const QByteArray expected = ffmpeg_extraction(path);
        QVERIFY(expected.size() > 44100);
        const QByteArray got = reader_samples(path);
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    // Processing and restoring give the sound the old chain gave (extraction,
    // WAV transform, merge), decoded; the picture's packets are the source's.
    void outputs_match_the_old_chain_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("leading");
        QTest::addColumn<bool>("process");
        const auto rows = [](bool process) {
            for (const char* name : {"stereo 48 kHz", "mono 8 kHz", "5.1 96 kHz", "mkv with subtitles",
                                     "sound shorter than the picture", "sound longer than the picture"})
                QTest::addRow("%s, %s", process ? "process" : "restore", name)
                    << QString::fromLatin1(name) << 0 << process;
            QTest::addRow("%s, sound starting late", process ? "process" : "restore")
                << QStringLiteral("sound starting late") << AAC_FRAME_BYTES << process;
        };
        rows(true);
        rows(false);
    }

    void outputs_match_the_old_chain()
    {
        QFETCH(QString, source);
        QFETCH(int, leading);
        QFETCH(bool, process);
        const VideoProcessor vp;
        QString in = sources_.value(source);
        if (!process) {  // what is restored is a processed video
            const QString processed = out_path();
            QVERIFY(vp.process_video(in, processed));
            in = processed;
        }
        const QString out = out_path();
        QVERIFY(process ? vp.process_video(in, out) : vp.restore_video(in, out));

        const QString extracted = file(QStringLiteral("old%1.wav").arg(serial_));
        const QString transformed = file(QStringLiteral("old%1-t.wav").arg(serial_));
        const QString old = file(QStringLiteral("old%1.mp4").arg(serial_));
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), in, QStringLiteral("-vn"), QStringLiteral("-acodec"),
                                       QStringLiteral("pcm_s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                                       QStringLiteral("-ac"), QStringLiteral("2"), extracted}));
        if (process)
            VideoProcessor::process_audio(extracted, transformed);
        else
            VideoProcessor::restore_audio(extracted, transformed);
        QVERIFY(
            test_media::ffmpeg_ok({QStringLiteral("-i"), in, QStringLiteral("-i"), transformed, QStringLiteral("-c:v"),
                                   QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                   QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-map"),
                                   QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("1:a:0"), old}));

        const QByteArray mine = test_media::decoded_sound(out);
        const QByteArray theirs = test_media::decoded_sound(old);
        QVERIFY(theirs.size() > 44100);
        // A stream that starts late keeps the encoder's priming frame in
        // front: the muxer trims it only from a stream that starts at zero.
        QCOMPARE(mine.size(), theirs.size() + leading);
        QVERIFY(mine.mid(leading) == theirs);

        const QByteArray packets = picture_packets(in);
        QVERIFY(packets.count('\n') >= 25);
        QCOMPARE(picture_packets(out), packets);
    }

    // The sound keeps its place against the picture: a processed video's
    // sound starts when the source's does, and a restored one's when the
    // processed one's does, within one AAC frame each (the encoder's priming
    // frame stays in front of a stream that does not start at zero).
    void late_sound_keeps_its_start()
    {
        const QString source = sources_.value(QStringLiteral("sound starting late"));
        const VideoProcessor vp;
        const QString processed = out_path();
        const QString restored = out_path();
        QVERIFY(vp.process_video(source, processed));
        QVERIFY(vp.restore_video(processed, restored));
        const double at_source = sound_start(source);
        const double at_processed = sound_start(processed);
        const double at_restored = sound_start(restored);
        QVERIFY2(std::abs(at_processed - at_source) <= AAC_FRAME_SECONDS + 1e-3,
                 qPrintable(QStringLiteral("%1 %2").arg(at_source).arg(at_processed)));
        QVERIFY2(std::abs(at_restored - at_processed) <= AAC_FRAME_SECONDS + 1e-3,
                 qPrintable(QStringLiteral("%1 %2").arg(at_processed).arg(at_restored)));

        // The voice (a sweep, so that no shift of it looks like another)
        // lines up on the common clock: the best match of 0.3 s of it is
        // less than one AAC frame away.
        const QByteArray a = sound_on_clock(source);
        const QByteArray b = sound_on_clock(restored);
        const auto sample = [](const QByteArray& s, qsizetype i) {
            std::int16_t v = 0;
            std::memcpy(&v, s.constData() + 2 * i, 2);
            return static_cast<double>(v);
        };
        const qsizetype from = 44100 * 12 / 10;
        const qsizetype count = 44100 * 3 / 10;
        const qsizetype reach = 3 * 1024;
        QVERIFY(a.size() >= 2 * (from + count + reach) && b.size() >= 2 * (from + count + reach));
        qsizetype best_lag = 0;
        double best = -1;
        for (qsizetype lag = -reach; lag <= reach; ++lag) {
            double sum = 0;
            for (qsizetype i = from; i < from + count; ++i)
                sum += sample(a, i) * sample(b, i + lag);
            if (sum > best) {
                best = sum;
                best_lag = lag;
            }
        }
        QVERIFY2(std::abs(best_lag) < 1024, qPrintable(QString::number(best_lag)));
    }
};

QTEST_GUILESS_MAIN(TestMediaFidelity)
#include "tst_media_fidelity.moc"

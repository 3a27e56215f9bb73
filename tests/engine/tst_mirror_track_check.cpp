// Telling mirror tracks from other sound, on sound made by the real ffmpeg:
// mirror tracks made here, passed through AAC as a platform would re-encode
// them, and ordinary sound that must be refused.

#include "test_media.h"
#include "video_processor/mirror/mirror_math.h"
#include "video_processor/mirror/mirror_track_check.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

using mirror_track_check::Detector;

namespace {

using Samples = std::vector<std::int16_t>;  // interleaved s16 stereo, 44.1 kHz

// What is done to the sound before it reaches the detector.
enum class Treatment { None, Processed, ProcessedTwice, Restored, ProcessedThenOverlaid, ProcessedThenSilent };

QStringList s16_args()
{
    return {QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
            QStringLiteral("2"),  QStringLiteral("-ar"),   QStringLiteral("44100")};
}

bool read_samples(const QString& path, Samples& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    out.resize(static_cast<std::size_t>(bytes.size()) / sizeof(std::int16_t));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(std::int16_t));
    return true;
}

bool write_samples(const QString& path, const Samples& samples)
{
    QFile f(path);
    const auto size = static_cast<qint64>(samples.size() * sizeof(std::int16_t));
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(samples.data()), size) == size;
}

std::int64_t frames_of(const Samples& s) { return static_cast<std::int64_t>(s.size() / 2); }

Samples forward(const Samples& in)
{
    Samples out(in.size());
    mirror_math::forward(in.data(), 2, 0, frames_of(in), Detector::RATE, out.data());
    return out;
}

// Loud tones laid over a mirror track, different on each channel, as when
// music is added to an already processed video.
Samples overlaid(Samples mirror)
{
    constexpr double TWO_PI = 2.0 * std::numbers::pi;
    for (std::int64_t i = 0; i < frames_of(mirror); ++i) {
        const double t = static_cast<double>(i) / Detector::RATE;
        const double added[2] = {0.4 * std::sin(TWO_PI * 300.0 * t), 0.4 * std::sin(TWO_PI * 450.0 * t)};
        for (int c = 0; c < 2; ++c) {
            auto& sample = mirror[static_cast<std::size_t>(2 * i + c)];
            sample = static_cast<std::int16_t>(std::clamp(sample + added[c] * 32767.0, -32768.0, 32767.0));
        }
    }
    return mirror;
}

Samples treated(const Samples& in, Treatment treatment)
{
    switch (treatment) {
    case Treatment::None: return in;
    case Treatment::Processed: return forward(in);
    case Treatment::ProcessedTwice: return forward(forward(in));
    case Treatment::Restored: {
        const Samples mirror = forward(in);
        Samples out(in.size());
        mirror_math::inverse(mirror.data(), 2, frames_of(mirror), out.data());
        return out;
    }
    case Treatment::ProcessedThenOverlaid: return overlaid(forward(in));
    case Treatment::ProcessedThenSilent: {
        // As long again in digital silence, as when the sound is padded to the picture's length.
        Samples out = forward(in);
        out.resize(2 * in.size(), 0);
        return out;
    }
    }
    return {};
}

QString described(const Detector& d)
{
    const Detector::Fit f = d.fit();
    return QStringLiteral("frames %1: offset %2, amplitude %3, residual %4")
        .arg(f.frames)
        .arg(f.offset, 0, 'f', 4)
        .arg(f.amplitude, 0, 'f', 4)
        .arg(f.residual, 0, 'f', 4);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Q_DECLARE_METATYPE(Treatment)

class TestMirrorTrackCheck : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Sound from a lavfi graph as s16 stereo 44.1 kHz, treated, then (unless
    // `encode` is empty) written to an M4A file with those ffmpeg arguments
    // and decoded back, as a restore would read a re-encoded video.
    QString make(const QString& graph, double seconds, Treatment treatment, const QStringList& encode, Samples& out)
    {
        const QString source = dir_.filePath(QStringLiteral("source.raw"));
        // ffmpeg's own error, if any, is in the log
        Samples samples;
        if (!test_media::ffmpeg_ok(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               graph, QStringLiteral("-t"), QString::number(seconds)} +
                                   s16_args() + QStringList{source}) ||
            !read_samples(source, samples))
            return QStringLiteral("making the source");
        out = treated(samples, treatment);
        if (encode.isEmpty())
            return {};

        const QString mirror = dir_.filePath(QStringLiteral("treated.raw"));
        const QString encoded = dir_.filePath(QStringLiteral("encoded.m4a"));
        const QString decoded = dir_.filePath(QStringLiteral("decoded.raw"));
        if (!write_samples(mirror, out))
            return QStringLiteral("writing the treated sound");
        if (!test_media::ffmpeg_ok(s16_args() + QStringList{QStringLiteral("-i"), mirror} + encode +
                                   QStringList{encoded}) ||
            !test_media::ffmpeg_ok(QStringList{QStringLiteral("-i"), encoded} + s16_args() + QStringList{decoded}) ||
            !read_samples(decoded, out))
            return QStringLiteral("re-encoding");
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY2(!test_media::ffmpeg().isEmpty(), "ffmpeg is not on the search path");
    }

    void judges_sound_data()
    {
        QTest::addColumn<QString>("graph");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<Treatment>("treatment");
        QTest::addColumn<QStringList>("encode");
        QTest::addColumn<bool>("mirror");

        const QString speech = QStringLiteral("aevalsrc=0.6*sin(2*PI*(180+60*sin(2*PI*3*t))*t)*abs(sin(2*PI*2.5*t))"
                                              "+0.2*sin(2*PI*(900+400*sin(2*PI*t))*t):s=44100");
        const QString music = QStringLiteral("aevalsrc=0.3*sin(2*PI*220*t)+0.3*sin(2*PI*277*t)"
                                             "+0.3*sin(2*PI*330*t)*sin(2*PI*0.5*t):s=44100");
        const QString chirp = QStringLiteral("aevalsrc=0.9*sin(2*PI*(50*t+400*t*t)):s=44100");
        const QString white = QStringLiteral("anoisesrc=color=white:amplitude=1:seed=7:sample_rate=44100");
        const QString brown = QStringLiteral("anoisesrc=color=brown:amplitude=1:seed=5:sample_rate=44100");
        const QString silence = QStringLiteral("anullsrc=r=44100:cl=stereo");
        const QString tone = QStringLiteral("aevalsrc=0.99*sin(2*PI*1000*t):s=44100");
        // Sources with one expression per channel are taken as they are; the
        // others are mono, spread to both channels.
        // Both channels at 0.09: left + right holds the mirror track's offset alone.
        const QString offset = QStringLiteral("aevalsrc=0.09|0.09:s=44100");
        // Both channels carry half the carrier: its amplitude without the offset.
        const QString carrier = QStringLiteral("aevalsrc=0.41*sin(2*PI*t/3)|0.41*sin(2*PI*t/3):s=44100");
        const QString unrelated = QStringLiteral("aevalsrc=0.5*sin(2*PI*300*t)|0.8*random(0)-0.4:s=44100");

        auto aac = [](const char* bitrate) {
            return QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                               QString::fromLatin1(bitrate)};
        };
        const QStringList aac48k = QStringList{QStringLiteral("-ar"), QStringLiteral("48000")} + aac("128k");
        const QStringList mono = QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + aac("128k");
        const QStringList as_is;

        QTest::newRow("processed speech") << speech << 4.0 << Treatment::Processed << as_is << true;
        QTest::newRow("processed speech, AAC 192k") << speech << 4.0 << Treatment::Processed << aac("192k") << true;
        QTest::newRow("processed speech, AAC 128k") << speech << 4.0 << Treatment::Processed << aac("128k") << true;
        QTest::newRow("processed speech, AAC 96k") << speech << 4.0 << Treatment::Processed << aac("96k") << true;
        QTest::newRow("processed speech, AAC 48 kHz") << speech << 4.0 << Treatment::Processed << aac48k << true;
        QTest::newRow("processed music, AAC 96k") << music << 4.0 << Treatment::Processed << aac("96k") << true;
        QTest::newRow("processed chirp, AAC 48 kHz") << chirp << 4.0 << Treatment::Processed << aac48k << true;
        // The hardest voice for the encoder to keep in opposite phase, clipped on decoding.
        QTest::newRow("processed full-scale noise, AAC 48 kHz")
            << white << 4.0 << Treatment::Processed << aac48k << true;
        QTest::newRow("processed silence, AAC 192k") << silence << 4.0 << Treatment::Processed << aac("192k") << true;
        QTest::newRow("processed twice, AAC 128k") << speech << 4.0 << Treatment::ProcessedTwice << aac("128k") << true;
        QTest::newRow("processed 1 s clip, AAC 96k") << speech << 1.0 << Treatment::Processed << aac("96k") << true;
        QTest::newRow("processed 1 s clip, AAC 48 kHz") << music << 1.0 << Treatment::Processed << aac48k << true;
        QTest::newRow("processed 1.5 s, then silence, AAC 128k")
            << speech << 1.5 << Treatment::ProcessedThenSilent << aac("128k") << true;
        // No container to say that the encoder's priming samples are to be dropped.
        QTest::newRow("processed 1 s clip, raw AAC stream")
            << music << 1.0 << Treatment::Processed
            << QStringList{QStringLiteral("-f"), QStringLiteral("adts")} + aac("96k") << true;
        QTest::newRow("processed 0.5 s clip: too short") << speech << 0.5 << Treatment::Processed << as_is << false;

        QTest::newRow("speech") << speech << 4.0 << Treatment::None << aac("128k") << false;
        QTest::newRow("music") << music << 4.0 << Treatment::None << aac("192k") << false;
        QTest::newRow("chirp") << chirp << 4.0 << Treatment::None << as_is << false;
        QTest::newRow("white noise") << white << 4.0 << Treatment::None << aac("96k") << false;
        QTest::newRow("brown noise") << brown << 4.0 << Treatment::None << aac("128k") << false;
        QTest::newRow("brown noise, 1 s") << brown << 1.0 << Treatment::None << as_is << false;
        QTest::newRow("loud 1 kHz tone") << tone << 4.0 << Treatment::None << aac("192k") << false;
        QTest::newRow("silence") << silence << 4.0 << Treatment::None << as_is << false;
        QTest::newRow("offset alone") << offset << 4.0 << Treatment::None << aac("192k") << false;
        QTest::newRow("carrier without offset") << carrier << 4.0 << Treatment::None << aac("192k") << false;
        QTest::newRow("unrelated channels") << unrelated << 4.0 << Treatment::None << aac("128k") << false;
        QTest::newRow("restored") << speech << 4.0 << Treatment::Restored << aac("128k") << false;
        // The offset and the carrier are intact, but so much else is in left +
        // right that a restore would not give the voice back.
        QTest::newRow("mirror track with music laid over it")
            << speech << 4.0 << Treatment::ProcessedThenOverlaid << aac("128k") << false;
        QTest::newRow("mono to stereo") << music << 4.0 << Treatment::None << mono << false;
    }

    void judges_sound()
    {
        QFETCH(QString, graph);
        QFETCH(double, seconds);
        QFETCH(Treatment, treatment);
        QFETCH(QStringList, encode);
        QFETCH(bool, mirror);

        Samples samples;
        const QString failure = make(graph, seconds, treatment, encode, samples);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(frames_of(samples) >= static_cast<std::int64_t>(seconds * Detector::RATE));

        Detector d;
        d.feed(samples.data(), frames_of(samples));
        QVERIFY2(d.is_mirror_track() == mirror, qPrintable(described(d)));
    }

    // The engine feeds whatever blocks the decoder hands out; the decision and
    // every number behind it must come out the same however they are cut.
    void blocks_do_not_matter_data()
    {
        QTest::addColumn<Treatment>("treatment");
        QTest::newRow("mirror track") << Treatment::Processed;
        QTest::newRow("ordinary sound") << Treatment::None;
    }

    void blocks_do_not_matter()
    {
        QFETCH(Treatment, treatment);
        Samples samples;
        const QString failure = make(
            QStringLiteral("anoisesrc=color=pink:amplitude=0.5:seed=3:sample_rate=44100"), 3.5, treatment,
            {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k")}, samples);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const std::int64_t total = frames_of(samples);
        QVERIFY(total > Detector::WINDOW_FRAMES);

        Detector whole;
        whole.feed(samples.data(), total);
        QCOMPARE(whole.is_mirror_track(), treatment == Treatment::Processed);

        for (const std::int64_t block : {std::int64_t{1}, std::int64_t{7}, std::int64_t{1023}, std::int64_t{4097}}) {
            Detector cut;
            std::int64_t enough_at = -1;  // frames fed when enough() first held
            for (std::int64_t at = 0; at < total; at += block) {
                if (enough_at < 0 && cut.enough())
                    enough_at = at;
                cut.feed(samples.data() + 2 * at, std::min(block, total - at));
            }
            // Exactly one window, to the frame where the blocks allow.
            QCOMPARE(enough_at, (Detector::WINDOW_FRAMES + block - 1) / block * block);
            const Detector::Fit a = whole.fit();
            const Detector::Fit b = cut.fit();
            QCOMPARE(b.frames, a.frames);
            QVERIFY2(same_bits(a.offset, b.offset) && same_bits(a.amplitude, b.amplitude) &&
                         same_bits(a.residual, b.residual),
                     qPrintable(QStringLiteral("blocks of %1: %2").arg(block).arg(described(cut))));
            QCOMPARE(cut.is_mirror_track(), whole.is_mirror_track());
        }
    }
};

QTEST_GUILESS_MAIN(TestMirrorTrackCheck)
#include "tst_mirror_track_check.moc"

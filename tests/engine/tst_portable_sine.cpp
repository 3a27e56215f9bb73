/*
 * Checks that portable_sin gives the same bits as its slower reference path and, for a table of
 * known values, the correctly rounded sine. Generators build large sets of arguments, from carrier
 * frames to values beside multiples of pi/2, and one helper compares the batch and scalar entry
 * points with the reference bit by bit. A second path writes a synthetic track to a WAV file, runs
 * the file transform over it and compares each sample with the track mirrored in one call using
 * the reference sine. Random inputs come from fixed seeds, so a failure can be repeated.
 */
#include "video_processor/mirror/mirror_math.h"
#include "video_processor/mirror/portable_sine.h"
#include "video_processor/video_processor.h"
#include "video_processor/wav/mirror_transform.h"
#include "video_processor/wav/wav_io.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Comparing bits is stricter than comparing doubles: == takes 0.0 and -0.0 as equal, and QCOMPARE
// on doubles allows a small relative error. memcpy is the well-defined way to read the
// representation.
std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The carrier's argument for every frame in [first, first + count), as the
// transform forms it.
std::vector<double> carrier_arguments(std::int64_t first, std::int64_t count, int rate)
{
    // The grouping matters, as each operation rounds: omega is formed first, the frame is divided
    // by the rate, and the two are multiplied last. Another order can land on a neighbouring
    // double, and the test would then cover arguments the transform never meets. In the table
    // below, frame 33075 at 44100 Hz is 0.75 s and gives pi/2, so one period lasts 3 s.
    const double omega = (2.0 * std::numbers::pi) * VideoProcessor::AUDIO_CARRIER_FREQ;
    const double frame_rate = rate;
    std::vector<double> x(static_cast<std::size_t>(count));
    for (std::int64_t j = 0; j < count; ++j)
        x[static_cast<std::size_t>(j)] = omega * (static_cast<double>(first + j) / frame_rate);
    return x;
}

// Arguments the fast path finds hardest: doubles on and beside multiples of
// pi/2 (sine near 0 or 1) and of its table step pi/256, up to 2^21 (past the
// fast path's range, where the reference answers alone).
std::vector<double> next_to_multiples(double step, std::uint64_t max_multiple, unsigned seed)
{
    // The generator's raw output is fixed by the C++ standard, so taking it modulo max_multiple
    // picks the same multiples everywhere.
    std::mt19937_64 gen(seed);
    std::vector<double> x;
    for (int i = 0; i < 200000; ++i) {
        double v = static_cast<double>(gen() % max_multiple) * step;
        // Three steps back and then seven values forward cover offsets -3 to +3 around each
        // multiple, 1.4 million arguments in all. Multiple 0 cannot step below 0.0, so it gives
        // 0.0 and the six smallest positive doubles instead.
        for (int n = 0; n < 3; ++n)
            v = std::nextafter(v, 0.0);
        for (int n = 0; n < 7; ++n, v = std::nextafter(v, 1e300))
            x.push_back(v);
    }
    return x;
}

// Draws the exponent evenly, so each power of two between the limits gets about the same share and
// tiny arguments are met as often as huge ones. One random bit picks the sign.
std::vector<double> log_uniform(double lo_exponent, double hi_exponent, std::size_t count, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> exponent(lo_exponent, hi_exponent);
    std::vector<double> x(count);
    for (auto& v : x)
        v = (gen() & 1 ? 1.0 : -1.0) * std::exp2(exponent(gen));
    return x;
}

// Draws the value itself evenly, so half of the arguments lie in the upper half of the range and
// very small ones hardly occur; log_uniform covers those.
std::vector<double> uniform(double hi, std::size_t count, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> dist(0.0, hi);
    std::vector<double> x(count);
    for (auto& v : x)
        v = dist(gen);
    return x;
}

// Every argument through the batch entry point, and every `scalar_every`th
// through the scalar one, against the reference path; the first few
// differences in words.
void expect_reference_bits(const std::vector<double>& x, std::size_t scalar_every = 1)
{
    // The whole set goes through one batch call, so a fault that depends on the position in the
    // batch shows up at that index.
    std::vector<double> batch(x.size());
    portable_sin(x.data(), batch.data(), x.size());
    QStringList differences;
    // Stops at five differences to keep the message readable; a systematic fault would otherwise
    // produce millions of lines.
    for (std::size_t i = 0; i < x.size() && differences.size() < 5; ++i) {
        const std::uint64_t expected = bits_of(portable_sin_reference(x[i]));
        // Index 0 is checked whatever the step, which must not be 0. The step exists for the long
        // carrier runs: with 64, the 26,460,000 frames of ten minutes at 44.1 kHz need about
        // 413,000 scalar calls.
        const bool scalar_differs = i % scalar_every == 0 && bits_of(portable_sin(x[i])) != expected;
        if (bits_of(batch[i]) != expected || scalar_differs)
            differences << QStringLiteral("sin(%1): batch %2, scalar %3, reference %4")
                               .arg(x[i], 0, 'g', 17)
                               .arg(batch[i], 0, 'g', 17)
                               .arg(portable_sin(x[i]), 0, 'g', 17)
                               .arg(portable_sin_reference(x[i]), 0, 'g', 17);
    }
    // A failing QVERIFY2 returns from this helper only, not from the test that called it. Callers
    // should therefore make this their last step or check for failure themselves.
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
}

// A track of `frames` frames: a voice-like tone with noise, loud enough to
// clip now and then, and stretches of silence.
std::vector<std::int32_t> test_samples(std::int64_t frames, int channels, int sample_bytes)
{
    // The result always sits in 32-bit integers but is scaled to the range of the requested width,
    // so narrowing it to 16 bits later loses nothing.
    const double full_scale = sample_bytes == 2 ? 32767.0 : 2147483647.0;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t j = 0; j < frames; ++j) {
        // Every fifth stretch of 20000 frames is silent: frames 80000 to 99999 give 4 % 5 == 4,
        // and 180000 to 199999 give 9 % 5 == 4.
        const bool silent = (j / 20000) % 5 == 4;
        for (int c = 0; c < channels; ++c) {
            // Each channel gets its own multiple of the base tone, so mixed-up channels change the
            // result. Tone and noise peak at 0.8 + 0.3 = 1.1, which is why the clamp is needed:
            // without it the conversion to an integer could overflow.
            const double v = silent ? 0.0 : 0.8 * std::sin(0.01 * static_cast<double>(j) * (c + 1)) + noise(gen);
            samples[static_cast<std::size_t>(j * channels + c)] =
                static_cast<std::int32_t>(std::clamp(v, -1.0, 1.0) * full_scale);
        }
    }
    return samples;
}

// T must match the sample_bytes the samples were made with; 32-bit samples would not fit in 16
// bits.
template <typename T>
std::vector<T> narrowed(const std::vector<std::int32_t>& samples)
{
    return std::vector<T>(samples.begin(), samples.end());
}

// The writer counts frames, not samples, hence the division by the channel count. The samples must
// be interleaved and the file closed before anyone reads it.
template <typename T>
void write_wav(const QString& path, const std::vector<T>& samples, int channels, int rate)
{
    wav_io::Writer out(path, channels, rate, sizeof(T));
    out.write(samples.data(), static_cast<std::int64_t>(samples.size()) / channels);
    out.close();
}

// T has to be as wide as the samples in the file. The buffer is cut to the frames actually read,
// so a short read appears as a wrong size in the caller rather than as trailing zeros.
template <typename T>
std::vector<T> read_wav(const QString& path)
{
    wav_io::Reader in(path);
    std::vector<T> samples(static_cast<std::size_t>(in.frames() * in.channels()));
    const std::int64_t got = in.read(samples.data(), in.frames());
    samples.resize(static_cast<std::size_t>(got * in.channels()));
    return samples;
}

// The transform of the file against the whole track mirrored in one call with
// the reference sine.
template <typename T>
void expect_transform_matches_reference(const QString& dir, const std::vector<std::int32_t>& samples, int channels,
                                        int rate)
{
    const std::vector<T> in = narrowed<T>(samples);
    const QString in_path = dir + QStringLiteral("/in.wav");
    const QString out_path = dir + QStringLiteral("/out.wav");
    write_wav(in_path, in, channels, rate);
    // Blocks and slices that are no multiple of the carrier's chunks of frames.
    mirror_transform::transform_file(in_path, out_path, mirror_transform::Direction::Forward, nullptr,
                                     {.block_frames = 40007, .threads = 2});

    const auto frames = static_cast<std::int64_t>(in.size()) / channels;
    // The mirrored track has two channels whatever the input has, so a 6-channel input of 10
    // frames gives 20 expected samples.
    std::vector<T> expected(static_cast<std::size_t>(frames * 2));
    mirror_math::forward(in.data(), channels, 0, frames, rate, expected.data(), mirror_math::CarrierSine::Reference);
    const std::vector<T> actual = read_wav<T>(out_path);
    // The sizes are compared first, and a mismatch returns here, so the loop below cannot index
    // past the end of the shorter vector.
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (actual[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("sample %1 of frame %2: %3, reference %4")
                                 .arg(i % 2)
                                 .arg(i / 2)
                                 .arg(actual[i])
                                 .arg(expected[i])));
    }
}

}  // namespace

// The expected values are the correctly rounded sines, worked out apart from
// this code with 100-digit decimal arithmetic. Several are ones where glibc's
// sin is one unit in the last place off, and Windows' further.
class TestPortableSine : public QObject {
    Q_OBJECT

private slots:
    // Hexadecimal literals state the doubles exactly, with no decimal rounding in between.
    void correctly_rounded_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        // The next term of the series, x^3/6, is about 2^-92.6, far below half a unit in the last
        // place of x, so the rounded sine is x itself.
        QTest::newRow("tiny: sin x rounds to x") << 0x1p-30 << 0x1p-30;
        QTest::newRow("below pi/4") << 0x1.921fb54442d18p-1 << 0x1.6a09e667f3bccp-1;
        QTest::newRow("just above pi/4") << 0x1.9p-1 << 0x1.6888a4e134b2fp-1;
        QTest::newRow("carrier frame 2786 at 44100 Hz") << 0x1.0ef9e5cde2265p-3 << 0x1.0e2fab5c73de1p-3;
        QTest::newRow("carrier frame 2889") << 0x1.18fe8ac917138p-3 << 0x1.181d0f4cfd0bdp-3;
        QTest::newRow("carrier frame 3082") << 0x1.2bc42357b862ap-3 << 0x1.2ab26a3c4c71fp-3;
        QTest::newRow("crest, frame 33075") << 0x1.921fb54442d18p+0 << 1.0;
        QTest::newRow("trough, frame 99225") << 0x1.2d97c7f3321d2p+2 << -1.0;
        // Near pi the sine equals the distance to pi, so the expected value is the rounding error
        // of the double, about 1.2e-16. A reduction that uses pi only to double precision would
        // give 0. In the next row the argument and its error are doubled, and the sign turns.
        QTest::newRow("double nearest pi") << 0x1.921fb54442d18p+1 << 0x1.1a62633145c07p-53;
        QTest::newRow("carrier one period in") << 0x1.921fb54442d18p+2 << -0x1.1a62633145c07p-52;
        QTest::newRow("carrier after 10 min") << 0x1.3a28c4d6221b2p+10 << -0x1.8e64311c61aefp-15;
        QTest::newRow("carrier after 10 h, next to a zero") << 0x1.268639437ef07p+16 << -0x1.1ed30fa696967p-38;
        QTest::newRow("355, next to 113 pi") << 355.0 << -0x1.f9bd0307d1de3p-16;
        QTest::newRow("large, third quadrant") << 0x1.a85815cdc318p+15 << -0x1.bb67ae857e055p-1;
        QTest::newRow("large, 2^17") << 0x1.5133a2bfb6352p+17 << -0x1.bb67ae85604cfp-1;
        // This is 2^19 times the double nearest pi, so its error grows by the same factor, from
        // 2^-53 to 2^-34 in scale.
        QTest::newRow("2^20 pi/2") << 0x1.921fb54442d18p+20 << -0x1.1a62633145c07p-34;
        QTest::newRow("1e9") << 0x1.dcd65p+29 << 0x1.1778cae83c69bp-1;
        // The argument is 2^31 - 1, or 2147483647.
        QTest::newRow("just below the reduction limit") << 0x1.fffffffcp+30 << -0x1.7328434159860p-1;
    }

    void correctly_rounded()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        // Sine is odd, and the negated argument must keep that to the last bit: for the zero row
        // the expected result is -0.0, which only the comparison of bits tells from 0.0.
        QCOMPARE(bits_of(portable_sin(x)), bits_of(expected));
        QCOMPARE(bits_of(portable_sin(-x)), bits_of(-expected));
        QCOMPARE(bits_of(portable_sin_reference(x)), bits_of(expected));
    }

    // Tested with isnan rather than by bits, because a NaN has many representations and no
    // particular one is required.
    void not_a_number_for_non_finite_arguments()
    {
        QVERIFY(std::isnan(portable_sin(std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(portable_sin(-std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(portable_sin(std::numeric_limits<double>::quiet_NaN())));
    }

    // The fast path must give the reference's bits for every argument the
    // carrier meets, not only where both are correctly rounded.
    void same_bits_as_reference_for_every_carrier_frame_data()
    {
        // The columns are 64-bit because frame numbers outgrow int: 100 hours at 8 kHz is frame
        // 2,880,000,000. The late rows take one minute each, where the arguments are large and
        // neighbouring doubles lie further apart.
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("first_frame");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("44.1 kHz, first 10 minutes") << 44100 << qint64{0} << qint64{44100} * 600;
        QTest::newRow("48 kHz, first 10 minutes") << 48000 << qint64{0} << qint64{48000} * 600;
        QTest::newRow("44.1 kHz, a minute after 10 hours") << 44100 << qint64{44100} * 36000 << qint64{44100} * 60;
        QTest::newRow("8 kHz, a minute after 100 hours") << 8000 << qint64{8000} * 360000 << qint64{8000} * 60;
    }

    void same_bits_as_reference_for_every_carrier_frame()
    {
        QFETCH(int, rate);
        QFETCH(qint64, first_frame);
        QFETCH(qint64, frames);
        expect_reference_bits(carrier_arguments(first_frame, frames, rate), 64);
    }

    void same_bits_as_reference_for_awkward_arguments_data()
    {
        QTest::addColumn<std::vector<double>>("x");
        QTest::newRow("uniform below 2^20") << uniform(0x1p20, 2000000, 1);
        QTest::newRow("uniform below 2pi") << uniform(2 * std::numbers::pi, 2000000, 2);
        QTest::newRow("both signs, 2^-30 to 2^31") << log_uniform(-30, 31, 2000000, 3);
        // Both sets of multiples end at the same place: 2^21 steps of pi/2 and 2^28 steps of
        // pi/256 are each 2^20 pi, about 3.3 million.
        QTest::newRow("beside multiples of pi/2") << next_to_multiples(std::numbers::pi / 2, 1u << 21, 4);
        QTest::newRow("beside multiples of pi/256") << next_to_multiples(std::numbers::pi / 256, 1u << 28, 5);
    }

    void same_bits_as_reference_for_awkward_arguments()
    {
        QFETCH(std::vector<double>, x);
        expect_reference_bits(x);
    }

    // transform_file's output against the track mirrored with the reference
    // sine: the carrier's chunking and the block and slice boundaries must not
    // move a single sample.
    void transform_output_matches_reference_sine_data()
    {
        // None of the lengths is a multiple of the 40007-frame block. The first row has 2,646,000
        // frames, which is 66 full blocks and a shorter last one.
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sample_bytes");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("seconds");
        QTest::newRow("stereo, 16-bit, 44.1 kHz") << 2 << 2 << 44100 << 60;
        QTest::newRow("mono, 32-bit, 48 kHz") << 1 << 4 << 48000 << 20;
        QTest::newRow("5.1, 16-bit, 96 kHz") << 6 << 2 << 96000 << 10;
    }

    void transform_output_matches_reference_sine()
    {
        QFETCH(int, channels);
        QFETCH(int, sample_bytes);
        QFETCH(int, rate);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto samples = test_samples(std::int64_t{rate} * seconds, channels, sample_bytes);
        // The sample type has to agree with the scale chosen in test_samples, which also treats
        // every width other than 2 as 32-bit.
        if (sample_bytes == 2)
            expect_transform_matches_reference<std::int16_t>(dir.path(), samples, channels, rate);
        else
            expect_transform_matches_reference<std::int32_t>(dir.path(), samples, channels, rate);
    }
};

// No application object is created, so the tests here must not come to need an event loop.
QTEST_APPLESS_MAIN(TestPortableSine)
#include "tst_portable_sine.moc"

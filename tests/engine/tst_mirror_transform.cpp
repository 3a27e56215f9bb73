// The mirror transform and its inverse, on WAV files written at test time.

#include "test_media.h"
#include "video_processor/job_error.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/video_processor.h"
#include "video_processor/wav/mirror_transform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <thread>

using test_media::Wav;
using Direction = mirror_transform::Direction;

namespace {

// The samples are interleaved, so frame f of channel c sits at f * channels + c. The sample format
// is not set here: write_wav gets it as a separate argument, so one Wav can be written at several
// widths.
Wav wav_of(int channels, std::vector<std::int32_t> samples, int rate = 44100)
{
    Wav w;
    w.channels = channels;
    w.rate = rate;
    w.samples = std::move(samples);
    return w;
}

// Silent stereo track with `value` in both channels at `frame` only.
Wav stereo_with(std::int32_t value, std::int64_t frame)
{
    // The track ends right after the marked frame, so it holds frame + 1 frames. Choosing the
    // frame chooses the carrier phase the value meets: at 44,100 Hz, frame 33075 is 0.75 s in, a
    // quarter of the 3 s period.
    std::vector<std::int32_t> samples(static_cast<std::size_t>((frame + 1) * 2), 0);
    samples[static_cast<std::size_t>(frame * 2)] = value;
    samples[static_cast<std::size_t>(frame * 2 + 1)] = value;
    return wav_of(2, std::move(samples));
}

// Both bounds are included. A fixed seed repeats the same samples on one standard library, but
// uniform_int_distribution may give others elsewhere, so expected values must be computed from the
// samples and not written down as constants.
std::vector<std::int32_t> noise(std::size_t count, std::int32_t lo, std::int32_t hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::int32_t> dist(lo, hi);
    std::vector<std::int32_t> out(count);
    for (auto& s : out)
        s = dist(gen);
    return out;
}

// A file that cannot be opened gives an empty array, the same as an empty file. A test that
// compares two results must therefore check first that one of them has content.
QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Makes Direction a metatype, so that data columns and QFETCH can carry it inside a QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Direction)

class TestMirrorTransform : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Shared by every test function and data row, since they all run on one object. It only counts
    // up, so a file left by an earlier row cannot pass for the output of a later one.
    int serial_ = 0;

    // Only builds a path and creates nothing. The tests for refused and cancelled jobs depend on
    // that, as they check that the output does not exist afterwards.
    QString fresh(const QString& ending = QStringLiteral(".wav"))
    {
        return dir_.filePath(QStringLiteral("f%1%2").arg(++serial_).arg(ending));
    }

    // Writes `wav`, runs one direction, and reads the result back.
    std::optional<Wav> transform(const Wav& wav, int format, Direction direction)
    {
        const QString in = fresh();
        const QString out = fresh();
        // An empty result means that the input could not be written or the output could not be
        // read, so callers verify it before use. A JobError is not caught here and leaves the
        // helper.
        if (!test_media::write_wav(in, wav, format))
            return std::nullopt;
        if (direction == Direction::Forward)
            VideoProcessor::process_audio(in, out);
        else
            VideoProcessor::restore_audio(in, out);
        return test_media::read_wav(out);
    }

private slots:
    // QTest runs this first and skips all the tests if it fails, so the others can use the folder
    // without checking it again.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The class's constants are the ones the transform runs on: a track
    // computed from them as the mirror track is defined comes out alike, up
    // to a step where the platform's sine and ours part in the last bit.
    void constants_drive_the_transform()
    {
        using VP = VideoProcessor;
        constexpr int RATE = 44100;
        constexpr double FULL = 32767.0;
        // Full-range noise puts loud samples of both signs through the formula. The 40,000 frames
        // last about 0.9 s, so the carrier is compared over a little less than the first third of
        // its period.
        const Wav in = wav_of(2, noise(2 * 40000, -32768, 32767, 11), RATE);
        const auto out = transform(in, test_media::pcm16(), Direction::Forward);
        QVERIFY(out);
        QCOMPARE(out->frames(), in.frames());
        const double scale = 1.0 - VP::AUDIO_LEFT_LIFT;
        const double omega = (2.0 * std::numbers::pi) * VP::AUDIO_CARRIER_FREQ;
        // Clamps before the cast, because converting a double outside the integer's range is
        // undefined. The cast then cuts toward zero: 6717.4 becomes 6717 and -819.4 becomes -819.
        const auto sample = [&](double value) {
            return static_cast<std::int32_t>(std::clamp(value * FULL, -32768.0, FULL));
        };
        for (std::int64_t i = 0; i < in.frames(); i += 97) {
            // Dividing by 2.0 keeps the half step when the two channels add up to an odd number.
            const double voice = ((in.at(i, 0) + in.at(i, 1)) / 2.0) / FULL;
            const double carrier = VP::AUDIO_CARRIER_AMP * std::sin(omega * (static_cast<double>(i) / RATE));
            const double gained = voice * VP::AUDIO_OUT_GAIN;
            // The voice goes into the left channel inverted and into the right as it is, while the
            // carrier has the same sign in both. Right minus left therefore cancels the carrier
            // and leaves twice the voice, less the lift.
            const std::int32_t left = sample(((-gained) + carrier) * scale + VP::AUDIO_LEFT_LIFT);
            const std::int32_t right = sample((gained + carrier) * scale);
            QVERIFY2(std::abs(out->at(i, 0) - left) <= 1 && std::abs(out->at(i, 1) - right) <= 1,
                     qPrintable(QStringLiteral("frame %1: %2, %3 against %4, %5")
                                    .arg(i)
                                    .arg(out->at(i, 0))
                                    .arg(out->at(i, 1))
                                    .arg(left)
                                    .arg(right)));
        }
    }

    // 16-bit stereo, both channels equal, 44,100 Hz: output frame and the
    // inverse applied to it at once.
    void worked_values_data()
    {
        // The rows fit a lift of 0.18, a scale of 0.82 and a gain and carrier amplitude of 0.5.
        // For 16384 at frame 0 the carrier is 0, and the scaled voice is 16384 * 0.5 * 0.82 =
        // 6717.4, which gives 6717 on the right. On the left, -6717.4 + 5898.06 = -819.4 gives
        // -819. Going back, (6717 + 819 + 5898.06) / 0.82 = 16382.99, which is cut to 16382.
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("restored");
        QTest::newRow("16384 at start") << 16384 << 0 << -819 << 6717 << 16382;
        // Frame 33075 is 0.75 s and frame 99225 is 2.25 s, where the 3 s carrier reaches its
        // highest and lowest value. It adds or takes away 13434 in both channels, so the restored
        // value stays 16382.
        QTest::newRow("16384 at crest") << 16384 << 33075 << 12615 << 20151 << 16382;
        QTest::newRow("16384 at trough") << 16384 << 99225 << -14253 << -6717 << 16382;
        QTest::newRow("silence at start") << 0 << 0 << 5898 << 0 << 0;
        QTest::newRow("silence at crest") << 0 << 33075 << 19332 << 13434 << 0;
        QTest::newRow("silence at trough") << 0 << 99225 << -7536 << -13434 << 0;
        QTest::newRow("-10000 at start") << -10000 << 0 << 9998 << -4100 << -9999;
        // Here a product lands on a whole number: 16200 * 0.82 = 13284 exactly. As the cast
        // truncates, an error in the last bit of the double could move the result by a full step,
        // so regrouping the arithmetic may break this row.
        QTest::newRow("-32400 on a boundary") << -32400 << 0 << 19182 << -13284 << -32399;
        // The left channel is the one on the boundary: 16317 * 0.82 + 5898.06 = 13379.94 + 5898.06
        // = 19278.
        QTest::newRow("-32634 on a boundary") << -32634 << 0 << 19278 << -13379 << -32632;
        // The left channel comes to 32767.41 and is clamped to 32767, while the right comes to
        // -0.41 and is cut to 0.
        QTest::newRow("lowest at crest") << -32768 << 33075 << 32767 << 0 << -32767;
        QTest::newRow("highest at trough") << 32767 << 99225 << -20970 << 0 << 32765;
    }

    void worked_values()
    {
        QFETCH(int, input);
        QFETCH(int, frame);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, restored);

        const auto mirrored = transform(stereo_with(input, frame), test_media::pcm16(), Direction::Forward);
        QVERIFY(mirrored);
        QCOMPARE(mirrored->frames(), frame + 1);
        QCOMPARE(mirrored->at(frame, 0), left);
        QCOMPARE(mirrored->at(frame, 1), right);

        // The inverse gets the 16-bit values read back from the file, so the restored column
        // includes the rounding of both directions.
        const auto back = transform(*mirrored, test_media::pcm16(), Direction::Inverse);
        QVERIFY(back);
        QCOMPARE(back->at(frame, 0), restored);
        QCOMPARE(back->at(frame, 1), restored);
    }

    // The carrier starts at phase 0 in every file and lasts 3 s at any rate.
    void carrier_phase_data()
    {
        QTest::addColumn<int>("rate");
        for (int rate : {8000, 44100, 48000, 96000})
            QTest::addRow("%d Hz", rate) << rate;
    }

    void carrier_phase()
    {
        QFETCH(int, rate);
        // A quarter and three quarters of the 3 s period. All four rates divide by 4, so both
        // positions are whole frames and the carrier is exactly at its extreme there.
        const std::int64_t crest = rate * 3 / 4;
        const std::int64_t trough = rate * 9 / 4;
        Wav silence = wav_of(2, std::vector<std::int32_t>(static_cast<std::size_t>((trough + 1) * 2), 0), rate);
        const auto out = transform(silence, test_media::pcm16(), Direction::Forward);
        QVERIFY(out);
        QCOMPARE(out->rate, rate);
        QCOMPARE(out->at(0, 0), 5898);
        QCOMPARE(out->at(0, 1), 0);
        // The lift alone would give 5898 and 0 at the start whichever way the carrier moved. An
        // eighth of a second later the phase is 15 degrees, and both channels must have risen.
        QVERIFY(out->at(rate / 8, 0) > 5898);  // rising from phase 0
        QVERIFY(out->at(rate / 8, 1) > 0);
        QCOMPARE(out->at(crest, 0), 19332);
        QCOMPARE(out->at(crest, 1), 13434);
        QCOMPARE(out->at(trough, 0), -7536);
        QCOMPARE(out->at(trough, 1), -13434);
    }

    // Mono and many-channel input mix to the mean of the frame: the output is
    // that of a stereo track carrying the mean in both channels.
    void channel_mix_data()
    {
        QTest::addColumn<int>("channels");
        for (int ch : {1, 3, 4, 6})
            QTest::addRow("%d channels", ch) << ch;
    }

    void channel_mix()
    {
        QFETCH(int, channels);
        const std::size_t frames = 5000;
        // The ranges keep every channel within 16 bits. With 6 channels, five offsets of up to
        // 3000 leave at most 15000 for the last one, and 16000 + 15000 = 31000.
        const auto means = noise(frames, -16000, 16000, 7);
        const auto spread = noise(frames * static_cast<std::size_t>(channels), -3000, 3000, 8);
        std::vector<std::int32_t> many(frames * static_cast<std::size_t>(channels));
        std::vector<std::int32_t> pair(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            // channels around the mean whose offsets sum to zero, so the mean is exact
            std::int32_t rest = 0;
            for (int c = 0; c + 1 < channels; ++c) {
                const std::int32_t d = spread[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                many[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = means[i] + d;
                rest -= d;
            }
            // The last channel takes the negated sum of the other offsets. With means[i] = 100 and
            // offsets 5 and -2, the channels are 105, 98 and 97, which add up to 300. Mono has no
            // offsets and carries the mean itself.
            many[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels - 1)] =
                channels == 1 ? means[i] : means[i] + rest;
            pair[i * 2] = pair[i * 2 + 1] = means[i];
        }
        const auto mixed = transform(wav_of(channels, many), test_media::pcm16(), Direction::Forward);
        const auto reference = transform(wav_of(2, pair), test_media::pcm16(), Direction::Forward);
        QVERIFY(mixed && reference);
        QCOMPARE(mixed->channels, 2);
        QVERIFY(mixed->samples == reference->samples);
    }

    // The inverse on tracks that are not clean mirror tracks.
    void restore_values_data()
    {
        // The rows fit (right - left + 5898.06) / 0.82, cut toward zero and clamped. For 12000 in
        // both channels the difference is 0, so only the lift is left: 5898.06 / 0.82 = 7192.76,
        // giving 7192. For -1000 and 1000 it is 7898.06 / 0.82 = 9631.78, giving 9631.
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("restored");
        QTest::newRow("equal channels lose the sound") << 12000 << 12000 << 7192;
        QTest::newRow("inverted voice, no carrier") << -1000 << 1000 << 9631;
        // This comes to (20972 + 5898.06) / 0.82 = 32768.4, just past the upper limit, and the
        // next row to -32768.2, just past the lower one. They fail if the clamp is missing or set
        // in the wrong place.
        QTest::newRow("loud voice clips high") << -10486 << 10486 << 32767;
        QTest::newRow("loud negative voice clips low") << 16384 << -16384 << -32768;
        QTest::newRow("widest difference clips") << -32768 << 32767 << 32767;
    }

    void restore_values()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, restored);
        const auto out = transform(wav_of(2, {left, right}), test_media::pcm16(), Direction::Inverse);
        QVERIFY(out);
        QCOMPARE(out->frames(), 1);
        QCOMPARE(out->at(0, 0), restored);
        QCOMPARE(out->at(0, 1), restored);
    }

    // A mono track has no channel difference to take, so the inverse must pass its values through
    // unchanged. 12000 in mono stays 12000, while a stereo frame with 12000 in both channels
    // becomes 7192.
    void restore_mono_copies_every_value()
    {
        std::vector<std::int32_t> all(65536);
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<std::int32_t>(i) - 32768;
        const auto out = transform(wav_of(1, all), test_media::pcm16(), Direction::Inverse);
        QVERIFY(out);
        QCOMPARE(out->channels, 2);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto frame = static_cast<std::int64_t>(i);
            if (out->at(frame, 0) != all[i] || out->at(frame, 1) != all[i])
                QFAIL(qPrintable(QStringLiteral("value %1 came back as %2, %3")
                                     .arg(all[i])
                                     .arg(out->at(frame, 0))
                                     .arg(out->at(frame, 1))));
        }
    }

    // Every 16-bit value, four times at different carrier phases, comes back
    // within 3 steps; most within one.
    void round_trip()
    {
        const std::size_t frames = 65536 * 4;
        std::vector<std::int32_t> mono(frames);
        std::vector<std::int32_t> stereo(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            // 40503 is odd, so multiplying by it modulo 65536 reaches each value once in every run
            // of 65536 frames. A run lasts about 1.49 s, which is not a whole carrier period, so
            // each repeat of a value meets another phase.
            mono[i] = static_cast<std::int32_t>((i * 40503) % 65536) - 32768;
            stereo[i * 2] = stereo[i * 2 + 1] = mono[i];
        }
        const auto mirrored = transform(wav_of(2, stereo), test_media::pcm16(), Direction::Forward);
        QVERIFY(mirrored);
        const auto back = transform(*mirrored, test_media::pcm16(), Direction::Inverse);
        QVERIFY(back);
        QCOMPARE(back->frames(), static_cast<std::int64_t>(frames));
        std::size_t within_one = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const int error = std::abs(back->at(static_cast<std::int64_t>(i), 0) - mono[i]);
            // The limit follows from the rounding. Truncating both channels shifts their
            // difference by less than 2 steps, which dividing by 0.82 turns into less than 2.44,
            // and the last truncation adds less than 1. The total stays below 3.44, so whole steps
            // reach 3 at most.
            if (error > 3)
                QFAIL(
                    qPrintable(QStringLiteral("value %1 at frame %2 is %3 steps off").arg(mono[i]).arg(i).arg(error)));
            within_one += error <= 1 ? 1 : 0;
        }
        // Requires 70 percent in whole numbers, here at least 183501 of 262144 frames. The count
        // is printed on failure.
        QVERIFY2(within_one * 10 >= frames * 7, qPrintable(QString::number(within_one)));
    }

    void wide_samples()
    {
        // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
        // apply to a wider type.
        constexpr std::int32_t lowest = -2147483647 - 1;
        Wav in = stereo_with(lowest, 33075);
        const auto out = transform(in, test_media::pcm32(), Direction::Forward);
        QVERIFY(out);
        QCOMPARE(out->format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_32);
        QCOMPARE(out->at(0, 0), 386547056);  // the offset alone: 0.18 of full scale
        QCOMPARE(out->at(0, 1), 0);
        QCOMPARE(out->at(33075, 0), 2147483647);  // 2147483647.41 before truncation
        QCOMPARE(out->at(33075, 1), 0);
        const auto back = transform(*out, test_media::pcm32(), Direction::Inverse);
        QVERIFY(back);
        QCOMPARE(back->format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_32);
        // The lift was cut from 386547056.46 to 386547056, so the inverse is left with 0.46 / 0.82
        // = 0.56, which truncates to silence.
        QCOMPARE(back->at(0, 0), 0);
    }

    // Output layout: 2 channels of integer PCM (format code 1) at the input's
    // width and rate, one frame per input frame, no frames for an empty input.
    void output_layout_data()
    {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        QTest::newRow("forward 16-bit stereo") << Direction::Forward << test_media::pcm16() << 2 << 44100 << 300;
        QTest::newRow("forward 32-bit mono") << Direction::Forward << test_media::pcm32() << 1 << 8000 << 300;
        QTest::newRow("forward 16-bit 5 channels") << Direction::Forward << test_media::pcm16() << 5 << 96000 << 300;
        // The input header is WAVEX, but the expected output format is plain SF_FORMAT_WAV, as in
        // the other rows.
        QTest::newRow("forward extensible header")
            << Direction::Forward << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 2 << 22050 << 300;
        QTest::newRow("inverse 16-bit mono") << Direction::Inverse << test_media::pcm16() << 1 << 48000 << 300;
        QTest::newRow("inverse 32-bit stereo") << Direction::Inverse << test_media::pcm32() << 2 << 44100 << 300;
        // With no frames there is nothing to transform, yet the output must still be a readable
        // WAV file with 2 channels and the right rate and width.
        QTest::newRow("forward empty 16-bit") << Direction::Forward << test_media::pcm16() << 2 << 44100 << 0;
        QTest::newRow("forward empty 32-bit") << Direction::Forward << test_media::pcm32() << 1 << 44100 << 0;
        QTest::newRow("inverse empty 16-bit") << Direction::Inverse << test_media::pcm16() << 2 << 44100 << 0;
        QTest::newRow("inverse empty 32-bit") << Direction::Inverse << test_media::pcm32() << 1 << 44100 << 0;
    }

    void output_layout()
    {
        QFETCH(Direction, direction);
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, frames);
        const bool wide = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_32;
        const auto samples = noise(static_cast<std::size_t>(frames * channels), wide ? -2147483647 : -32768,
                                   wide ? 2147483647 : 32767, 3);
        const QString in = fresh();
        const QString out = fresh();
        QVERIFY(test_media::write_wav(in, wav_of(channels, samples, rate), format));
        mirror_transform::transform_file(in, out, direction);

        const auto result = test_media::read_wav(out);
        QVERIFY(result);
        QCOMPARE(result->channels, 2);
        QCOMPARE(result->rate, rate);
        QCOMPARE(result->format, SF_FORMAT_WAV | (wide ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16));
        QCOMPARE(result->frames(), frames);
        // Twenty-two bytes reach just past the format code: RIFF at 0, WAVE at 8, then the fmt
        // chunk at 12 with its code at 20. The check therefore also requires fmt to be the first
        // chunk.
        const QByteArray header = bytes_of(out).left(22);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        QCOMPARE(header.mid(8, 4), QByteArray("WAVE"));
        // The length is given because the second byte is zero and would otherwise end the string.
        // The code is stored low byte first.
        QCOMPARE(header.mid(20, 2), QByteArray("\x01\x00", 2));  // integer PCM
    }

    // Refused before the output is opened: an error, and no output file.
    void bad_input_data()
    {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("channels");
        for (const auto& [name, direction] :
             {std::pair{"forward", Direction::Forward}, std::pair{"inverse", Direction::Inverse}}) {
            for (const char* kind :
                 {"float", "double", "24-bit", "8-bit", "big-endian RIFX", "AIFF", "text", "empty file", "missing"})
                QTest::addRow("%s %s", name, kind) << direction << QString::fromLatin1(kind) << 2;
        }
        // Only the inverse has these rows: the forward direction mixes any number of channels
        // down, as channel_mix shows with up to 6.
        QTest::newRow("inverse 3 channels") << Direction::Inverse << QStringLiteral("more than 2 channels") << 3;
        QTest::newRow("inverse 6 channels") << Direction::Inverse << QStringLiteral("more than 2 channels") << 6;
    }

    void bad_input()
    {
        QFETCH(Direction, direction);
        QFETCH(QString, kind);
        QFETCH(int, channels);
        const QString in = fresh();
        const QString out = fresh();
        const Wav wav = wav_of(channels, noise(static_cast<std::size_t>(channels) * 100, -1000, 1000, 5));
        // Each of these files is well formed, so the refusal can only come from its sample format,
        // container, byte order or channel count.
        const QHash<QString, int> formats{
            {QStringLiteral("float"), SF_FORMAT_WAV | SF_FORMAT_FLOAT},
            {QStringLiteral("double"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
            {QStringLiteral("24-bit"), SF_FORMAT_WAV | SF_FORMAT_PCM_24},
            {QStringLiteral("8-bit"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
            {QStringLiteral("big-endian RIFX"), SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG},
            {QStringLiteral("AIFF"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
            {QStringLiteral("more than 2 channels"), test_media::pcm16()},
        };
        // Kinds outside the table are made by hand. "missing" creates nothing, "empty file" is
        // opened and closed without a write, and "text" starts with the letters RIFF, so a check
        // of those four bytes alone would let it through.
        if (formats.contains(kind)) {
            QVERIFY(test_media::write_wav(in, wav, formats.value(kind)));
        } else if (kind != QStringLiteral("missing")) {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QStringLiteral("text"))
                f.write("RIFF? no, just some words in a file named .wav\n");
        }

        try {
            mirror_transform::transform_file(in, out, direction);
            QFAIL("no error");
        } catch (const JobError& e) {
            // A refusal must be told apart from a cancelled job, and its message must name the
            // input file.
            QVERIFY(!e.cancelled());
            QVERIFY2(e.text().contains(QFileInfo(in).fileName()), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(out));
    }

    // Block size and thread count never change a byte of the output.
    void tuning_keeps_bytes_data()
    {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        for (const auto& [name, direction] :
             {std::pair{"forward", Direction::Forward}, std::pair{"inverse", Direction::Inverse}}) {
            QTest::addRow("%s 16-bit stereo", name) << direction << test_media::pcm16() << 2;
            QTest::addRow("%s 32-bit mono", name) << direction << test_media::pcm32() << 1;
        }
        QTest::newRow("forward 16-bit 3 channels") << Direction::Forward << test_media::pcm16() << 3;
    }

    void tuning_keeps_bytes()
    {
        QFETCH(Direction, direction);
        QFETCH(int, format);
        QFETCH(int, channels);
        const bool wide = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_32;
        // An odd length leaves a short last block for most of the sizes below: 40001 is 5714
        // blocks of 7 plus 3 frames, or 9 blocks of 4096 plus 3137.
        const std::size_t frames = 40001;
        const QString in = fresh();
        QVERIFY(test_media::write_wav(
            in,
            wav_of(channels, noise(frames * static_cast<std::size_t>(channels), wide ? -2147483647 - 1 : -32768,
                                   wide ? 2147483647 : 32767, 11)),
            format));

        const QString reference = fresh();
        // The reference runs as a single block on one thread, so no block border or thread order
        // can affect it.
        mirror_transform::transform_file(in, reference, direction, nullptr, {1 << 30, 1});
        const QByteArray expected = bytes_of(reference);
        // A plain PCM WAV header takes 44 bytes, so this proves that the reference holds samples.
        // Without it, two unreadable files would compare as equal.
        QVERIFY(expected.size() > 44);

        // Each pair is frames per block, then threads. The sizes go from one frame to more than
        // the whole file, and the last pair has more threads than blocks. A carrier that restarted
        // with each block, or blocks written out of order, would show up as a difference.
        const std::pair<std::int64_t, int> tunings[] = {{1, 2}, {7, 3}, {4096, 1}, {65536, 2}, {99999, 5}};
        for (const auto& [block, threads] : tunings) {
            const QString out = fresh();
            mirror_transform::transform_file(in, out, direction, nullptr, {block, threads});
            QVERIFY2(bytes_of(out) == expected,
                     qPrintable(QStringLiteral("block %1, %2 threads").arg(block).arg(threads)));
        }
    }

    // A token set while the transform runs stops it at the next block.
    void cancelled_between_blocks()
    {
        const QString in = fresh();
        const QString out = fresh();
        const std::size_t frames = 44100 * 60;
        QVERIFY(test_media::write_wav(in, wav_of(2, std::vector<std::int32_t>(frames * 2, 1000)), test_media::pcm16()));
        CancelToken token;
        // An exception that leaves a std::thread ends the program, so the error is copied out
        // here. It is read only after join(), which makes it visible to this thread without a
        // lock.
        std::optional<JobError> error;
        std::thread run([&] {
            try {
                // one frame per block: far longer than it takes to see the output grow
                mirror_transform::transform_file(in, out, Direction::Forward, &token, {1, 1});
            } catch (const JobError& e) {
                error = e;
            }
        });
        // the output grows under a temporary name beside the final one
        const auto pending = [&] {
            return QDir(dir_.path())
                .entryInfoList({PENDING_OUTPUT_PREFIX + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
        };
        // Waits until the pending file is larger than its header, which shows that samples have
        // been written and that the cancel comes in the middle of the work. One file is expected,
        // as the folder holds no other running job.
        QTRY_VERIFY_WITH_TIMEOUT(pending().size() == 1 && pending().first().size() > 44, 30000);
        QVERIFY(!QFile::exists(out));
        // Has to come before join(), which would otherwise wait for all 2,646,000 one-frame
        // blocks.
        token.cancel();
        run.join();
        // An error must be present, because a transform that ran to its end would leave this
        // empty. After the cancel neither the final name nor the temporary file may remain.
        QVERIFY(error);
        QVERIFY(error->cancelled());
        QVERIFY(!QFile::exists(out));
        QCOMPARE(pending(), QFileInfoList());
    }

    // Covers a token that is set before the call. The input is valid and only 11 frames long, so
    // the cancel is the only reason to fail, and it must be noticed even when there is hardly any
    // work to do.
    void cancelled_before_start()
    {
        const QString in = fresh();
        const QString out = fresh();
        QVERIFY(test_media::write_wav(in, stereo_with(100, 10), test_media::pcm16()));
        CancelToken token;
        token.cancel();
        try {
            VideoProcessor::process_audio(in, out, &token);
            QFAIL("no error");
        } catch (const JobError& e) {
            QVERIFY(e.cancelled());
        }
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestMirrorTransform)
#include "tst_mirror_transform.moc"

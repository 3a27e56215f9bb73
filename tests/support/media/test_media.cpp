/*
 * Makes, reads and measures media for tests by running ffmpeg and ffprobe as child processes and
 * by calling libsndfile for WAV data. Program calls go through run(), which turns a failed start,
 * a crash or a timeout into a Run whose exit code is -1, so callers test for 0. run_ffmpeg() adds
 * common options, and ffmpeg_ok(), ffmpeg_out() and decoded_sound() build on it, while make_clip()
 * calls run() itself. decoded_sound() delivers the sample layout that voice_correlation() expects.
 */
#include "test_media.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace test_media {

Run run(const QString& program, const QStringList& arguments, const QString& working_dir)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!working_dir.isEmpty())
        process.setWorkingDirectory(working_dir);
    process.start(program, arguments);
    Run result;
    result.started = process.waitForStarted(-1);
    if (!result.started)
        return result;
    constexpr int RUN_DEADLINE_MS = 5 * 60 * 1000;
    // The second wait gives the killed child time to end before `process` is destroyed. Its output
    // is not copied, so `out` and `err` stay empty although `started` is true.
    if (!process.waitForFinished(RUN_DEADLINE_MS)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s: killed after %d ms", qPrintable(program), RUN_DEADLINE_MS);
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // After a crash exitCode() has no meaning, so -1 keeps that case apart from a normal exit.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }
QString ffprobe() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }

Run run_ffmpeg(const QStringList& arguments, const QString& working_dir)
{
    // The common options come first, so an output path at the end of `arguments` stays last, where
    // ffmpeg expects it.
    return run(
        ffmpeg(),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
            arguments,
        working_dir);
}

bool ffmpeg_ok(const QStringList& arguments, const QString& working_dir)
{
    const Run r = run_ffmpeg(arguments, working_dir);
    if (r.exit_code != 0)
        qWarning("ffmpeg %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), r.err.constData());
    return r.exit_code == 0;
}

QByteArray ffmpeg_out(const QStringList& arguments)
{
    const Run r = run_ffmpeg(arguments);
    if (r.exit_code != 0)
        qWarning("ffmpeg %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), r.err.constData());
    return r.exit_code == 0 ? r.out : QByteArray();
}

QByteArray decoded_sound(const QString& file)
{
    return ffmpeg_out({QStringLiteral("-i"), file, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("s16le"),
                       QStringLiteral("pipe:1")});
}

namespace {

// Whether the ffmpeg at hand has the x264 coder; asked once.
bool has_x264()
{
    // The spaces match the whole name, so an entry such as libx264rgb does not count by itself.
    static const bool has =
        run(ffmpeg(), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}).out.contains(" libx264 ");
    return has;
}

}  // namespace

QStringList picture_codec()
{
    if (has_x264())
        return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),  QStringLiteral("-preset"),
                QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    return {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
}

double voice_correlation(const QByteArray& original, const QByteArray& restored, int rate)
{
    // The bytes are copied because a byte array need not be aligned for 16-bit access; the
    // division drops an odd last byte.
    const auto samples = [](const QByteArray& bytes) {
        std::vector<std::int16_t> s(static_cast<std::size_t>(bytes.size()) / sizeof(std::int16_t));
        std::memcpy(s.data(), bytes.constData(), s.size() * sizeof(std::int16_t));
        return s;
    };
    const std::vector<std::int16_t> a = samples(original);
    const std::vector<std::int16_t> b = samples(restored);
    const auto frames_a = static_cast<std::int64_t>(a.size() / 2);
    const auto frames_b = static_cast<std::int64_t>(b.size() / 2);
    // At 44100 Hz the edge is 4410 frames and the lag reaches 11 frames either way, about 0.25 ms.
    const std::int64_t edge = rate / 10;
    const std::int64_t max_lag = rate / 4000;
    // At 44100 Hz both sounds need more than 8842 frames, or the range summed below would be
    // empty.
    if (frames_a <= 2 * edge + 2 * max_lag || frames_b <= 2 * edge + 2 * max_lag)
        return 0.0;
    // Staying max_lag further inside both ends keeps i + lag within `restored` for negative and
    // positive lags alike.
    const std::int64_t first = edge + max_lag;
    const std::int64_t end = std::min(frames_a, frames_b) - edge - max_lag;
    const auto voice = [&](std::int64_t i) { return (double(a[2 * i]) + double(a[2 * i + 1])) / 2.0; };

    double lowest = 1.0;
    for (int channel = 0; channel < 2; ++channel) {
        double best = -1.0;
        for (std::int64_t lag = -max_lag; lag <= max_lag; ++lag) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (std::int64_t i = first; i < end; ++i) {
                const double x = voice(i);
                const double y = b[static_cast<std::size_t>(2 * (i + lag) + channel)];
                sa += x;
                sb += y;
                saa += x * x;
                sbb += y * y;
                sab += x * y;
            }
            const double n = static_cast<double>(end - first);
            // These are the sums of Pearson's correlation with the means taken out. `cov` carries
            // a factor n and `var` a factor n squared, so the square root cancels it and no
            // further division by n is needed.
            const double cov = sab - sa * sb / n;
            const double var = (saa - sa * sa / n) * (sbb - sb * sb / n);
            // A constant signal has zero variance; the check keeps it out of the division.
            if (var > 0)
                best = std::max(best, cov / std::sqrt(var));
        }
        // The worse channel decides: 0.99 on the left and 0.20 on the right give 0.20.
        lowest = std::min(lowest, best);
    }
    return lowest;
}

QString make_clip(const QString& path, const ClipOptions& options)
{
    const QString seconds = QString::number(options.seconds);
    // ffmpeg reads options by position, so the inputs are added first, then the filter and coders
    // for the output, and its path last.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin")};
    if (options.video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc=size=%1:rate=10:duration=%2").arg(options.size, seconds);
    if (options.audio) {
        // One and two channels have layout names; 6 channels give the text "6c".
        const QString layout = options.channels == 1   ? QStringLiteral("mono")
                               : options.channels == 2 ? QStringLiteral("stereo")
                                                       : QStringLiteral("%1c").arg(options.channels);
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(options.sample_rate).arg(seconds)
             << QStringLiteral("-af") << QStringLiteral("aformat=channel_layouts=%1").arg(layout);
    }
    if (options.video)
        args << picture_codec();
    // A .wav gets no coder option, which leaves ffmpeg its default PCM for that container.
    if (options.audio && !path.endsWith(QStringLiteral(".wav")))
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << QStringLiteral("-y") << path;
    const Run r = run(ffmpeg(), args);
    if (!r.started)
        return QStringLiteral("ffmpeg did not start");
    return r.exit_code == 0 ? QString() : QString::fromUtf8(r.err);
}

int pcm16() { return SF_FORMAT_WAV | SF_FORMAT_PCM_16; }
int pcm32() { return SF_FORMAT_WAV | SF_FORMAT_PCM_32; }
int float32() { return SF_FORMAT_WAV | SF_FORMAT_FLOAT; }

bool write_wav(const QString& path, const Wav& wav, int format)
{
    SF_INFO info{};
    info.channels = wav.channels;
    info.samplerate = wav.rate;
    info.format = format;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    // libsndfile's short and int calls count single samples, not frames: 100 stereo frames are
    // 200.
    const auto count = static_cast<sf_count_t>(wav.samples.size());
    sf_count_t put = 0;
    // libsndfile scales by 65536 between int and 16-bit data, so 1000 sent through sf_write_int()
    // would be stored as 0. Narrowing to short first stores 1000, which requires samples within
    // -32768 to 32767.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
        std::vector<short> shorts(wav.samples.begin(), wav.samples.end());
        put = sf_write_short(sf, shorts.data(), count);
    } else {
        put = sf_write_int(sf, wav.samples.data(), count);
    }
    // sf_close() stands first in the condition so the handle is released even after a short write.
    return sf_close(sf) == 0 && put == count;
}

std::optional<Wav> read_wav(const QString& path)
{
    SF_INFO info{};
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sf)
        return std::nullopt;
    Wav wav;
    wav.channels = info.channels;
    wav.rate = info.samplerate;
    wav.format = info.format;
    const auto count = static_cast<std::size_t>(info.frames * info.channels);
    sf_count_t got = 0;
    // The counterpart of write_wav(): sf_read_int() would return a stored 1000 as 65536000.
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
        std::vector<short> shorts(count);
        got = sf_read_short(sf, shorts.data(), static_cast<sf_count_t>(count));
        wav.samples.assign(shorts.begin(), shorts.end());
    } else {
        wav.samples.resize(count);
        got = sf_read_int(sf, wav.samples.data(), static_cast<sf_count_t>(count));
    }
    sf_close(sf);
    // A short read counts as a failure, so a returned Wav holds all the samples its header
    // announced.
    if (got != static_cast<sf_count_t>(count))
        return std::nullopt;
    return wav;
}

QList<Stream> probe_streams(const QString& path)
{
    const Run r = run(ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                  QStringLiteral("-of"), QStringLiteral("json"), path});
    QList<Stream> streams;
    // Empty or invalid JSON falls through this chain as an empty array, so the caller gets an
    // empty list rather than an error.
    const QJsonArray list = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        Stream s;
        s.type = o.value(QStringLiteral("codec_type")).toString();
        s.codec = o.value(QStringLiteral("codec_name")).toString();
        s.width = o.value(QStringLiteral("width")).toInt();
        s.height = o.value(QStringLiteral("height")).toInt();
        s.channels = o.value(QStringLiteral("channels")).toInt();
        // ffprobe writes sample_rate as a JSON string, unlike width or channels, and toInt()
        // directly on such a value would give 0. Keys a stream lacks, such as width for sound,
        // also end up as 0.
        s.sample_rate = o.value(QStringLiteral("sample_rate")).toString().toInt();
        streams << s;
    }
    return streams;
}

QStringList entries(const QString& folder)
{
    // entryList() leaves hidden and system entries out unless asked, and a leftover dot file would
    // then go unseen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // write() can return -1 or fewer bytes, so the count is compared; an empty array succeeds and
    // leaves an empty file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool use_temp_folder(const QString& folder)
{
    const QByteArray value = QFile::encodeName(folder);
    bool ok = qputenv("TMPDIR", value);
#ifdef Q_OS_WIN
    // `ok` stands last so that TMP and TEMP are still set when TMPDIR could not be.
    ok = qputenv("TMP", value) && qputenv("TEMP", value) && ok;
#endif
    return ok;
}

QString use_scratch_temp_folder(const QString& scratch)
{
    const QString folder = QDir(scratch).filePath(QStringLiteral("tmp"));
    // mkpath() also succeeds when the folder is already there, so a second call with the same
    // scratch works.
    if (!QDir().mkpath(folder) || !use_temp_folder(folder))
        return {};
    return folder;
}

}  // namespace test_media

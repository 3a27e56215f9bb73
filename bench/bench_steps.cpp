/*
 * Makes the benchmark's test sounds and clips, runs the plain baselines, and reads the peak memory
 * of a transform. The sound files go through libsndfile block by block, while the clips and ffmpeg
 * baselines go through run, which throws unless ffmpeg ends with exit code 0. clip_copies builds
 * on fresh_folder and make_clip. rss_child and rss_of_transform are the two ends of one exchange:
 * the parent starts the program again and reads the single number the child prints.
 */
#include "bench_steps.h"

#include "video_processor/job_error.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace bench {
namespace {

constexpr int RATE = 44100;
// Counted in frames, not samples: 65,536 frames are about 1.5 s at 44,100 Hz.
constexpr sf_count_t BLOCK = 1 << 16;

// For writing, info must already hold the format, rate and channels; for reading, libsndfile fills
// it in. The caller owns the handle and must close it with sf_close.
SNDFILE* open_sf(const QString& path, int mode, SF_INFO& info)
{
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), mode, &info);
    if (!sf)
        throw std::runtime_error("libsndfile: " + std::string(sf_strerror(nullptr)) + ": " + path.toStdString());
    return sf;
}

void run(const QStringList& args)
{
    QProcess p;
    // ffmpeg listens to its standard input for commands, so it gets an empty one.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), args);
    if (!p.waitForStarted(-1))
        throw std::runtime_error("ffmpeg: " + p.errorString().toStdString());
    QByteArray out;
    // waitForFinished returns false both on a timeout and when the process has already ended, so
    // the state check is what ends the loop in the second case.
    while (!p.waitForFinished(100) && p.state() != QProcess::NotRunning)
        out += p.readAll();
    out += p.readAll();
    // The exit code means something only after a normal exit. Just the last 2000 bytes of output
    // are kept, as ffmpeg's final errors come at the end.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("ffmpeg failed:\n" + out.right(2000).toStdString());
}

}  // namespace

// Deletes whatever the folder held before, so name must not point at anything worth keeping.
QString fresh_folder(const QString& parent, const QString& name)
{
    QDir dir(QDir(parent).filePath(name));
    dir.removeRecursively();
    if (!QDir().mkpath(dir.path()))
        throw std::runtime_error("cannot create " + dir.path().toStdString());
    return dir.path();
}

QStringList clip_copies(const QString& parent, const QString& name, int count, int seconds)
{
    const QString folder = fresh_folder(parent, name);
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        clips.append(QDir(folder).filePath(QStringLiteral("clip%1.mp4").arg(i, 2, 10, QLatin1Char('0'))));
        // Only the first clip is encoded; the others are byte copies of it, so every job gets the
        // same work. QFile::copy does not overwrite, which is why the folder has to be fresh.
        if (i == 0)
            make_clip(clips[0], seconds);
        else if (!QFile::copy(clips[0], clips[i]))
            throw std::runtime_error("cannot copy the clip");
    }
    return clips;
}

void write_test_wav(const QString& path, int minutes)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = RATE;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = open_sf(path, SFM_WRITE, info);
    // The fixed seed gives the same noise on each call, so a shorter file holds the same samples
    // as the start of a longer one.
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    std::vector<short> block(static_cast<std::size_t>(BLOCK * 2));
    // Widened before multiplying, as the frame count would pass the range of a 32-bit int at 812
    // minutes.
    const sf_count_t total = static_cast<sf_count_t>(minutes) * 60 * RATE;
    for (sf_count_t done = 0; done < total; done += BLOCK) {
        // The last block is usually short: one minute is 2,646,000 frames, which is 40 full blocks
        // and 24,560 frames more.
        const sf_count_t n = std::min(BLOCK, total - done);
        for (sf_count_t i = 0; i < n; ++i) {
            // Time comes from the frame's place in the whole file, so the tone runs on without a
            // jump between blocks.
            const double t = static_cast<double>(done + i) / RATE;
            // The peak is 12000 + 2000 = 14000, well inside the 16-bit range.
            const int v = static_cast<int>(12000 * std::sin(2 * std::numbers::pi * 440 * t)) + noise(gen);
            block[static_cast<std::size_t>(2 * i)] = static_cast<short>(v);
            block[static_cast<std::size_t>(2 * i + 1)] = static_cast<short>(v / 2);
        }
        sf_writef_short(sf, block.data(), n);
    }
    sf_close(sf);
}

void copy_wav(const QString& in, const QString& out)
{
    SF_INFO info{};
    SNDFILE* src = open_sf(in, SFM_READ, info);
    // A copy of the input's info gives the output the same format, rate and channel count.
    SF_INFO out_info = info;
    SNDFILE* dst = open_sf(out, SFM_WRITE, out_info);
    std::vector<short> block(static_cast<std::size_t>(BLOCK * info.channels));
    sf_count_t n = 0;
    // Returns the number of frames read, and 0 at the end of the file.
    while ((n = sf_readf_short(src, block.data(), BLOCK)) > 0)
        sf_writef_short(dst, block.data(), n);
    sf_close(dst);
    sf_close(src);
}

void make_clip(const QString& path, int length, bool noisy)
{
    const QString seconds = QString::number(length);
    QString sound = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + seconds;
    // The tone becomes the graph's first branch and is mixed with the noise. Both values go into
    // one arg call, so text inserted for the first is not searched for place markers.
    if (noisy)
        sound = QStringLiteral("%1[t];anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=%2[n];"
                               "[t][n]amix=inputs=2")
                    .arg(sound, seconds);
    // The sine source is mono, so -ac 2 makes the stereo. With no standard input to answer a
    // prompt, -y lets ffmpeg replace an existing file.
    run({QStringLiteral("-v"),       QStringLiteral("error"),
         QStringLiteral("-f"),       QStringLiteral("lavfi"),
         QStringLiteral("-i"),       QStringLiteral("testsrc=size=320x240:rate=25:duration=") + seconds,
         QStringLiteral("-f"),       QStringLiteral("lavfi"),
         QStringLiteral("-i"),       sound,
         QStringLiteral("-ac"),      QStringLiteral("2"),
         QStringLiteral("-c:v"),     QStringLiteral("libx264"),
         QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"),     QStringLiteral("aac"),
         QStringLiteral("-y"),       path});
}

// The carrier swings between -0.5 and 0.5 once every 3 seconds, and v/2 stays within the same
// bounds, so left lies in -0.64 to 1.0 and right in -0.82 to 0.82. At t = 0 with both channels at
// 0.4, v/2 is 0.2, left is 0.18 - 0.164 = 0.016 and right is 0.164.
void ffmpeg_mirror(const QString& in, const QString& out)
{
    // left = 0.82 * (carrier - v/2) + 0.18, right = 0.82 * (carrier + v/2), v the mean of the channels
    const QString graph = QStringLiteral("[0:a:0]aresample=44100,aformat=channel_layouts=stereo,"
                                         "aeval=exprs='0.82*(0.5*sin(2*PI*t/3)-0.25*(val(0)+val(1)))+0.18|"
                                         "0.82*(0.5*sin(2*PI*t/3)+0.25*(val(0)+val(1)))':c=same[a]");
    run({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), in, QStringLiteral("-filter_complex"),
         graph, QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("[a]"),
         QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"),
         QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-y"), out});
}

void ffmpeg_reencode_s16(const QString& in, const QString& out)
{
    // The filter rounds the samples before they reach the encoder; converting them back to the
    // encoder's own format does not restore what was lost.
    run({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), in, QStringLiteral("-c:v"),
         QStringLiteral("copy"), QStringLiteral("-af"), QStringLiteral("aformat=sample_fmts=s16"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k"),
         QStringLiteral("-y"), out});
}

void ffmpeg_reencode(const QString& in, const QString& out)
{
    run({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), in, QStringLiteral("-c:v"),
         QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
         QStringLiteral("192k"), QStringLiteral("-y"), out});
}

// Only the number goes to standard output, because the parent parses all of it; errors go to
// standard error with exit code 1.
int rss_child(const QString& in, const QString& out)
{
    try {
        VideoProcessor::process_audio(in, out);
    } catch (const JobError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
#ifdef Q_OS_UNIX
    rusage usage{};
    // This is the peak since the process began, so the transform needs a process of its own: an
    // earlier, larger run would hide it.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
#else
    std::printf("-1\n");
#endif
    return 0;
}

// The program must answer --rss-child by calling rss_child with the two paths.
long rss_of_transform(const QString& program, const QString& in, const QString& out)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, {QStringLiteral("--rss-child"), in, out});
    // The -1 lifts Qt's default 30-second limit, which a long transform could exceed.
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const long kib = p.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? kib : -1;
}

}  // namespace bench

// orvane-carrier-bench: CPU time of the mirror transform of a long WAV with the
// carrier's sine on the double-double reference path against the fast path,
// side by side in one run, plus the engine's own threaded transform_file.
// Usage: orvane-carrier-bench [--minutes N]   (10 by default)

#include "bench_steps.h"
#include "video_processor/mirror/mirror_math.h"
#include "video_processor/wav/mirror_transform.h"
#include "video_processor/wav/wav_io.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr std::int64_t BLOCK_FRAMES = 1 << 16;

// User and system CPU seconds of every thread of this process so far.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Fewest CPU seconds of `runs` runs.
double best_cpu(int runs, const std::function<void()>& step)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = cpu_seconds();
        step();
        best = std::min(best, cpu_seconds() - start);
    }
    return best;
}

// The forward transform on one thread: read a block, mirror it, write it.
void transform(const QString& in_path, const QString& out_path, mirror_math::CarrierSine sine)
{
    wav_io::Reader in(in_path);
    wav_io::Writer out(out_path, 2, in.rate(), 2);
    std::vector<std::int16_t> src(static_cast<std::size_t>(BLOCK_FRAMES * in.channels()));
    std::vector<std::int16_t> dst(static_cast<std::size_t>(BLOCK_FRAMES * 2));
    std::int64_t first = 0;
    while (const std::int64_t count = in.read(src.data(), BLOCK_FRAMES)) {
        mirror_math::forward(src.data(), in.channels(), first, count, in.rate(), dst.data(), sine);
        out.write(dst.data(), count);
        first += count;
    }
    out.close();
}

int run(int minutes)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString wav = dir.filePath(QStringLiteral("long.wav"));
    const QString mirror = dir.filePath(QStringLiteral("mirror.wav"));
    bench::write_test_wav(wav, minutes);
    std::printf("transform of a %d-minute 16-bit stereo 44.1 kHz WAV, CPU seconds (best of 3)\n", minutes);
    const double reference = best_cpu(3, [&] { transform(wav, mirror, mirror_math::CarrierSine::Reference); });
    const double fast = best_cpu(3, [&] { transform(wav, mirror, mirror_math::CarrierSine::Fast); });
    const double engine =
        best_cpu(3, [&] { mirror_transform::transform_file(wav, mirror, mirror_transform::Direction::Forward); });
    std::printf("    one thread, reference sine %.3f s\n", reference);
    std::printf("    one thread, fast sine      %.3f s  (ratio %.2f)\n", fast, fast / reference);
    std::printf("    transform_file, threaded   %.3f s  (ratio %.2f)\n", engine, engine / reference);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int minutes = 10;
    if (args.size() == 3 && args[1] == QStringLiteral("--minutes")) {
        minutes = std::max(1, args[2].toInt());
    } else if (args.size() != 1) {
        std::fputs("usage: orvane-carrier-bench [--minutes N]\n", stderr);
        return 2;
    }
    try {
        return run(minutes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-carrier-bench: %s\n", e.what());
        return 1;
    }
}

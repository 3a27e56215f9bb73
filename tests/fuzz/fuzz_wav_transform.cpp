// libFuzzer target: arbitrary bytes as a WAV file, through the reader and
// both directions of the transform. A refused file is fine; a crash, a
// sanitizer report or a hang is not.

#include "video_processor/job_error.h"
#include "video_processor/wav/mirror_transform.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace {

QString scratch(const char* name)
{
    static const QString folder = [] {
        const QString f = QDir::temp().filePath(QStringLiteral("orvane-fuzz-%1").arg(::getpid()));
        QDir().mkpath(f);
        return f;
    }();
    return QDir(folder).filePath(QString::fromLatin1(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString in = scratch("in.wav");
    const QString out = scratch("out.wav");
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // Small blocks and one thread: every block boundary path, and the same run each time.
    mirror_transform::Tuning tuning;
    tuning.block_frames = 64;
    tuning.threads = 1;
    for (const auto direction : {mirror_transform::Direction::Forward, mirror_transform::Direction::Inverse}) {
        try {
            mirror_transform::transform_file(in, out, direction, nullptr, tuning);
        } catch (const JobError&) {
            // refused or failed with a message: what bad input should get
        }
        QFile::remove(out);
    }
    return 0;
}

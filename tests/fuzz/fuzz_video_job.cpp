// libFuzzer target: arbitrary bytes as a source video through a whole
// process job. A refused source or a failed job is fine; a crash, a
// sanitizer report, a hang, or a success whose output has no picture to
// show is not.

#include "video_processor/av/av_holders.h"
#include "video_processor/job_error.h"
#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

QString scratch(const char* name)
{
    static const QString folder = [] {
        const QString f = QDir::temp().filePath(QStringLiteral("orvane-fuzz-job-%1").arg(::getpid()));
        QDir().mkpath(f);
        return f;
    }();
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// Whether `path` holds a picture stream of a known size with a packet in it.
bool has_picture(const QString& path)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    const av::Input input(opened);
    if (avformat_find_stream_info(opened, nullptr) < 0)
        return false;
    const int picture = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (picture < 0 || opened->streams[picture]->codecpar->width <= 0 ||
        opened->streams[picture]->codecpar->height <= 0)
        return false;
    const av::Packet packet(av_packet_alloc());
    while (packet && av_read_frame(opened, packet.get()) >= 0) {
        const bool ours = packet->stream_index == picture;
        av_packet_unref(packet.get());
        if (ours)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Named as most sources are: the name's ending weighs in the format guess.
    const QString in = scratch("in.mp4");
    const QString out = scratch("out.mp4");
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    bool done = false;
    try {
        done = VideoProcessor().process_video(in, out);
    } catch (const JobError&) {
        // refused or failed with a reason: what a damaged source should get
    }
    if (done && !has_picture(out)) {
        std::fprintf(stderr, "the job succeeded without a picture in its output\n");
        std::abort();
    }
    QFile::remove(out);
    return 0;
}

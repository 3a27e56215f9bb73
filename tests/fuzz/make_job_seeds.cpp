// Writes the job fuzzer's seed corpus: tiny clips with picture and sound in
// each container a source comes in, made by the ffmpeg program.

#include "test_media.h"

#include <QDir>
#include <QStringList>

#include <cstdio>

// Walks a table of file names and codec options, running ffmpeg once for each row into the folder
// given as the only argument. The first clip that fails ends the program with status 1 and leaves
// the clips before it in place; a wrong argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_job_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    struct Seed {
        const char* name;
        // Goes after both inputs and before the output path, since ffmpeg applies options to the
        // next file named.
        QStringList codecs;
    };
    const QStringList h264 = test_media::picture_codec();
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac")};
    const Seed seeds[] = {
        {"clip.mp4", h264 + aac},
        {"clip.mov", h264 + aac},
        {"clip.mkv", h264 + aac},
        {"clip.avi", {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp2")}},
        {"clip.flv", h264 + aac},
        {"clip.wmv", {QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
        {"clip.ts", h264 + aac},
    };
    for (const Seed& seed : seeds) {
        const QString path = folder.filePath(QString::fromLatin1(seed.name));
        // Both inputs are generated, so no source media is needed: 0.4 s at 10 pictures a second
        // makes 4 pictures. No -f precedes the output path, so ffmpeg picks the container from the
        // name's ending; -y lets a repeated run replace its clips.
        const test_media::Run r = test_media::run(
            test_media::ffmpeg(), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("testsrc=size=32x24:rate=10:duration=0.4"),
                                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("sine=sample_rate=8000:duration=0.4")} +
                                      seed.codecs + QStringList{QStringLiteral("-y"), path});
        if (r.exit_code != 0) {
            std::fprintf(stderr, "make_job_seeds: cannot write %s: %s\n", qPrintable(path), r.err.constData());
            return 1;
        }
    }
    return 0;
}

/*
 * Makes a small set of clips once and hands out copies of them to batch tests. prepare() has to
 * succeed first, since it fills in the paths that make() copies from. folder() then gives a test
 * row a directory of its own, and make_files() fills that directory through make(). Rows work on
 * copies, so what a job does to one leaves the prepared clips as they were.
 */
#include "batch_sources.h"

#include "test_media.h"

#include "video_processor/video_processor.h"

#include <QDir>
#include <QFile>

QString BatchSources::prepare()
{
    if (!base_.isValid())
        return QStringLiteral("no temporary folder");
    if (test_media::use_scratch_temp_folder(base_.path()).isEmpty())
        return QStringLiteral("no scratch temporary folder");

    good_ = base_.filePath(QStringLiteral("good.mp4"));
    silent_ = base_.filePath(QStringLiteral("silent.mp4"));
    // Processed, so that restores take it as well as processes.
    const QString raw = base_.filePath(QStringLiteral("raw.mp4"));
    // Only the last flag differs from the silent clip made below: it is the one that gives the
    // clip its sound.
    if (QString error = test_media::make_clip(raw, {1.5, true, true}); !error.isEmpty())
        return error;
    if (!VideoProcessor().process_video(raw, good_))
        return QStringLiteral("the good clip was not processed");
    if (QString error = test_media::make_clip(silent_, {1.5, true, false}); !error.isEmpty())
        return error;
    // An hour of sound (cheap to make: a small picture twice a second and raw
    // 8 kHz samples) that a job needs many seconds of CPU to code as AAC.
    hour_ = base_.filePath(QStringLiteral("hour.mkv"));
    const test_media::Run made = test_media::run(
        test_media::ffmpeg(),
        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=gray:s=64x36:r=2:d=3600"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=f=440:sample_rate=8000:d=3600"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-y"), hour_});
    if (!made.started || made.exit_code != 0)
        return QString::fromLocal8Bit(made.err);
    return {};
}

QString BatchSources::folder(const QString& name)
{
    // The counter goes up before it is used, so two rows of the same name still get different
    // folders: x gives 1-x, then 2-x.
    const QString path = base_.filePath(QStringLiteral("%1-%2").arg(++folders_).arg(name));
    QDir().mkpath(path);
    return path;
}

QString BatchSources::make(Source source, const QString& path) const
{
    // The target name has to be free and its folder present: QFile::copy does not overwrite a
    // file.
    switch (source) {
    case Source::good: QFile::copy(good_, path); break;
    case Source::silent: QFile::copy(silent_, path); break;
    case Source::text: {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("not a video\n");
        break;
    }
    // make_files() names this copy .mp4 although the content is Matroska; the bytes are copied
    // unchanged.
    case Source::hour: QFile::copy(hour_, path); break;
    }
    return path;
}

QStringList BatchSources::make_files(const QList<Source>& sources, const QString& dir) const
{
    QStringList paths;
    for (qsizetype i = 0; i < sources.size(); ++i)
        paths.append(make(sources.at(i), QStringLiteral("%1/%2.mp4").arg(dir).arg(QChar(char16_t(u'a' + i)))));
    return paths;
}

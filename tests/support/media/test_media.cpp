#include "test_media.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <sndfile.h>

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
    process.waitForFinished(-1);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }
QString ffprobe() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }

namespace {

// Whether the ffmpeg at hand has the x264 coder; asked once.
bool has_x264()
{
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

QString make_clip(const QString& path, const ClipOptions& options)
{
    const QString seconds = QString::number(options.seconds);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin")};
    if (options.video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc=size=%1:rate=10:duration=%2").arg(options.size, seconds);
    if (options.audio) {
        const QString layout = options.channels == 1   ? QStringLiteral("mono")
                               : options.channels == 2 ? QStringLiteral("stereo")
                                                       : QStringLiteral("%1c").arg(options.channels);
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(options.sample_rate).arg(seconds)
             << QStringLiteral("-af") << QStringLiteral("aformat=channel_layouts=%1").arg(layout);
    }
    if (options.video)
        args << picture_codec();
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
    const auto count = static_cast<sf_count_t>(wav.samples.size());
    sf_count_t put = 0;
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
        std::vector<short> shorts(wav.samples.begin(), wav.samples.end());
        put = sf_write_short(sf, shorts.data(), count);
    } else {
        put = sf_write_int(sf, wav.samples.data(), count);
    }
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
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
        std::vector<short> shorts(count);
        got = sf_read_short(sf, shorts.data(), static_cast<sf_count_t>(count));
        wav.samples.assign(shorts.begin(), shorts.end());
    } else {
        wav.samples.resize(count);
        got = sf_read_int(sf, wav.samples.data(), static_cast<sf_count_t>(count));
    }
    sf_close(sf);
    if (got != static_cast<sf_count_t>(count))
        return std::nullopt;
    return wav;
}

QList<Stream> probe_streams(const QString& path)
{
    const Run r = run(ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                  QStringLiteral("-of"), QStringLiteral("json"), path});
    QList<Stream> streams;
    const QJsonArray list = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        Stream s;
        s.type = o.value(QStringLiteral("codec_type")).toString();
        s.codec = o.value(QStringLiteral("codec_name")).toString();
        s.width = o.value(QStringLiteral("width")).toInt();
        s.height = o.value(QStringLiteral("height")).toInt();
        s.channels = o.value(QStringLiteral("channels")).toInt();
        s.sample_rate = o.value(QStringLiteral("sample_rate")).toString().toInt();
        streams << s;
    }
    return streams;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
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
    ok = qputenv("TMP", value) && qputenv("TEMP", value) && ok;
#endif
    return ok;
}

QString use_scratch_temp_folder(const QString& scratch)
{
    const QString folder = QDir(scratch).filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(folder) || !use_temp_folder(folder))
        return {};
    return folder;
}

bool write_script(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\n" + body);
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QByteArray shell_quoted(const QString& path) { return "'" + QFile::encodeName(path) + "'"; }

}  // namespace test_media

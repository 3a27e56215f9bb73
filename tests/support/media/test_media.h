#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Media fixtures for the engine tests: clips made by the real ffmpeg, small WAV
// files written and read through libsndfile, streams read back with ffprobe.
namespace test_media {

struct Run {
    bool started = false;
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (no shell, stdin from the null device). One
// still running after five minutes is killed: `exit_code` stays -1.
Run run(const QString& program, const QStringList& arguments, const QString& working_dir = {});

// The real tools, found on the search path.
QString ffmpeg();
QString ffprobe();

// The real ffmpeg with `arguments`, reporting errors only, asking nothing and
// replacing its outputs.
Run run_ffmpeg(const QStringList& arguments, const QString& working_dir = {});
// As run_ffmpeg: whether it succeeded; a failure is logged with ffmpeg's error.
bool ffmpeg_ok(const QStringList& arguments, const QString& working_dir = {});
// As ffmpeg_ok: what it wrote to its standard output, empty on failure.
QByteArray ffmpeg_out(const QStringList& arguments);
// A file's first sound stream as the ffmpeg program decodes it: interleaved
// 16-bit stereo samples at the stream's own rate.
QByteArray decoded_sound(const QString& file);

// How closely `restored` (interleaved 16-bit stereo, as decoded_sound gives)
// carries the voice of `original` in each of its channels: the correlation of
// each channel with the mean of `original`'s channels over the voiced part
// (from 0.1 s on, to 0.1 s before its end), at the best lag within a quarter
// of a millisecond (the resamplers' rounding; far below half a period of the
// test clips' 440 Hz tone, so an inverted voice never passes for the voice);
// the lower of the two channels' figures. 1 is the same voice, 0 none of it,
// -1 the voice inverted.
double voice_correlation(const QByteArray& original, const QByteArray& restored, int rate = 44100);

struct ClipOptions {
    double seconds = 1.0;
    bool video = true;  // testsrc picture, H.264 (MPEG-4 where ffmpeg has no x264)
    bool audio = true;  // sine sound, AAC
    int channels = 2;
    int sample_rate = 44100;
    QString size = QStringLiteral("160x120");
};

// Writes a clip at `path` (the container follows the name's ending). Returns
// an empty text on success, else ffmpeg's error.
QString make_clip(const QString& path, const ClipOptions& options = {});
// ffmpeg's options for a test clip's picture: H.264 (x264, fast) where the
// ffmpeg at hand has it, else its own MPEG-4 coder (the Windows build's).
QStringList picture_codec();

// Sample data as the integers stored; `format` is a libsndfile subtype such as
// SF_FORMAT_PCM_16, combined with a container (SF_FORMAT_WAV by default).
struct Wav {
    int channels = 2;
    int rate = 44100;
    int format = 0;                     // full libsndfile format of the file read; for writing see write_wav
    std::vector<std::int32_t> samples;  // interleaved

    std::int64_t frames() const { return channels ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
    std::int32_t at(std::int64_t frame, int channel) const
    {
        return samples[static_cast<std::size_t>(frame * channels + channel)];
    }
};

int pcm16();    // SF_FORMAT_WAV | SF_FORMAT_PCM_16
int pcm32();    // SF_FORMAT_WAV | SF_FORMAT_PCM_32
int float32();  // SF_FORMAT_WAV | SF_FORMAT_FLOAT

// Writes `wav` with the libsndfile format `format`. Integer PCM of 16 and 32
// bits is written unscaled; other formats take the samples as 32-bit values.
bool write_wav(const QString& path, const Wav& wav, int format);
// Reads a 16- or 32-bit file unscaled.
std::optional<Wav> read_wav(const QString& path);

struct Stream {
    QString type;  // "video", "audio", ...
    QString codec;
    int width = 0;
    int height = 0;
    int channels = 0;
    int sample_rate = 0;
};

QList<Stream> probe_streams(const QString& path);

// Entries of a folder, "." and ".." left out.
QStringList entries(const QString& folder);

// A whole small file written or read; an empty array when it cannot be read.
bool write_file(const QString& path, const QByteArray& bytes);
QByteArray bytes_of(const QString& path);

// Makes `folder` the system's temporary folder for this process and the
// children it starts: TMPDIR, and on Windows TMP and TEMP, which Windows reads.
bool use_temp_folder(const QString& folder);
// Makes a "tmp" folder in `scratch` and uses it as above, so a test can see
// what jobs leave behind. Returns its path, or nothing when that failed.
QString use_scratch_temp_folder(const QString& scratch);

}  // namespace test_media

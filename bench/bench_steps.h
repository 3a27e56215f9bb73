#pragma once

#include <QString>
#include <QStringList>

// The pieces the benchmark times: making its inputs, the plain baselines, and
// the peak memory of a transform run in a child process.
namespace bench {

// A 16-bit stereo 44,100 Hz WAV of `minutes` of tone and noise, written in blocks.
void write_test_wav(const QString& path, int minutes);
// libsndfile read-and-write of the whole file in blocks, nothing computed.
void copy_wav(const QString& in, const QString& out);
// A clip with a small test picture (H.264) and stereo sound (AAC): a tone,
// or with `noisy` a tone in pink noise, which the AAC encoder treats more
// like a voice than a pure tone, whose sparse spectrum makes it search long.
void make_clip(const QString& path, int seconds, bool noisy = false);
// A fresh, empty folder `name` in `parent`; throws when it cannot be made.
QString fresh_folder(const QString& parent, const QString& name);
// `count` copies of one `seconds`-long clip (make_clip) in a fresh folder
// `name` in `parent`: clip00.mp4, clip01.mp4, ...
QStringList clip_copies(const QString& parent, const QString& name, int count, int seconds);
// One ffmpeg run that writes the mirror track with its own filter graph and
// the job's codecs (picture copied, AAC 192k).
void ffmpeg_mirror(const QString& in, const QString& out);
// One ffmpeg run that copies the picture and re-encodes the sound unchanged
// (AAC 192k): what any job on the sound costs at least.
void ffmpeg_reencode(const QString& in, const QString& out);
// The same re-encode with the sound rounded to 16 bits on its way, as every
// job's sound is (the transform works on the 16-bit samples of the WAV
// extraction), so the encoder meets what it meets in a job.
void ffmpeg_reencode_s16(const QString& in, const QString& out);

// In the child: runs the forward transform and prints the peak resident set in KiB.
int rss_child(const QString& in, const QString& out);
// In the parent: starts `program --rss-child in out` and returns the child's peak, in KiB (-1 if unknown).
long rss_of_transform(const QString& program, const QString& in, const QString& out);

}  // namespace bench

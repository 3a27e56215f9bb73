#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

struct sf_private_tag;

// RIFF/WAVE (and RF64, for data past 4 GiB) files of integer PCM, 16 or 32
// bits per sample, read and written in blocks of frames through libsndfile.
// Samples travel as the integers they are: nothing is scaled or converted to
// floating point on the way.
namespace wav_io {

// The file the engine's libsndfile callbacks work on: a QFile, and the first
// failure seen on it, in words for the user.
struct IoFile {
    QFile file;
    QString failure;
};

enum class Container { Wav, Rf64 };

// RF64 when the data would not fit the 32-bit sizes of a plain RIFF header.
Container container_for(std::int64_t frames, int channels, int sample_bytes);

// An open input. The constructor refuses anything but little-endian RIFF/WAVE
// or RF64 holding 16- or 32-bit integer PCM with sane rate and channels, and a
// file shorter than its header says, before a single frame is read. A read
// error, or the data ending before the frames the header promised, is an error.
class Reader {
public:
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    int channels() const { return channels_; }
    int rate() const { return rate_; }
    int sample_bytes() const { return sample_bytes_; }  // 2 or 4
    std::int64_t frames() const { return frames_; }

    // Read up to `frames` frames; returns how many were read, 0 at the end.
    std::int64_t read(std::int16_t* samples, std::int64_t frames);
    std::int64_t read(std::int32_t* samples, std::int64_t frames);

private:
    void check_read(std::int64_t wanted, std::int64_t got);

    QString path_;
    IoFile io_;
    sf_private_tag* sf_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    int sample_bytes_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t frames_read_ = 0;
};

// A new (or replaced) WAV file of integer PCM with the given layout. A plain
// RIFF file refuses to grow past what its header can state. Messages name the
// file `shown_as` (the name it will get, for a temporary file), else `path`.
class Writer {
public:
    Writer(const QString& path, int channels, int rate, int sample_bytes, Container container = Container::Wav,
           const QString& shown_as = {});
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const std::int16_t* samples, std::int64_t frames);
    void write(const std::int32_t* samples, std::int64_t frames);
    // Finishes the header; errors surface here rather than being lost in the destructor.
    void close();

private:
    void make_room(std::int64_t frames);
    void check_write(std::int64_t wanted, std::int64_t got);
    [[noreturn]] void fail() const;

    QString path_;
    IoFile io_;
    sf_private_tag* sf_ = nullptr;
    std::int64_t frame_bytes_ = 0;
    std::int64_t bytes_left_ = 0;  // before a plain RIFF header overflows
};

}  // namespace wav_io

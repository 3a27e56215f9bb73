#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

struct sf_private_tag;

// RIFF/WAVE files of integer PCM, 16 or 32 bits per sample, read and written
// in blocks of frames through libsndfile. Samples travel as the integers they
// are: nothing is scaled or converted to floating point on the way.
namespace wav_io {

// An open input. The constructor refuses anything but little-endian RIFF/WAVE
// holding 16- or 32-bit integer PCM, before a single frame is read.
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
    void check_read(std::int64_t wanted, std::int64_t got) const;

    QString path_;
    QFile file_;
    sf_private_tag* sf_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    int sample_bytes_ = 0;
    std::int64_t frames_ = 0;
};

// A new (or replaced) WAV file of integer PCM with the given layout.
class Writer {
public:
    Writer(const QString& path, int channels, int rate, int sample_bytes);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const std::int16_t* samples, std::int64_t frames);
    void write(const std::int32_t* samples, std::int64_t frames);
    // Finishes the header; errors surface here rather than being lost in the destructor.
    void close();

private:
    void check_write(std::int64_t wanted, std::int64_t got) const;

    QString path_;
    QFile file_;
    sf_private_tag* sf_ = nullptr;
};

}  // namespace wav_io

/*
 * Reads and writes 16- and 32-bit integer PCM WAV files by handing libsndfile a set of callbacks
 * that work on a QFile. Reader opens the file, lets libsndfile parse the header and keeps the
 * layout if pcm_width() accepts the format; Writer states the layout up front and then appends
 * blocks. After each block check_read() or check_write() examines the frame count and throws a
 * JobError with libsndfile's text. Writing ends with close(), as errors met in the destructor are
 * lost.
 */
#include "wav_io.h"

#include "job_error.h"

#include <QDir>

#include <sndfile.h>

#include <cstdio>

namespace wav_io {
namespace {

// libsndfile reaches the file through QFile, so names in any script open the
// same way on every platform.
sf_count_t vio_length(void* user) { return static_cast<QFile*>(user)->size(); }

sf_count_t vio_seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<QFile*>(user);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file->pos();
    else if (whence == SEEK_END)
        base = file->size();
    // A target the QFile refuses is reported as -1; otherwise the new absolute position goes back,
    // as libsndfile expects.
    if (!file->seek(base + offset))
        return -1;
    return file->pos();
}

sf_count_t vio_read(void* data, sf_count_t count, void* user)
{
    const qint64 got = static_cast<QFile*>(user)->read(static_cast<char*>(data), count);
    return got < 0 ? 0 : got;
}

sf_count_t vio_write(const void* data, sf_count_t count, void* user)
{
    const qint64 put = static_cast<QFile*>(user)->write(static_cast<const char*>(data), count);
    return put < 0 ? 0 : put;
}

sf_count_t vio_tell(void* user) { return static_cast<QFile*>(user)->pos(); }

SF_VIRTUAL_IO qfile_io{vio_length, vio_seek, vio_read, vio_write, vio_tell};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// With a null handle sf_strerror() describes the last failed open, which is how the constructors
// get a reason when there is no handle.
QString sndfile_text(SNDFILE* sf) { return QString::fromUtf8(sf_strerror(sf)); }

// Which integer width a format holds, or 0 when it is anything we do not take.
int pcm_width(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    // An RF64 container is not in the list and gives 0, which Reader refuses.
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        return 0;
    if ((format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG)  // RIFX
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_32:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

Reader::Reader(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        throw JobError(QStringLiteral("无法打开音频文件 %1: %2").arg(shown(path_), file_.errorString()));
    SF_INFO info{};
    // libsndfile holds on to the address of file_, so file_ must stay put and open until
    // sf_close().
    sf_ = sf_open_virtual(&qfile_io, SFM_READ, &info, &file_);
    if (!sf_)
        throw JobError(QStringLiteral("无法读取 WAV 文件 %1: %2").arg(shown(path_), sndfile_text(nullptr)));
    sample_bytes_ = pcm_width(info.format);
    if (sample_bytes_ == 0) {
        // A throwing constructor gets no destructor call, so the handle must be closed by hand.
        sf_close(sf_);
        sf_ = nullptr;
        throw JobError(QStringLiteral("不支持的音频格式 %1: 只接受 16 位或 32 位整数 PCM 的 WAV 文件")
                           .arg(shown(path_)));
    }
    channels_ = info.channels;
    rate_ = info.samplerate;
    frames_ = info.frames;
}

Reader::~Reader()
{
    if (sf_)
        sf_close(sf_);
}

void Reader::check_read(std::int64_t wanted, std::int64_t got) const
{
    // A short count alone is not an error: 200 frames out of 400 with no libsndfile error is
    // returned as 200.
    if (got < wanted && sf_error(sf_) != SF_ERR_NO_ERROR)
        throw JobError(QStringLiteral("读取 WAV 文件失败 %1: %2").arg(shown(path_), sndfile_text(sf_)));
}

std::int64_t Reader::read(std::int16_t* samples, std::int64_t frames)
{
    const std::int64_t got = sf_readf_short(sf_, samples, frames);
    check_read(frames, got);
    return got;
}

std::int64_t Reader::read(std::int32_t* samples, std::int64_t frames)
{
    const std::int64_t got = sf_readf_int(sf_, samples, frames);
    check_read(frames, got);
    return got;
}

Writer::Writer(const QString& path, int channels, int rate, int sample_bytes) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw JobError(QStringLiteral("无法写入音频文件 %1: %2").arg(shown(path_), file_.errorString()));
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | (sample_bytes == 4 ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16);
    sf_ = sf_open_virtual(&qfile_io, SFM_WRITE, &info, &file_);
    if (!sf_)
        throw JobError(QStringLiteral("无法写入 WAV 文件 %1: %2").arg(shown(path_), sndfile_text(nullptr)));
}

Writer::~Writer()
{
    if (sf_)
        sf_close(sf_);
}

void Writer::check_write(std::int64_t wanted, std::int64_t got) const
{
    if (got != wanted)
        throw JobError(QStringLiteral("写入 WAV 文件失败 %1: %2").arg(shown(path_), sndfile_text(sf_)));
}

void Writer::write(const std::int16_t* samples, std::int64_t frames)
{
    check_write(frames, sf_writef_short(sf_, samples, frames));
}

void Writer::write(const std::int32_t* samples, std::int64_t frames)
{
    check_write(frames, sf_writef_int(sf_, samples, frames));
}

void Writer::close()
{
    if (!sf_)
        return;
    const int closed = sf_close(sf_);
    // Keeps the destructor from closing the handle again if the check below throws.
    sf_ = nullptr;
    // The order matters: sf_close() writes the final header into the QFile, flush() pushes its
    // buffer out, and only then can error() cover both.
    if (closed != 0 || !file_.flush() || file_.error() != QFileDevice::NoError)
        throw JobError(QStringLiteral("写入 WAV 文件失败 %1: %2").arg(shown(path_), file_.errorString()));
    file_.close();
}

}  // namespace wav_io

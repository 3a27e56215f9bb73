/*
 * Reads and writes integer PCM WAV files through libsndfile, whose file access goes back to a
 * QFile through the vio_ callbacks. A callback that fails to read or write leaves the reason in
 * the IoFile and reports a short count; Reader and Writer look there after the library returns and
 * throw a JobError. Reader parses the header on its own first, then requires libsndfile to reach
 * the same figures. Writer charges each block against a byte budget before writing it, and its
 * owner must call close(), because the destructor drops errors.
 */
#include "video_processor/wav/wav_io.h"

#include "video_processor/job_error.h"
#include "video_processor/output/io_error.h"
#include "video_processor/wav/wav_header.h"

#include <QDir>

#include <sndfile.h>

#include <cstdio>
#include <limits>

namespace wav_io {
namespace {

// Room kept for the header and the chunks around the data of a plain RIFF file.
constexpr std::int64_t RIFF_HEADER_ROOM = 1024;
constexpr auto RIFF_DATA_LIMIT = static_cast<std::int64_t>(wav_header::RIFF_SIZE_LIMIT) - RIFF_HEADER_ROOM;

// libsndfile reaches the file through QFile, so names in any script open the
// same way on every platform. The first failure is kept in our words: libsndfile
// itself only ever says that something failed.
IoFile& io_of(void* user) { return *static_cast<IoFile*>(user); }

void note_failure(IoFile& io)
{
    if (io.failure.isEmpty())
        io.failure = io_failure_text(io.file);
}

sf_count_t vio_length(void* user) { return io_of(user).file.size(); }

sf_count_t vio_seek(sf_count_t offset, int whence, void* user)
{
    QFile& file = io_of(user).file;
    if (file.isSequential())
        return -1;
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file.pos();
    else if (whence == SEEK_END)
        base = file.size();
    // Offsets come from the file's own header and may be anything.
    if (offset > 0 && base > std::numeric_limits<qint64>::max() - offset)
        return -1;
    const qint64 target = base + offset;  // base >= 0: a negative offset cannot overflow
    if (target < 0 || !file.seek(target))
        return -1;
    return file.pos();
}

sf_count_t vio_read(void* data, sf_count_t count, void* user)
{
    IoFile& io = io_of(user);
    const qint64 got = io.file.read(static_cast<char*>(data), count);
    if (got < 0) {
        note_failure(io);
        // libsndfile takes 0 as the end of the file; the noted failure lets check_read() tell the
        // two apart.
        return 0;
    }
    return got;
}

sf_count_t vio_write(const void* data, sf_count_t count, void* user)
{
    IoFile& io = io_of(user);
    const auto* bytes = static_cast<const char*>(data);
    sf_count_t done = 0;
    // A short write is retried once more so that its cause (a full disk) is known.
    while (done < count) {
        const qint64 put = io.file.write(bytes + done, count - done);
        // Zero counts as failure too, or the loop might not end. If 1000 of 4096 bytes go out, the
        // next turn asks for the other 3096 and, failing, notes why; 1000 is returned.
        if (put <= 0) {
            note_failure(io);
            break;
        }
        done += put;
    }
    return done;
}

sf_count_t vio_tell(void* user) { return io_of(user).file.pos(); }

// One table serves every open file; the IoFile passed as the user pointer tells them apart.
SF_VIRTUAL_IO qfile_io{vio_length, vio_seek, vio_read, vio_write, vio_tell};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Which integer width a format holds, or 0 when it is anything we do not take.
int pcm_width(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_RF64)
        return 0;
    if ((format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG)  // RIFX
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_32: return 4;
    default: return 0;
    }
}

}  // namespace

Container container_for(std::int64_t frames, int channels, int sample_bytes)
{
    const std::int64_t frame_bytes = std::int64_t{channels} * sample_bytes;
    // Dividing the limit avoids overflow in frames * frame_bytes. For 16-bit stereo the limit is
    // 4294966271 / 4 = 1073741567 frames; one more gives RF64.
    return frame_bytes > 0 && frames > RIFF_DATA_LIMIT / frame_bytes ? Container::Rf64 : Container::Wav;
}

Reader::Reader(const QString& path) : path_(path)
{
    io_.file.setFileName(path);
    if (!io_.file.open(QIODevice::ReadOnly))
        throw JobError(QStringLiteral("无法打开音频文件 %1: %2").arg(shown(path_), io_failure_text(io_.file)));
    const wav_header::Layout layout = wav_header::read(io_.file, io_.file.size(), shown(path_));
    // The header walk moved the position, and libsndfile is to start at the first byte.
    if (!io_.file.seek(0))
        throw JobError(wav_header::refusal(shown(path_), io_failure_text(io_.file)));
    SF_INFO info{};
    // libsndfile keeps the address of io_ until sf_close(), so the object must stay in place; the
    // deleted copy operations ensure that.
    sf_ = sf_open_virtual(&qfile_io, SFM_READ, &info, &io_);
    if (!sf_)
        throw JobError(
            wav_header::refusal(shown(path_), io_.failure.isEmpty() ? QStringLiteral("文件格式无效") : io_.failure));
    // 0 for an unaccepted format, which cannot equal the 2 or 4 in layout and so fails the
    // comparison below.
    sample_bytes_ = pcm_width(info.format);
    channels_ = info.channels;
    rate_ = info.samplerate;
    frames_ = info.frames;
    // What libsndfile makes of the header must be what we read in it.
    if (sample_bytes_ != layout.sample_bytes || channels_ != layout.channels || rate_ != layout.rate ||
        frames_ != layout.frames) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sf_close(sf_);
        sf_ = nullptr;
        throw JobError(wav_header::refusal(
            shown(path_),
            QStringLiteral("文件头前后矛盾（声明 %1 帧，读出 %2 帧）").arg(layout.frames).arg(info.frames)));
    }
}

Reader::~Reader()
{
    if (sf_)
        sf_close(sf_);
}

void Reader::check_read(std::int64_t wanted, std::int64_t got)
{
    // Looked at first, since vio_read() passed the failure on as a mere end of data.
    if (!io_.failure.isEmpty())
        throw JobError(QStringLiteral("读取 WAV 文件失败 %1: %2").arg(shown(path_), io_.failure));
    if (got < 0 || sf_error(sf_) != SF_ERR_NO_ERROR)
        throw JobError(QStringLiteral("读取 WAV 文件失败 %1: 数据无法解码").arg(shown(path_)));
    frames_read_ += got;
    // A short block is normal at the end: 1000 frames read by 400 arrive as 400, 400 and 200. If
    // the last brings 150, the total of 950 falls short and this throws.
    if (got < wanted && frames_read_ < frames_)
        throw JobError(wav_header::refusal(
            shown(path_), QStringLiteral("文件不完整（头部声明 %1 帧，只读到 %2 帧）").arg(frames_).arg(frames_read_)));
}

// The overload should match sample_bytes(); libsndfile converts the samples when the widths
// differ.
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

Writer::Writer(const QString& path, int channels, int rate, int sample_bytes, Container container,
               const QString& shown_as)
    : path_(shown_as.isEmpty() ? path : shown_as)
{
    io_.file.setFileName(path);
    // Unbuffered: a write that fails, fails where libsndfile can see it.
    if (!io_.file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        throw JobError(QStringLiteral("无法写入音频文件 %1: %2").arg(shown(path_), io_failure_text(io_.file)));
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = (container == Container::Rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
                  (sample_bytes == 4 ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16);
    frame_bytes_ = std::int64_t{channels} * sample_bytes;
    bytes_left_ = container == Container::Rf64 ? std::numeric_limits<std::int64_t>::max() : RIFF_DATA_LIMIT;
    sf_ = sf_open_virtual(&qfile_io, SFM_WRITE, &info, &io_);
    if (!sf_)
        fail();
}

Writer::~Writer()
{
    if (sf_)
        sf_close(sf_);
}

void Writer::fail() const
{
    const QString reason = io_.failure.isEmpty() ? QStringLiteral("文件格式无效或无法写入") : io_.failure;
    throw JobError(QStringLiteral("写入 WAV 文件失败 %1: %2").arg(shown(path_), reason));
}

void Writer::check_write(std::int64_t wanted, std::int64_t got)
{
    if (got != wanted)
        fail();
}

void Writer::make_room(std::int64_t frames)
{
    // Refused before any of the block is written. With 10 bytes left and 4 per frame, 2 frames
    // pass and leave 2 bytes, while 3 are refused.
    if (frames > bytes_left_ / frame_bytes_)
        throw JobError(QStringLiteral("写入 WAV 文件失败 %1: 数据超过 WAV 文件的 4 GiB 上限").arg(shown(path_)));
    bytes_left_ -= frames * frame_bytes_;
}

void Writer::write(const std::int16_t* samples, std::int64_t frames)
{
    make_room(frames);
    check_write(frames, sf_writef_short(sf_, samples, frames));
}

void Writer::write(const std::int32_t* samples, std::int64_t frames)
{
    make_room(frames);
    check_write(frames, sf_writef_int(sf_, samples, frames));
}

void Writer::close()
{
    if (!sf_)
        return;
    // Closing writes the final header, so a write can still fail here; hence both the result and
    // the noted failure are checked.
    const int closed = sf_close(sf_);
    // Cleared before fail() can throw, so that the destructor does not close the handle twice.
    sf_ = nullptr;
    if (closed != 0 || !io_.failure.isEmpty())
        fail();
    if (io_.file.error() != QFileDevice::NoError) {
        note_failure(io_);
        fail();
    }
    io_.file.close();
}

}  // namespace wav_io

/*
 * Walks the chunks of a RIFF or RF64 file and reduces them to a Layout, throwing a JobError at the
 * first thing it does not accept. read() drives the walk: Reading fetches small bounded pieces of
 * the device, field() decodes numbers from them, and parse_format() and check_format() handle the
 * format chunk. The samples themselves are not read; the walk notes where they start and how long
 * they claim to be, and that claim is compared with the file's size afterwards.
 */
#include "video_processor/wav/wav_header.h"

#include "video_processor/job_error.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace wav_header {
namespace {

constexpr std::uint16_t FORMAT_PCM = 0x0001;
constexpr std::uint16_t FORMAT_FLOAT = 0x0003;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// A header with more chunks than this before its data is not a sound file.
constexpr int MAX_CHUNKS = 4096;

// Chunk heads and the small chunks read here are never longer than this.
constexpr qsizetype MAX_READ = 64;

// A few bytes of the header, read whole or not at all.
struct Bytes {
    std::array<char, MAX_READ> data{};
    // Bytes actually filled; field() measures against this, not against the array.
    qsizetype size = 0;

    // The view points into this object and is not range-checked, so the Bytes must outlive it and
    // the caller must stay within what it asked for.
    QByteArrayView view(qsizetype at, qsizetype count) const { return QByteArrayView(data.data() + at, count); }
};

struct Reading {
    QIODevice& device;
    std::int64_t size;
    QString path;

    [[noreturn]] void refuse(const QString& reason) const { throw JobError(refusal(path, reason)); }

    Bytes bytes_at(std::int64_t offset, std::int64_t count) const
    {
        Bytes b;
        // offset is known to lie within the file before it is subtracted, and offset + count is
        // not formed, so huge values cannot overflow. With size 50 and offset 44, a count of 8
        // exceeds the 6 bytes left and is refused.
        if (count > MAX_READ || offset < 0 || offset > size || count > size - offset || !device.seek(offset) ||
            device.read(b.data.data(), count) != count)
            refuse(QStringLiteral("文件头不完整"));
        b.size = static_cast<qsizetype>(count);
        return b;
    }
};

// Little-endian fields; 0 where the bytes end first.
template <typename T>
T field(const Bytes& b, qsizetype at)
{
    T value{};
    // In an 8-byte chunk head, a 32-bit field at 4 fits exactly (8 - 4 = 4), while one at 6 would
    // leave value at 0.
    if (at >= 0 && at <= MAX_READ - static_cast<qsizetype>(sizeof(T)) &&
        b.size - at >= static_cast<qsizetype>(sizeof(T)))
        std::memcpy(&value, b.data.data() + at, sizeof(T));
    return qFromLittleEndian(value);
}

std::uint16_t u16(const Bytes& b, qsizetype at) { return field<std::uint16_t>(b, at); }
std::uint32_t u32(const Bytes& b, qsizetype at) { return field<std::uint32_t>(b, at); }
std::uint64_t u64(const Bytes& b, qsizetype at) { return field<std::uint64_t>(b, at); }

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int block_align = 0;
    int bits = 0;
};

Format parse_format(const Reading& r, const Bytes& chunk)
{
    if (chunk.size < 16)
        r.refuse(QStringLiteral("格式块不完整"));
    Format f;
    f.tag = u16(chunk, 0);
    f.channels = u16(chunk, 2);
    f.rate = u32(chunk, 4);
    f.block_align = u16(chunk, 12);
    f.bits = u16(chunk, 14);
    if (f.tag == FORMAT_EXTENSIBLE) {
        // The sub-format GUID fills bytes 24 to 39, so an extensible chunk must have all 40.
        if (chunk.size < 40)
            r.refuse(QStringLiteral("格式块不完整"));
        f.tag = u16(chunk, 24);  // the sub-format GUID begins with the plain format code
    }
    return f;
}

// Must pass before read() divides by the frame size: once it returns, block_align is at least 2
// and at most 64 * 32 / 8 = 256.
void check_format(const Reading& r, const Format& f)
{
    if (f.channels == 0 || f.channels > MAX_CHANNELS)
        r.refuse(QStringLiteral("声道数无效（%1）").arg(f.channels));
    if (f.rate == 0 || f.rate > static_cast<std::uint32_t>(MAX_RATE))
        r.refuse(QStringLiteral("采样率无效（%1 Hz）").arg(f.rate));
    if (f.tag == FORMAT_FLOAT)
        r.refuse(QStringLiteral("不支持的 WAV 格式：%1 位浮点").arg(f.bits));
    if (f.tag != FORMAT_PCM)
        r.refuse(QStringLiteral("不支持的 WAV 格式：编码 0x%1").arg(f.tag, 4, 16, QLatin1Char('0')));
    if (f.bits != 16 && f.bits != 32)
        r.refuse(QStringLiteral("不支持的 WAV 格式：%1 位整数（只接受 16 位或 32 位）").arg(f.bits));
    if (f.block_align != f.channels * f.bits / 8)
        r.refuse(QStringLiteral("格式块无效（每帧 %1 字节）").arg(f.block_align));
}

}  // namespace

QString refusal(const QString& shown_path, const QString& reason)
{
    return QStringLiteral("无法读取 WAV 文件 %1：%2").arg(shown_path, reason);
}

Layout read(QIODevice& device, std::int64_t size, const QString& shown_path)
{
    const Reading r{device, size, shown_path};
    if (size < 12)
        r.refuse(size == 0 ? QStringLiteral("文件是空的") : QStringLiteral("不是 WAV 文件"));
    const Bytes head = r.bytes_at(0, 12);
    const QByteArrayView riff = head.view(0, 4);
    const bool wave = head.view(8, 4) == "WAVE";
    if (riff == "RIFX" && wave)
        r.refuse(QStringLiteral("不支持的 WAV 格式：大端字节序"));
    if ((riff != "RIFF" && riff != "RF64") || !wave)
        r.refuse(QStringLiteral("不是 WAV 文件"));

    Layout layout;
    layout.rf64 = riff == "RF64";
    std::optional<Format> format;
    std::optional<std::uint64_t> ds64_data;
    std::int64_t pos = 12;
    std::int64_t data_offset = -1;
    std::uint64_t stated = 0;
    bool stated_unknown = false;
    // The format may follow the data, so finding one of them is not enough to end the walk.
    for (int chunks = 0; chunks < MAX_CHUNKS && (data_offset < 0 || !format); ++chunks) {
        if (size - pos < 8) {
            if (!format)
                r.refuse(QStringLiteral("缺少格式块"));
            r.refuse(QStringLiteral("缺少数据块"));
        }
        const Bytes header = r.bytes_at(pos, 8);
        const QByteArrayView id = header.view(0, 4);
        std::uint64_t length = u32(header, 4);
        const std::int64_t body = pos + 8;
        // Only an RF64 file's first chunk is taken as the 64-bit length chunk; the data length is
        // the second 64-bit number in it, hence at least 16 bytes.
        if (id == "ds64" && layout.rf64 && chunks == 0) {
            const Bytes ds64 = r.bytes_at(body, std::min<std::int64_t>(static_cast<std::int64_t>(length), 28));
            if (ds64.size < 16)
                r.refuse(QStringLiteral("RF64 长度块不完整"));
            ds64_data = u64(ds64, 8);
        } else if (id == "fmt ") {
            format =
                parse_format(r, r.bytes_at(body, std::min<std::int64_t>(static_cast<std::int64_t>(length), MAX_READ)));
            check_format(r, *format);
        } else if (id == "data") {
            data_offset = body;
            // In RF64 the all-ones 32-bit length means that the real one is in ds64; any other
            // value is used as it stands.
            if (layout.rf64 && length == RIFF_SIZE_LIMIT) {
                if (!ds64_data)
                    r.refuse(QStringLiteral("RF64 文件缺少长度块"));
                length = *ds64_data;
            } else if (!layout.rf64 && length == RIFF_SIZE_LIMIT) {
                stated_unknown = true;  // a streamed file: the writer could not go back
            }
            stated = length;
            if (format)
                break;
        }
        // Tested before the cast below, because a ds64 length can exceed what a signed 64-bit
        // integer holds.
        if (length > static_cast<std::uint64_t>(size - body))
            break;  // data running to the end (checked below) or a chunk past it
        // Chunks start on even offsets: a body of 5 bytes is followed by one pad byte, so the walk
        // moves 6.
        pos = body + static_cast<std::int64_t>(length) + static_cast<std::int64_t>(length & 1);
    }
    if (!format)
        r.refuse(QStringLiteral("缺少格式块"));
    if (data_offset < 0)
        r.refuse(QStringLiteral("缺少数据块"));
    check_format(r, *format);

    layout.channels = format->channels;
    layout.rate = static_cast<int>(format->rate);
    layout.sample_bytes = format->bits / 8;
    layout.data_offset = data_offset;
    const auto present = static_cast<std::uint64_t>(size - data_offset);
    const auto frame = static_cast<std::uint64_t>(format->block_align);
    // Past 4 GiB a plain RIFF header cannot state the length: what it says is
    // a wrapped or placeholder value, and the sound would end early.
    if (!layout.rf64 && static_cast<std::uint64_t>(size) > RIFF_SIZE_LIMIT)
        r.refuse(QStringLiteral("超过 4 GiB 的 WAV 文件无法记录其长度（需要 RF64 格式）"));
    // Only whole frames count: 1003 bytes at 4 per frame become 1000, or 250 frames.
    if (stated_unknown)
        stated = present - present % frame;
    if (stated > present)
        r.refuse(
            QStringLiteral("文件不完整（头部声明 %1 帧，文件只有 %2 帧）").arg(stated / frame).arg(present / frame));
    layout.frames = static_cast<std::int64_t>(stated / frame);
    return layout;
}

}  // namespace wav_header

#include "widgets/frame_buffers.h"

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <climits>
#include <cstddef>

namespace {

// Room after each plane for the decoders' reads past its end, and for their
// widest vector alignment (the library pads its own buffers the same way).
constexpr std::size_t PLANE_PADDING = 16 + 64 - 1;

// One picture layout's pools, one per plane.
struct PoolSet {
    int format = -1;
    int width = 0;
    int height = 0;
    std::array<int, 4> linesize{};
    std::array<AVBufferPool*, 4> pools{};

    void release()
    {
        // A pool lives on until the buffers it handed out come back.
        for (AVBufferPool*& pool : pools)
            av_buffer_pool_uninit(&pool);
        format = -1;
    }
    ~PoolSet() { release(); }
};

// One layout per thread: a thumbnail worker decodes one file at a time, and
// files of one batch mostly share a size.
thread_local PoolSet kept;

// The layout the library's default allocator would give: dimensions aligned
// for the codec, line sizes widened until every plane meets its alignment.
bool prepare(PoolSet& set, AVCodecContext& decoder, const AVFrame& frame)
{
    int width = frame.width;
    int height = frame.height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(&decoder, &width, &height, align);
    std::array<int, 4> linesize{};
    for (bool unaligned = true; unaligned;) {
        if (av_image_fill_linesizes(linesize.data(), static_cast<AVPixelFormat>(frame.format), width) < 0)
            return false;
        unaligned = false;
        for (int i = 0; i < 4; ++i)
            unaligned = unaligned || (align[i] > 0 && linesize[i] % align[i] != 0);
        width += width & ~(width - 1);  // the next wider power-of-two step
    }
    std::array<std::ptrdiff_t, 4> line{};
    for (int i = 0; i < 4; ++i)
        line[i] = linesize[i];
    std::array<std::size_t, 4> size{};
    if (av_image_fill_plane_sizes(size.data(), static_cast<AVPixelFormat>(frame.format), height, line.data()) < 0)
        return false;

    set.release();
    for (int i = 0; i < 4; ++i) {
        if (size[i] == 0)
            continue;
        if (size[i] > static_cast<std::size_t>(INT_MAX) - PLANE_PADDING) {
            set.release();
            return false;
        }
        set.pools[i] = av_buffer_pool_init(size[i] + PLANE_PADDING, av_buffer_allocz);
        if (!set.pools[i]) {
            set.release();
            return false;
        }
    }
    set.linesize = linesize;
    set.format = frame.format;
    set.width = frame.width;
    set.height = frame.height;
    return true;
}

// Plain planar or packed pictures in memory; palettes and hardware frames
// stay with the library's allocator.
bool plain_layout(const AVCodecContext& decoder, int format)
{
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return decoder.codec_type == AVMEDIA_TYPE_VIDEO && (decoder.codec->capabilities & AV_CODEC_CAP_DR1) && described &&
           !(described->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM));
}

int reused_buffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    if (!plain_layout(*decoder, frame->format))
        return avcodec_default_get_buffer2(decoder, frame, flags);
    if ((kept.format != frame->format || kept.width != frame->width || kept.height != frame->height) &&
        !prepare(kept, *decoder, *frame))
        return avcodec_default_get_buffer2(decoder, frame, flags);

    int plane = 0;
    for (; plane < 4 && kept.pools[plane]; ++plane) {
        frame->buf[plane] = av_buffer_pool_get(kept.pools[plane]);
        if (!frame->buf[plane]) {
            for (int i = 0; i < plane; ++i)
                av_buffer_unref(&frame->buf[i]);
            return AVERROR(ENOMEM);
        }
        frame->data[plane] = frame->buf[plane]->data;
        frame->linesize[plane] = kept.linesize[plane];
    }
    for (; plane < AV_NUM_DATA_POINTERS; ++plane) {
        frame->data[plane] = nullptr;
        frame->linesize[plane] = 0;
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace

void reuse_frame_buffers(AVCodecContext& decoder)
{
#ifdef Q_OS_WIN
    // The pools live in a thread_local whose destructor frees them when the
    // thread ends. The Windows build (MinGW) crashed at threads' ends in such
    // destructors under Wine (Qt's regular-expression JIT stack, a QString of
    // ours); until that is understood the library's own buffers stay there.
    (void)decoder;
    return;
#endif
    decoder.get_buffer2 = &reused_buffer;
    // Frame threads would each fill pools of their own; slices share the caller's.
    decoder.thread_type &= ~FF_THREAD_FRAME;
}

void release_frame_buffers()
{
#ifndef Q_OS_WIN  // never filled there; touching the thread_local would create it
    kept.release();
#endif
}

#include "widgets/frame_image.h"

#include "widgets/sws_holder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <cstdint>

namespace {

constexpr int ROW_BLOCK = 64;

// The coefficients for the frame's matrix; frames that do not say take
// libswscale's default (BT.601), as the program's scaler does.
const int* coefficients_for(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709: return sws_getCoefficients(SWS_CS_ITU709);
    case AVCOL_SPC_FCC: return sws_getCoefficients(SWS_CS_FCC);
    case AVCOL_SPC_SMPTE240M: return sws_getCoefficients(SWS_CS_SMPTE240M);
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return sws_getCoefficients(SWS_CS_BT2020);
    default: return sws_getCoefficients(SWS_CS_DEFAULT);
    }
}

// Sets the source's matrix and range; the RGB side stays full range.
void use_frame_colours(SwsContext& context, const AVFrame& frame)
{
    int* inv_table = nullptr;
    int* table = nullptr;
    int src_range = 0;
    int dst_range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(&context, &inv_table, &src_range, &table, &dst_range, &brightness, &contrast,
                                 &saturation) < 0)
        return;  // an RGB source: nothing to choose
    if (frame.color_range == AVCOL_RANGE_JPEG)
        src_range = 1;
    else if (frame.color_range == AVCOL_RANGE_MPEG)
        src_range = 0;
    const auto space = static_cast<AVColorSpace>(frame.colorspace);
    sws_setColorspaceDetails(&context, coefficients_for(space), src_range, table, dst_range, brightness, contrast,
                             saturation);
}

}  // namespace

QImage frame_to_image(const AVFrame& frame)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (frame.width <= 0 || frame.height <= 0 || !av_pix_fmt_desc_get(format))
        return {};
    // The fast converter writes whole blocks of pixels, past the end of a row
    // of odd width: convert into rows rounded up, and cut to size afterwards.
    const int padded_width = (frame.width + ROW_BLOCK - 1) / ROW_BLOCK * ROW_BLOCK;
    QImage image(padded_width, frame.height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // Same size: libswscale's fast unscaled converter runs. Its plain chroma
    // upsampling costs nothing visible once the frame is scaled down to a
    // tile, and a tenth of the time of full chroma interpolation.
    const int flags = SWS_BICUBIC;
    const av::Scaler context(sws_getContext(frame.width, frame.height, format, frame.width, frame.height,
                                            AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr));
    if (!context)
        return {};
    use_frame_colours(*context, frame);
    const std::array<std::uint8_t*, 4> dst{image.bits(), nullptr, nullptr, nullptr};
    const std::array<int, 4> dst_stride{static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows =
        sws_scale(context.get(), frame.data, frame.linesize, 0, frame.height, dst.data(), dst_stride.data());
    if (rows != frame.height)
        return {};
    return padded_width == frame.width ? image : image.copy(0, 0, frame.width, frame.height);
}

#pragma once

// An owner for libswscale's context, next to the owners of the other FFmpeg
// objects (av_holders.h), for the picture side that only the tiles use.
extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>

namespace av {

struct ScalerFreer {
    void operator()(SwsContext* s) const noexcept { sws_freeContext(s); }
};
// A scaling/conversion context (sws_getContext).
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

}  // namespace av

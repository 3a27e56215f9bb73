#pragma once

#include "video_processor/cancel_token.h"

// The error a job ends with when its CancelToken is set.
[[noreturn]] void throw_cancelled();
void throw_if_cancelled(const CancelToken* cancel);

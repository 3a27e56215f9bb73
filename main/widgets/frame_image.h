#pragma once

#include <QImage>

struct AVFrame;

// A decoded video frame as an RGB image of the same size, with the frame's
// own colour matrix and range. Null for a frame whose size or pixel format
// cannot be converted.
QImage frame_to_image(const AVFrame& frame);

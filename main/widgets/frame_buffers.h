#pragma once

struct AVCodecContext;

// Makes `decoder` take its picture buffers from pools that the calling thread
// keeps from one decoder to the next. Each thumbnail opens a decoder of its
// own; with the library's own pools every one of them would allocate, zero and
// fault in a full set of picture buffers again, which costs more CPU than the
// few frames it decodes. Call before avcodec_open2, on the thread that decodes.
// Decoders that cannot take outside buffers keep the library's.
void reuse_frame_buffers(AVCodecContext& decoder);

// Lets the calling thread's kept buffers go, for a thread that has no more
// files to grab for now (they would otherwise stay allocated while it waits).
void release_frame_buffers();

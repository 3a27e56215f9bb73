#pragma once

#include <QByteArrayView>

// A progressive JPEG is decoded scan by scan, and each scan walks over every
// block of the picture: a few megabytes of tiny scans cost the decoder many
// minutes. Normal encoders write 1 scan (baseline) to about 10 (progressive).

// Upper bound on the scans a JPEG decoder finds in `bytes`: the number of SOS
// markers (FF DA) anywhere in them, since the entropy-coded data never holds
// that pair. 0 when `bytes` is no JPEG (does not start with SOI).
qsizetype count_jpeg_scans(QByteArrayView bytes);

/*
 * Counts JPEG scans by searching the raw bytes for marker pairs, without decoding anything.
 */
#include "workspace/jpeg_scans.h"

qsizetype count_jpeg_scans(QByteArrayView bytes)
{
    if (!bytes.startsWith(QByteArrayView("\xff\xd8")))
        return 0;
    qsizetype scans = 0;
    // Resuming at i + 1 lets FF FF DA count once; a final lone FF ends the loop.
    for (qsizetype i = bytes.indexOf('\xff'); i >= 0 && i + 1 < bytes.size(); i = bytes.indexOf('\xff', i + 1))
        if (static_cast<unsigned char>(bytes[i + 1]) == 0xda)
            ++scans;
    return scans;
}

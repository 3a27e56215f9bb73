#pragma once

#include <QByteArray>
#include <QImage>
#include <QSslConfiguration>
#include <QUrl>

class BackgroundThreads;
class QLabel;

// The signed-in user's round avatar. The fetch blocks and belongs on a
// background thread; every failure gives a null image and nothing else.
namespace avatar {

inline constexpr int SIDE = 32;                       // the avatar's width and height
inline constexpr int TIMEOUT_MS = 5000;               // per connect and per wait for data
inline constexpr int DEADLINE_MS = 30000;             // for the whole download
inline constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;  // a longer body is refused
inline constexpr int MAX_SOURCE_SIDE = 4096;          // a larger declared image is refused
inline constexpr qsizetype MAX_JPEG_SCANS = 100;      // a JPEG with more scans is refused undecoded

// Only http and https addresses are fetched (never file:, data: or others).
bool fetchable(const QUrl& url);

// GET with "User-Agent: Mozilla"; https is verified with `tls`. Decoded and
// made round; null on any failure.
QImage fetch(const QUrl& url, const QSslConfiguration& tls, int timeout_ms = TIMEOUT_MS);

// Decodes an image file's bytes, refusing sizes beyond MAX_SOURCE_SIDE and
// JPEGs of more than MAX_JPEG_SCANS scans before any pixel is read.
QImage decode(const QByteArray& bytes);

// Lanczos to SIDE x SIDE, then a filled ellipse in (0, 0)-(SIDE-1, SIDE-1) as
// the alpha channel.
QImage make_round(const QImage& image);

}  // namespace avatar

// Fetches the avatar at `url` on one of `threads` and puts it into `label` in
// place of its text. Nothing happens for an empty or unfetchable address or
// a failed fetch, nor when the label is gone before the picture arrives.
void load_avatar(BackgroundThreads& threads, const QSslConfiguration& tls, QLabel& label, const QString& url);

#pragma once

#include <QImage>
#include <QString>

// The sign-in QR code of `data` as a size x size image, light modules on the
// QR box's dark background; a null image when it cannot be made (text too
// long for any QR version at level M, no memory). Any thread.
QImage make_qr_image(const QString& data, int size);

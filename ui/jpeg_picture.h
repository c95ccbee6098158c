// JPEG pictures decoded by libjpeg. A picture that libjpeg reports damaged (an error or a warning),
// that is not colour or greyscale, or whose size is out of all proportion gives a null image; libjpeg
// never ends the program.
#pragma once

#include <QByteArray>
#include <QImage>

namespace qb::ui {

QImage decodeJpeg(const QByteArray &bytes);

} // namespace qb::ui

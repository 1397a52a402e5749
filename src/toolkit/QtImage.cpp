/*
 * Wraps the decoded RGBA pixels in a QImage with a row stride of four bytes per pixel, then copies
 * them so the result does not point into the RgbaImage. PixmapFromPng then tags the pixmap with
 * the given ratio.
 */
#include "toolkit/QtImage.h"

namespace tavelo {

QImage ToQImage(const RgbaImage& image) {
    if (image.empty()) {
        return {};
    }
    return QImage(image.pixels.data(), image.width, image.height, image.width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

QPixmap PixmapFromPng(std::string_view pngBytes, qreal devicePixelRatio) {
    QPixmap pixmap = QPixmap::fromImage(ToQImage(DecodePng(pngBytes)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace tavelo

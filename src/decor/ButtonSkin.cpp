/*
 * Cuts a strip picture into four frames of equal size, side by side from its left edge, and gives
 * them to a button, once at the given size and, when a larger strip is given, again at two device
 * pixels per frame pixel.
 */
#include "decor/ButtonSkin.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

#include "platform/PngImage.h"
#include "toolkit/QtImage.h"

namespace tavelo {

namespace {

constexpr int kFrames = 4;

// The four frames of the strip, at `ratio` device pixels to the frame's pixel.
std::array<QPixmap, kFrames> CutFrames(std::string_view strip, int frameWidth, int frameHeight,
                                       int ratio) {
    const int width = frameWidth * ratio;
    const int height = frameHeight * ratio;
    const QImage picture = ToQImage(DecodePng(strip));

    // The whole strip over the title bar's colour, at least as large as the four frames.
    QImage source(std::max(picture.width(), kFrames * width), std::max(picture.height(), height),
                  QImage::Format_RGB32);
    // The fill covers whatever the picture does not: a strip that fails to decode, or one 100 wide
    // for frames 38 wide (152 needed), still gives four full frames.
    source.fill(kTitleBarColour);
    if (!picture.isNull()) {
        QPainter painter(&source);
        painter.drawImage(0, 0, picture);
    }

    std::array<QPixmap, kFrames> frames;
    for (int i = 0; i < kFrames; ++i) {
        // Frame i starts at i * width; at ratio 2 with frames 38 wide, frame 2 starts at x = 152.
        frames[i] = QPixmap::fromImage(source.copy(i * width, 0, width, height));
        frames[i].setDevicePixelRatio(ratio);
    }
    return frames;
}

}  // namespace

void ApplyButtonSkin(PictureButton* button, std::string_view strip, int frameWidth, int frameHeight,
                     std::string_view largeStrip) {
    if (button == nullptr) {
        return;
    }
    // Sizes below 1 become 1, so no frame is cut empty.
    frameWidth = std::max(frameWidth, 1);
    frameHeight = std::max(frameHeight, 1);
    const auto frames = CutFrames(strip, frameWidth, frameHeight, 1);
    button->setPictures(frames[0], frames[1], frames[2], frames[3]);
    if (!largeStrip.empty()) {
        const auto large = CutFrames(largeStrip, frameWidth, frameHeight, 2);
        button->setPictures(large[0], large[1], large[2], large[3]);
    }
}

}  // namespace tavelo

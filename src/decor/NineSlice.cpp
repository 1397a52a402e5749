/*
 * Cuts a picture into a 3 x 3 grid at the margins and draws each cell into the matching cell of
 * the target rectangle, so the corners keep their size while the edges and the middle stretch.
 * When no margins are given, DrawNineSlice takes them from DefaultNineSliceMargins at the
 * picture's drawn size and scales them to its device pixels. It then works out every piece's
 * source and destination from those margins.
 */
#include "decor/NineSlice.h"

#include <algorithm>

namespace tavelo {

NineSliceMargins DefaultNineSliceMargins(int imageWidth, int imageHeight) {
    // Both sides must pass a threshold: 100 x 60 fails the 80 test but passes the 50 one, giving
    // {10, 10, 90, 50}.
    int margin = 5;
    if (imageWidth > 80 && imageHeight > 80) {
        margin = 20;
    } else if (imageWidth > 50 && imageHeight > 50) {
        margin = 10;
    }
    return {margin, margin, imageWidth - margin, imageHeight - margin};
}

void DrawNineSlice(QPainter& graphics, const QImage* image, int x, int y, float width, float height,
                   std::optional<NineSliceMargins> margins) {
    if (image == nullptr || image->isNull()) {
        return;
    }
    const int iw = image->width();
    const int ih = image->height();
    // How many of the picture's pixels make one pixel where it is drawn.
    const int ratio = std::max(1, qRound(image->devicePixelRatio()));
    NineSliceMargins m;
    if (margins) {
        m = *margins;
    } else {
        // Margins are chosen at the drawn size and scaled back. A 120 x 120 picture at ratio 2 is
        // drawn 60 x 60 and gets margin 10, so m becomes {20, 20, 100, 100} and its corners are
        // drawn 10 pixels wide. A ratio of 1.5 rounds to 2.
        const NineSliceMargins own = DefaultNineSliceMargins(iw / ratio, ih / ratio);
        m = {own.left * ratio, own.top * ratio, iw - (iw / ratio - own.right) * ratio,
             ih - (ih / ratio - own.bottom) * ratio};
    }
    const int cw = m.right - m.left;
    const int ch = m.bottom - m.top;
    const int rw = iw - m.right;
    const int bh = ih - m.bottom;
    // The corners' sizes where they are drawn.
    const float left = float(m.left) / ratio;
    const float top = float(m.top) / ratio;
    const float rightWidth = float(rw) / ratio;
    const float bottomHeight = float(bh) / ratio;
    // The middle column and row get what the corners leave, truncated to whole pixels: a 300-wide
    // target with 10-pixel corners gives dw = 280, into which the middle's 80 device pixels are
    // stretched.
    const int dw = static_cast<int>(width - left - rightWidth);
    const int dh = static_cast<int>(height - top - bottomHeight);
    const float right = x + width - rightWidth;
    const float bottom = y + height - bottomHeight;

    struct Piece {
        QRectF destination;
        QRectF source;
    };
    // Listed row by row from the top left; each piece pairs a cell of the target with the same
    // cell of the picture, so a zero margin gives pieces with no area that the loop skips.
    const Piece pieces[] = {
        {{float(x), float(y), left, top}, {0, 0, float(m.left), float(m.top)}},
        {{x + left, float(y), float(dw), top}, {float(m.left), 0, float(cw), float(m.top)}},
        {{right, float(y), rightWidth, top}, {float(m.right), 0, float(rw), float(m.top)}},
        {{float(x), y + top, left, float(dh)}, {0, float(m.top), float(m.left), float(ch)}},
        {{x + left, y + top, float(dw), float(dh)},
         {float(m.left), float(m.top), float(cw), float(ch)}},
        {{right, y + top, rightWidth, float(dh)},
         {float(m.right), float(m.top), float(rw), float(ch)}},
        {{float(x), bottom, left, bottomHeight}, {0, float(m.bottom), float(m.left), float(bh)}},
        {{x + left, bottom, float(dw), bottomHeight},
         {float(m.left), float(m.bottom), float(cw), float(bh)}},
        {{right, bottom, rightWidth, bottomHeight},
         {float(m.right), float(m.bottom), float(rw), float(bh)}},
    };
    for (const Piece& piece : pieces) {
        // A negative size would draw the piece mirrored: a target smaller than the corners
        // gets the corners alone.
        if (piece.destination.width() > 0 && piece.destination.height() > 0 &&
            piece.source.width() > 0 && piece.source.height() > 0) {
            graphics.drawImage(piece.destination, *image, piece.source);
        }
    }
}

}  // namespace tavelo

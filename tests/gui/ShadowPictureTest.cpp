/*
 * Checks the drop-shadow painting and the picture helpers it relies on: MemoryImage's decoding of
 * PNG bytes, the two embedded frame pictures of 5 and 10 pixels, DefaultNineSliceMargins, and
 * PaintShadow itself. Shadow builds a QObject that carries the colour and size as dynamic
 * properties. It paints into a transparent premultiplied picture grown by the size on every side.
 * The tests then compare the result pixel by pixel with the loaded frame or with the expected ring
 * colours. ClearOverOwner is the shared check that the owner's rectangle stays untouched. The
 * device-pixel-ratio cases paint the same shadow twice and compare each 2 x 2 block of device
 * pixels with one ordinary pixel.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>
#include <array>
#include <string>

#include "decor/MemoryImage.h"
#include "decor/NineSlice.h"
#include "decor/ShadowPicture.h"
#include "embedded/ShadowFrame10.h"
#include "embedded/ShadowFrame5.h"
#include "platform/PngImage.h"
#include "toolkit/QtImage.h"

namespace tavelo {
namespace {

// Reads through pixelColor, so the result is a straight (unpremultiplied) ARGB value whatever the
// image's format, and expected colours can be written as plain qRgba values.
QRgb At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).rgba();
}

int AlphaAt(const QImage& image, int x, int y) {
    return qAlpha(At(image, x, y));
}

// A failed load is recorded as a test failure, but an empty QImage is still returned, so the
// caller's size assertion fails instead of dereferencing a null handle.
QImage LoadedFrame(std::string_view png) {
    MemoryImage image;
    EXPECT_TRUE(image.Load(png));
    return image.Handle() ? *image.Handle() : QImage();
}

// Paints the shadow of the colour and width for an owner of ownerWidth x ownerHeight.
QImage Shadow(ColourValue colour, int size, int ownerWidth, int ownerHeight, int ratio = 1) {
    // The colour and size travel as named properties on a plain QObject; a test that leaves one
    // unset, such as MissingWidthDrawsNothing, builds its own object.
    QObject shadow;
    shadow.setProperty(kShadowColorProperty, colour);
    shadow.setProperty(kShadowSizeProperty, size);
    // For example, size 5 and owner 567 x 430 at ratio 1 give 577 x 440. At ratio 2 they give 1154
    // x 880 device pixels, which with devicePixelRatio 2 is still 577 x 440 logical.
    QImage picture((ownerWidth + 2 * size) * ratio, (ownerHeight + 2 * size) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // Starting fully transparent means any pixel the shadow leaves alone reads alpha 0, which
    // ClearOverOwner and the "draws nothing" tests depend on.
    picture.fill(Qt::transparent);
    PaintShadow(shadow, picture);
    return picture;
}

// Whether every pixel of the owner's rectangle inside the picture is fully transparent.
bool ClearOverOwner(const QImage& picture, int size) {
    // The loops run over device pixels, so for a ratio-2 picture the caller passes twice the
    // shadow size as the margin.
    for (int y = size; y < picture.height() - size; ++y) {
        for (int x = size; x < picture.width() - size; ++x) {
            if (AlphaAt(picture, x, y) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Each broken input follows a good load, so the checks show that a failed Load drops the earlier
// picture (null handle, width 0) rather than keeping it.
TEST(MemoryImage, RefusesShortAndBrokenBytesAndEndsEmpty) {
    const std::string png(embedded::ShadowFrame5());
    MemoryImage image;
    ASSERT_TRUE(image.Load(png));
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 100);

    // The inputs are empty bytes, a 4-byte prefix, the first half of the file, and 600 copies of
    // one byte value.
    const std::string broken[] = {"", png.substr(0, 4), png.substr(0, png.size() / 2),
                                  std::string(600, '\x89')};
    for (const std::string& bytes : broken) {
        ASSERT_TRUE(image.Load(png));
        EXPECT_FALSE(image.Load(bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(image.Handle(), nullptr);
        EXPECT_EQ(image.Width(), 0);
    }
}

// The 5-pixel frame picture: black where visible, white where clear, the corner fade given
// as its top-left 11 x 11 pixels and mirrored into the other corners, a 5-pixel band between.
TEST(ShadowFramePictures, FiveHasItsCornersBandAndClearMiddle) {
    // Indexed as corner[y][x] for the top-left corner only; the folding below reuses it for the
    // other three corners.
    constexpr std::array<std::array<int, 11>, 11> corner = {{
        {0, 0, 0, 0, 3, 6, 9, 12, 13, 14, 15},
        {0, 0, 1, 7, 11, 16, 21, 25, 28, 30, 31},
        {0, 1, 8, 14, 21, 29, 37, 43, 47, 50, 52},
        {0, 7, 14, 23, 34, 46, 57, 65, 72, 76, 78},
        {2, 11, 21, 34, 50, 66, 81, 93, 102, 107, 110},
        {6, 16, 29, 46, 66, 0, 0, 0, 0, 0, 0},
        {9, 20, 36, 56, 81, 0, 0, 0, 0, 0, 0},
        {11, 24, 42, 65, 93, 0, 0, 0, 0, 0, 0},
        {12, 27, 47, 71, 102, 0, 0, 0, 0, 0, 0},
        {14, 29, 50, 76, 107, 0, 0, 0, 0, 0, 0},
        {14, 30, 52, 78, 110, 0, 0, 0, 0, 0, 0},
    }};
    constexpr int band[] = {15, 31, 53, 79, 111};
    // Straight from the file: drawing would premultiply the clear pixels' white away.
    const QImage frame = ToQImage(DecodePng(embedded::ShadowFrame5()));
    ASSERT_EQ(frame.size(), QSize(100, 100));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // fx and fy fold each coordinate into its distance from the nearer edge. For example,
            // x = 97 gives fx = 2 and reads the same column as x = 2.
            const int fx = std::min(x, 99 - x);
            const int fy = std::min(y, 99 - y);
            int expected = 0;
            // Worked cases: (3, 50) has fy = 49, so it misses the corner, and min is 3, giving
            // band[3] = 79. (50, 50) matches neither branch and expects 0.
            if (fx <= 10 && fy <= 10) {
                expected = corner[fy][fx];
            } else if (std::min(fx, fy) < 5) {
                expected = band[std::min(fx, fy)];
            }
            const QRgb pixel = frame.pixel(x, y);
            ASSERT_EQ(qAlpha(pixel), expected) << "at " << x << ", " << y;
            // Masks off alpha. Pixels with alpha 0 must have white colour bits and all others pure
            // black, which holds only in the file's own unpremultiplied format.
            ASSERT_EQ(pixel & 0xFFFFFF, expected == 0 ? 0xFFFFFFu : 0u) << "at " << x << ", " << y;
        }
    }
}

// Only the straight edges and the clear middle are checked. The two tables differ at depth 9
// alone, so the innermost row is lighter on the bottom and right.
TEST(ShadowFramePictures, TenHasItsBandsAndClearMiddle) {
    constexpr int topLeft[] = {11, 19, 28, 40, 53, 68, 85, 105, 122, 137};
    constexpr int bottomRight[] = {11, 19, 28, 40, 53, 68, 85, 105, 122, 124};
    const QImage frame = LoadedFrame(embedded::ShadowFrame10());
    ASSERT_EQ(frame.size(), QSize(100, 100));
    // Positions 19 to 80 along each edge stay clear of the corners, whose fade these tables do not
    // describe.
    for (int along = 19; along <= 80; ++along) {
        for (int depth = 0; depth < 10; ++depth) {
            EXPECT_EQ(AlphaAt(frame, along, depth), topLeft[depth]);
            EXPECT_EQ(AlphaAt(frame, depth, along), topLeft[depth]);
            EXPECT_EQ(AlphaAt(frame, along, 99 - depth), bottomRight[depth]);
            EXPECT_EQ(AlphaAt(frame, 99 - depth, along), bottomRight[depth]);
        }
    }
    // Everything from 10 to 89 in both directions, inside the 10-pixel band, must be fully clear.
    for (int y = 10; y < 90; ++y) {
        for (int x = 10; x < 90; ++x) {
            ASSERT_EQ(AlphaAt(frame, x, y), 0) << "at " << x << ", " << y;
        }
    }
}

// The rows pin the step points of the margin: 20 at 100 and 81, 10 at 80 and 51, and 5 at 50 and
// 20. right and bottom are slice positions measured from the origin (width minus margin), not
// widths.
TEST(NineSlice, MarginFollowsThePictureSize) {
    struct Row {
        int width, height, margin;
    } const rows[] = {{100, 100, 20}, {81, 81, 20}, {80, 100, 10},
                      {51, 51, 10},   {50, 100, 5}, {20, 20, 5}};
    for (const Row& row : rows) {
        const NineSliceMargins m = DefaultNineSliceMargins(row.width, row.height);
        EXPECT_EQ(m.left, row.margin) << row.width << " x " << row.height;
        EXPECT_EQ(m.top, row.margin);
        EXPECT_EQ(m.right, row.width - row.margin);
        EXPECT_EQ(m.bottom, row.height - row.margin);
    }
}

// The main window's shadow: 567 x 430 grown by 5 on every side.
TEST(PaintShadow, DefaultShadowIsTheFrameInNinePieces) {
    // Black at size 5 is drawn from the embedded 5-pixel frame, as the piece-by-piece comparison
    // with that frame below shows.
    const QImage picture = Shadow(0, 5, 567, 430);
    const QImage frame = LoadedFrame(embedded::ShadowFrame5());
    // 567 + 2 * 5 = 577 and 430 + 2 * 5 = 440.
    ASSERT_EQ(picture.size(), QSize(577, 440));

    // 20 x 20 corners, unstretched.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(At(picture, x, y), At(frame, x, y));
            // The right corners start at 577 - 20 = 557 and copy frame columns 80 to 99; the
            // bottom ones start at 440 - 20 = 420.
            ASSERT_EQ(At(picture, 557 + x, y), At(frame, 80 + x, y));
            ASSERT_EQ(At(picture, x, 420 + y), At(frame, x, 80 + y));
            ASSERT_EQ(At(picture, 557 + x, 420 + y), At(frame, 80 + x, 80 + y));
        }
    }
    // The edges stretched over 537 pixels across and 400 down.
    constexpr int band[] = {15, 31, 53, 79, 111};
    // Depth runs over the frame's whole 20-pixel margin. Only the outer 5 pixels carry band alpha,
    // and the rest of the slice is clear as in the frame.
    for (int depth = 0; depth < 20; ++depth) {
        const int expected = depth < 5 ? band[depth] : 0;
        // The top and bottom slices span 557 - 20 = 537 pixels and the side slices 420 - 20 = 400,
        // so the middle of the frame edge is stretched, not tiled.
        for (int x = 20; x < 557; ++x) {
            ASSERT_EQ(AlphaAt(picture, x, depth), expected) << x;
            ASSERT_EQ(AlphaAt(picture, x, 439 - depth), expected) << x;
        }
        for (int y = 20; y < 420; ++y) {
            ASSERT_EQ(AlphaAt(picture, depth, y), expected) << y;
            ASSERT_EQ(AlphaAt(picture, 576 - depth, y), expected) << y;
        }
    }
    // One full-colour check: the stretched edge keeps black colour with the band alpha for depth
    // 2.
    EXPECT_EQ(At(picture, 20, 2), qRgba(0, 0, 0, 53));
    EXPECT_TRUE(ClearOverOwner(picture, 5));
}

TEST(PaintShadow, TenPixelBlackShadowUsesItsFrame) {
    // The picture is 320 x 220, and x = 160 is the middle of the top edge. Row 219 - 9 = 210 is
    // depth 9 from the bottom, where the 10-pixel frame has 124 against 137 at the top.
    const QImage picture = Shadow(0, 10, 300, 200);
    EXPECT_EQ(AlphaAt(picture, 160, 0), 11);
    EXPECT_EQ(AlphaAt(picture, 160, 9), 137);
    EXPECT_EQ(AlphaAt(picture, 160, 219 - 9), 124);
    EXPECT_TRUE(ClearOverOwner(picture, 10));
}

// Other widths and colours: one ring a pixel, from the outside in, each step more opaque.
struct RingCase {
    const char* name;
    ColourValue colour;
    int size;
    // rings[depth] is the exact straight ARGB value of the ring depth pixels in from the outer
    // edge, so it needs one entry per pixel of size.
    std::vector<QRgb> rings;  // outermost first
};

// Gives gtest the row's name in failure messages instead of a dump of the struct's bytes.
void PrintTo(const RingCase& row, std::ostream* out) {
    *out << row.name;
}

class ComputedRings : public ::testing::TestWithParam<RingCase> {};

TEST_P(ComputedRings, GrowMoreOpaqueTowardTheOwnerAndStayOutsideIt) {
    const RingCase& c = GetParam();
    // The middle of each side, at width / 2 or height / 2, lies far from the rounded corners of
    // the 200 x 120 owner for every size used.
    const QImage picture = Shadow(c.colour, c.size, 200, 120);
    const int width = picture.width();
    const int height = picture.height();
    for (int depth = 0; depth < c.size; ++depth) {
        const QRgb ring = c.rings[depth];
        // Away from the rounded corners each ring covers its pixels exactly.
        EXPECT_EQ(At(picture, width / 2, depth), ring) << "top, depth " << depth;
        EXPECT_EQ(At(picture, width / 2, height - 1 - depth), ring) << "bottom, depth " << depth;
        EXPECT_EQ(At(picture, depth, height / 2), ring) << "left, depth " << depth;
        EXPECT_EQ(At(picture, width - 1 - depth, height / 2), ring) << "right, depth " << depth;
    }
    EXPECT_TRUE(ClearOverOwner(picture, c.size));
}

// The expected values show the colour written with red in the low byte: 0x0000FF gives rings of
// 0xFF0000. Each ring adds the same alpha step: 20 for width 5, 14 for 7, 33 for 3 and 15 for 10.
INSTANTIATE_TEST_SUITE_P(
    PaintShadow, ComputedRings,
    ::testing::Values(
        RingCase{
            "RedWidth5", 0x0000FF, 5, {0x14FF0000, 0x28FF0000, 0x3CFF0000, 0x50FF0000, 0x64FF0000}},
        RingCase{"BlackWidth7",
                 0,
                 7,
                 {qRgba(0, 0, 0, 14), qRgba(0, 0, 0, 28), qRgba(0, 0, 0, 42), qRgba(0, 0, 0, 56),
                  qRgba(0, 0, 0, 70), qRgba(0, 0, 0, 84), qRgba(0, 0, 0, 98)}},
        RingCase{"GreenWidth3", 0x00FF00, 3, {0x2100FF00, 0x4200FF00, 0x6300FF00}},
        RingCase{"BlueWidth10",
                 0xFF0000,
                 10,
                 {0x0F0000FF, 0x1E0000FF, 0x2D0000FF, 0x3C0000FF, 0x4B0000FF, 0x5A0000FF,
                  0x690000FF, 0x780000FF, 0x870000FF, 0x960000FF}}),
    [](const ::testing::TestParamInfo<RingCase>& row) { return std::string(row.param.name); });

TEST(PaintShadow, WidthAboveOneHundredFiftyDrawsNothing) {
    // With size 151 the picture is 322 x 322. It must equal a freshly cleared image of the same
    // size and format, so not a single pixel may change.
    const QImage picture = Shadow(0x0000FF, 151, 20, 20);
    EXPECT_EQ(picture, [&] {
        QImage clear(picture.size(), picture.format());
        clear.fill(Qt::transparent);
        return clear;
    }());
}

TEST(PaintShadow, MissingWidthDrawsNothing) {
    // The object has neither the size nor the colour property set.
    QObject shadow;
    QImage picture(50, 50, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    PaintShadow(shadow, picture);
    // Only one pixel on the left band is sampled, where any shadow would be drawn.
    EXPECT_EQ(AlphaAt(picture, 0, 25), 0);
}

// On a screen of device pixel ratio 2 the shadow is drawn at twice the pixels with the same
// look: each 2 x 2 block of device pixels averages to the alpha of the ordinary picture's
// pixel, and the owner's rectangle is clear to the very device pixel.
struct LargeShadowCase {
    const char* name;
    ColourValue colour;
    int size;
    int tolerance;  // in alpha steps, for the average of a block
    // Corner squares of this side are left out: the rings' rounded corners come out smoother
    // at twice the pixels, and so differ there.
    int roundCorner;
};

void PrintTo(const LargeShadowCase& row, std::ostream* out) {
    *out << row.name;
}

class LargeShadow : public ::testing::TestWithParam<LargeShadowCase> {};

TEST_P(LargeShadow, LooksAsTheOrdinaryOneAtTwiceThePixels) {
    const LargeShadowCase& c = GetParam();
    // The same owner as the main window's shadow, painted once at ratio 1 and once at ratio 2.
    const QImage ordinary = Shadow(c.colour, c.size, 567, 430);
    const QImage large = Shadow(c.colour, c.size, 567, 430, 2);
    ASSERT_EQ(large.size(), ordinary.size() * 2);
    EXPECT_EQ(large.devicePixelRatio(), 2.0);
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < ordinary.height(); ++y) {
        for (int x = 0; x < ordinary.width(); ++x) {
            // A pixel is skipped only when it is near a corner in both directions; a roundCorner
            // of 0 skips nothing.
            const bool nearX = x < c.roundCorner || x >= ordinary.width() - c.roundCorner;
            const bool nearY = y < c.roundCorner || y >= ordinary.height() - c.roundCorner;
            if (nearX && nearY) {
                continue;
            }
            // The four device pixels covering logical pixel (x, y) start at (2x, 2y).
            const int sum = AlphaAt(large, 2 * x, 2 * y) + AlphaAt(large, 2 * x + 1, 2 * y) +
                            AlphaAt(large, 2 * x, 2 * y + 1) + AlphaAt(large, 2 * x + 1, 2 * y + 1);
            // Adding 2 before dividing by 4 rounds the block average to the nearest step. For
            // example, 10 + 11 + 11 + 12 = 44 gives (44 + 2) / 4 = 11.
            const int difference = std::abs((sum + 2) / 4 - AlphaAt(ordinary, x, y));
            // Only the largest difference and its place are kept, so one failure message names the
            // worst pixel instead of thousands of failures.
            if (difference > worst) {
                worst = difference;
                worstAt = QPoint(x, y);
            }
        }
    }
    EXPECT_LE(worst, c.tolerance) << "at " << worstAt.x() << ", " << worstAt.y();
    // The owner's margin is doubled because the large picture is measured in device pixels.
    EXPECT_TRUE(ClearOverOwner(large, 2 * c.size));
    // The innermost device pixels of the band, beside the owner, are drawn.
    EXPECT_GT(AlphaAt(large, 2 * c.size - 1, large.height() / 2), 0);
    EXPECT_GT(AlphaAt(large, large.width() / 2, 2 * c.size - 1), 0);
}

// Frame-based shadows match everywhere. The computed rings leave out corner squares of 9 and 11
// logical pixels for sizes 5 and 7, slightly larger than the band.
INSTANTIATE_TEST_SUITE_P(Shadows, LargeShadow,
                         ::testing::Values(LargeShadowCase{"FiveFromItsFrame", 0, 5, 8, 0},
                                           LargeShadowCase{"TenFromItsFrame", 0, 10, 8, 0},
                                           LargeShadowCase{"RedRings", 0x0000FF, 5, 8, 9},
                                           LargeShadowCase{"BlackRingsOfSeven", 0, 7, 8, 11}),
                         [](const ::testing::TestParamInfo<LargeShadowCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace tavelo

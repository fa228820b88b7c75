/*
 * Checks zrFitPicture, which places a picture of a given stored size and pixel shape inside a
 * frame of a given size and shown shape. It adds bars above and below, or at the sides, so the
 * picture keeps its shape on screen. A table of named cases runs through one loop, and a second
 * test checks that any size or shape that is zero or negative gives an empty rectangle.
 */
#include "platform/scaler/ZRPictureFit.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets EXPECT_EQ print a ZRPictureRect that does not match, as x,y widthxheight; static keeps it
// local to this test file.
static std::ostream& operator<<(std::ostream& out, const ZRPictureRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

TEST(ZRPictureFit, PicturesKeepTheirShapeAsShown) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        // Shape of one stored pixel as width to height: {16, 15} turns 720 stored columns into 768
        // shown units, so 720x576 shows as 768:576, which is 4:3.
        ZRShape pixel;
        int frameWidth, frameHeight;
        ZRShape frame;
        bool evenRows;
        ZRPictureRect expected;
    };
    // Worked case: 1000x736 is about 1.359 wide against 1.333 for 4:3, roughly 2% off, so the
    // picture spans all 720 columns and 576 × 1.333 / 1.359 ≈ 565.25 rows, kept as 565, with the
    // top at (576 − 565) / 2 = 5; with evenRows these become 564 and 6.
    const Case cases[] = {
        {"16:9 into 4:3 PAL", 1920, 1080, {1, 1}, 720, 576, {4, 3}, false, {0, 72, 720, 432}},
        {"4:3 square into 4:3 PAL", 640, 480, {1, 1}, 720, 576, {4, 3}, false, {0, 0, 720, 576}},
        {"4:3 PAL DV into a square 4:3 picture",
         720,
         576,
         {16, 15},
         80,
         60,
         {80, 60},
         false,
         {0, 0, 80, 60}},
        {"4:3 NTSC DV into 4:3 PAL", 720, 480, {8, 9}, 720, 576, {4, 3}, false, {0, 0, 720, 576}},
        {"9:16 into 4:3 PAL", 1080, 1920, {1, 1}, 720, 576, {4, 3}, false, {208, 0, 304, 576}},
        {"4:3 into 16:9 PAL", 640, 480, {1, 1}, 720, 576, {16, 9}, false, {90, 0, 540, 576}},
        {"16:9 DV into 4:3 PAL", 720, 576, {64, 45}, 720, 576, {4, 3}, false, {0, 72, 720, 432}},
        // Within a part in a hundred the picture fills the frame.
        {"nearly 4:3", 1000, 747, {1, 1}, 720, 576, {4, 3}, false, {0, 0, 720, 576}},
        {"just past the tolerance", 1000, 736, {1, 1}, 720, 576, {4, 3}, false, {0, 5, 720, 565}},
        // Two fields keep their lines: the top and the height are even.
        {"odd bars, fields", 1000, 736, {1, 1}, 720, 576, {4, 3}, true, {0, 6, 720, 564}},
        {"21:9 into 4:3 PAL, fields",
         2560,
         1080,
         {1, 1},
         720,
         576,
         {4, 3},
         true,
         {0, 126, 720, 324}},
        {"a sliver stays a line high",
         100000,
         1,
         {1, 1},
         720,
         576,
         {4, 3},
         false,
         {0, 287, 720, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zrFitPicture(c.pictureWidth, c.pictureHeight, c.pixel, c.frameWidth,
                               c.frameHeight, c.frame, c.evenRows),
                  c.expected)
            << c.name;
    }
}

TEST(ZRPictureFit, SizesAndShapesThatAreNotPositiveGiveNothing) {
    const ZRPictureRect none{};
    EXPECT_EQ(zrFitPicture(0, 480, {1, 1}, 720, 576, {4, 3}, false), none);
    EXPECT_EQ(zrFitPicture(640, 480, {0, 1}, 720, 576, {4, 3}, false), none);
    EXPECT_EQ(zrFitPicture(640, 480, {1, 1}, 720, -1, {4, 3}, false), none);
    EXPECT_EQ(zrFitPicture(640, 480, {1, 1}, 720, 576, {4, 0}, false), none);
}

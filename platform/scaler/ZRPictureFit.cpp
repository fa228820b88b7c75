/*
 * Works out where a picture goes in a frame once both are shown at their true shapes. It compares
 * the shapes as one ratio and keeps the whole frame when they match. Otherwise it shrinks one side
 * to leave centred bars. zrPlacedUnchanged reuses that result to tell whether a same-sized picture
 * needs no scaling.
 */
#include "platform/scaler/ZRPictureFit.h"

#include <algorithm>
#include <cmath>

ZRPictureRect zrFitPicture(int pictureWidth, int pictureHeight, ZRShape pixel, int frameWidth,
                           int frameHeight, ZRShape frameShape, bool evenRows) {
    if (pictureWidth < 1 || pictureHeight < 1 || frameWidth < 1 || frameHeight < 1 ||
        pixel.width < 1 || pixel.height < 1 || frameShape.width < 1 || frameShape.height < 1)
        return {};
    const ZRPictureRect whole{0, 0, frameWidth, frameHeight};
    // How much wider the picture is shown than the frame.
    const double wider = (double(pictureWidth) * double(pixel.width) * double(frameShape.height)) /
                         (double(pictureHeight) * double(pixel.height) * double(frameShape.width));
    // Products of int64 shapes can overflow to infinity in double, so such inputs give an empty
    // rectangle.
    if (!std::isfinite(wider) || wider <= 0.0) return {};
    if (std::abs(wider - 1.0) < kSameShapeTolerance) return whole;
    ZRPictureRect rect = whole;
    if (wider > 1.0) {
        // Example: a 1920x1080 square-pixel picture in a 720x576 frame shown 4:3 gives wider =
        // 5760/4320 ≈ 1.333, height 432 and top 72.
        rect.height = int(std::clamp(std::lround(frameHeight / wider), 1L, long(frameHeight)));
        // Odd heights drop a row, but never below two.
        if (evenRows && frameHeight >= 2) rect.height = std::max(2, rect.height & ~1);
        rect.y = (frameHeight - rect.height) / 2;
        if (evenRows) rect.y &= ~1;
    } else {
        // Example: wider 0.75 in a 720-wide frame gives width 540 and left edge 90.
        rect.width = int(std::clamp(std::lround(frameWidth * wider), 1L, long(frameWidth)));
        rect.x = (frameWidth - rect.width) / 2;
    }
    return rect;
}

bool zrPlacedUnchanged(int pictureWidth, int pictureHeight, const ZRShape* pixel, int frameWidth,
                       int frameHeight, ZRShape frameShape) {
    if (pictureWidth < 1 || pictureHeight < 1 || pictureWidth != frameWidth ||
        pictureHeight != frameHeight)
        return false;
    if (!pixel) return true;
    const ZRPictureRect whole{0, 0, frameWidth, frameHeight};
    // The picture stays unchanged only when the fit covers the whole frame.
    return zrFitPicture(pictureWidth, pictureHeight, *pixel, frameWidth, frameHeight, frameShape,
                        false) == whole;
}

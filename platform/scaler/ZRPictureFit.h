#pragma once

#include <cstdint>

/// A shape as a ratio of width to height (a pixel's, or a whole picture's as it is shown).
struct ZRShape {
    int64_t width = 1;
    int64_t height = 1;
};

/// A rectangle of a frame, in its pixels.
struct ZRPictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ZRPictureRect&) const = default;
};

/// Shapes closer than this part of each other count as the same: the picture fills the frame.
inline constexpr double kSameShapeTolerance = 0.01;

/// Where a `pictureWidth` x `pictureHeight` picture whose pixels are shaped `pixel` goes in a
/// `frameWidth` x `frameHeight` frame that is shown as `frameShape`: the whole frame when the
/// two shapes as shown are the same (within kSameShapeTolerance); otherwise the largest centred
/// rectangle of the picture's shape, with bars above and below a wider picture and beside a
/// narrower one. `evenRows` keeps the top and the height even, so that each field of an
/// interlaced picture keeps to its own lines. An empty rectangle when a size or a shape is not
/// positive.
ZRPictureRect zrFitPicture(int pictureWidth, int pictureHeight, ZRShape pixel, int frameWidth,
                           int frameHeight, ZRShape frameShape, bool evenRows);

/// Whether a `pictureWidth` x `pictureHeight` picture is drawn into a `frameWidth` x
/// `frameHeight` frame shown as `frameShape` unchanged, pixel for pixel: only when both its size
/// and its shape as shown are the frame's. `pixel` is the shape of its pixels, null when its
/// source does not say (then the size alone decides).
bool zrPlacedUnchanged(int pictureWidth, int pictureHeight, const ZRShape* pixel, int frameWidth,
                       int frameHeight, ZRShape frameShape);

// A sheet of textures, each original beside its quantised version, in a grid of equal cells.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/rgb_image.h"

namespace kesh {

struct TexturePair {
    RgbImage original;
    RgbImage quantised;
};

// Where the pairs go: one cell per pair, row after row in texture order, every cell as large
// as the largest pair, each picture drawn at one scale: a texel as `zoom` x `zoom` pixels or,
// with `shrink` above 1, one pixel for each `shrink` x `shrink` texels (zoom is then 1).
struct SheetLayout {
    int32_t zoom = 1;
    int32_t shrink = 1;
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t pictureWidth = 0;  // one picture's room in a cell, in pixels
    int64_t pictureHeight = 0;
    int64_t width = 0;  // the whole sheet, in pixels
    int64_t height = 0;
};

// The zoom that makes the narrowest picture at least `minimumWidth` pixels wide (1 at least;
// empty pictures do not count).
int32_t ZoomForWidth(std::span<const TexturePair> pairs, int32_t minimumWidth);

// The grid at this scale whose sheet comes nearest to a square (its longer side as short as
// it gets). No cell when there is nothing to draw.
SheetLayout LayOutTextureSheet(std::span<const TexturePair> pairs, int32_t zoom, int32_t shrink);

// The largest scale up to `zoom` whose sheet fits in `maxSide` pixels on a side: the largest
// zoom from `zoom` down to 1, else the smallest shrink. False when even the smallest picture
// of every texture does not fit, or when there is nothing to draw.
bool FitTextureSheet(std::span<const TexturePair> pairs, int32_t zoom, int64_t maxSide,
                     SheetLayout& layout);

// Draws the pairs into `sheet` as `layout` places them, each in the top left corner of its
// cell, the original on the left and the quantised picture right beside it, on the
// background colour. False with a
// message when the layout is empty or larger than `maxSide` pixels on a side.
bool DrawTextureSheet(std::span<const TexturePair> pairs, const SheetLayout& layout,
                      int64_t maxSide, RgbImage& sheet, std::string& error);

}  // namespace kesh

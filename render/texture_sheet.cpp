/*
 * Lays texture pairs out on one sheet and draws them: each pair gets a cell holding its original
 * and quantised pictures side by side, all at one scale, either a whole zoom or a shrink.
 * LayOutTextureSheet picks, for a given scale, the grid whose sheet is nearest a square.
 * FitTextureSheet searches the scales for the largest whose sheet fits a side limit.
 * DrawTextureSheet fills a background sheet from a layout and copies each picture in by nearest
 * sampling, so the layout should come from the same pairs, whose largest pictures set the cell
 * size.
 */
#include "render/texture_sheet.h"

#include <algorithm>

#include "render/model_view.h"

namespace kesh {

namespace {

constexpr int64_t kGap = 8;       // around the sheet and between the two pictures of a pair
constexpr int64_t kCellGap = 24;  // between cells, so that each pair reads as one

// Shrink rounds up: a 10-texel side at shrink 4 takes 3 pixels; a zoom multiplies, so 10 at zoom 3
// takes 30.
int64_t Scaled(int64_t side, int32_t zoom, int32_t shrink) {
    return shrink > 1 ? (side + shrink - 1) / shrink : side * zoom;
}

// Copies `picture` at the layout's scale with its top left corner at (left, top).
void Blit(const RgbImage& picture, const SheetLayout& layout, int64_t left, int64_t top,
          RgbImage& sheet) {
    const int64_t width = Scaled(picture.width, layout.zoom, layout.shrink);
    const int64_t height = Scaled(picture.height, layout.zoom, layout.shrink);
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // With a shrink, pixel x reads texel x*shrink, the top left of its block, and the
            // rounded-up width keeps that inside the picture (width 10, shrink 4: pixels 0 to 2
            // read texels 0, 4 and 8); with zoom 3, pixels 0 to 2 all read texel 0.
            const int64_t tx = layout.shrink > 1 ? x * layout.shrink : x / layout.zoom;
            const int64_t ty = layout.shrink > 1 ? y * layout.shrink : y / layout.zoom;
            std::copy_n(picture.At(static_cast<int32_t>(tx), static_cast<int32_t>(ty)), 3,
                        sheet.At(static_cast<int32_t>(left + x), static_cast<int32_t>(top + y)));
        }
    }
}

}  // namespace

int32_t ZoomForWidth(std::span<const TexturePair> pairs, int32_t minimumWidth) {
    int32_t narrowest = 0;
    for (const TexturePair& pair : pairs) {
        for (const RgbImage* picture : {&pair.original, &pair.quantised}) {
            if (!picture->empty() && (narrowest == 0 || picture->width < narrowest))
                narrowest = picture->width;
        }
    }
    // Without any non-empty picture there is nothing to enlarge, so the zoom stays 1.
    if (narrowest == 0) return 1;
    // Rounds up: a narrowest width of 24 and a minimum of 100 give zoom 5, or 120 pixels.
    return std::max(1, (minimumWidth + narrowest - 1) / narrowest);
}

SheetLayout LayOutTextureSheet(std::span<const TexturePair> pairs, int32_t zoom, int32_t shrink) {
    SheetLayout layout;
    // A shrink forces zoom 1, so that Scaled and Blit follow only one of the two.
    layout.zoom = shrink > 1 ? 1 : std::max(zoom, 1);
    layout.shrink = std::max(shrink, 1);
    int64_t widest = 0;
    int64_t tallest = 0;
    for (const TexturePair& pair : pairs) {
        for (const RgbImage* picture : {&pair.original, &pair.quantised}) {
            if (picture->empty()) continue;
            widest = std::max<int64_t>(widest, picture->width);
            tallest = std::max<int64_t>(tallest, picture->height);
        }
    }
    const auto count = static_cast<int64_t>(pairs.size());
    // A layout with no columns is what FitTextureSheet and DrawTextureSheet read as nothing to
    // draw.
    if (widest == 0 || count == 0) return layout;
    layout.pictureWidth = Scaled(widest, layout.zoom, layout.shrink);
    layout.pictureHeight = Scaled(tallest, layout.zoom, layout.shrink);
    // Two pictures of the widest size with one gap between them; a cell is one picture tall.
    const int64_t cellWidth = 2 * layout.pictureWidth + kGap;
    int64_t bestSide = 0;
    int64_t bestArea = 0;
    // Tries every column count: for 5 pairs, 3 columns give 2 rows. Among sheets with the same
    // longer side, the one with the smaller area wins.
    for (int64_t columns = 1; columns <= count; ++columns) {
        const int64_t rows = (count + columns - 1) / columns;
        const int64_t width = 2 * kGap + columns * cellWidth + (columns - 1) * kCellGap;
        const int64_t height = 2 * kGap + rows * layout.pictureHeight + (rows - 1) * kCellGap;
        const int64_t side = std::max(width, height);
        if (bestSide == 0 || side < bestSide || (side == bestSide && width * height < bestArea)) {
            bestSide = side;
            bestArea = width * height;
            layout.columns = columns;
            layout.rows = rows;
            layout.width = width;
            layout.height = height;
        }
    }
    return layout;
}

bool FitTextureSheet(std::span<const TexturePair> pairs, int32_t zoom, int64_t maxSide,
                     SheetLayout& layout) {
    zoom = std::max(zoom, 1);
    int32_t largest = 1;
    for (const TexturePair& pair : pairs) {
        for (const RgbImage* picture : {&pair.original, &pair.quantised}) {
            if (!picture->empty()) largest = std::max({largest, picture->width, picture->height});
        }
    }
    // The scales in falling order: zoom, zoom - 1, ... 1, then shrink 2, 3, ... up to the
    // largest side, where every picture is one pixel. The sheet shrinks with the scale, so
    // the first that fits is found by bisection.
    const auto scaleAt = [&](int64_t i) {
        return i < zoom ? LayOutTextureSheet(pairs, static_cast<int32_t>(zoom - i), 1)
                        : LayOutTextureSheet(pairs, 1, static_cast<int32_t>(i - zoom + 2));
    };
    const auto fits = [&](const SheetLayout& at) {
        return at.columns > 0 && at.width <= maxSide && at.height <= maxSide;
    };
    int64_t low = 0;
    // The last index: with zoom 3 and a largest side of 64, indexes 0 to 2 are zooms 3 to 1 and
    // index 65 is shrink 64.
    int64_t high = int64_t{zoom} + largest - 2;  // the smallest scale
    // When even the smallest scale fails, no larger one can fit; with no pictures, the layout has
    // no columns and fails here too.
    if (!fits(scaleAt(high))) return false;
    // Finds the lowest index, which is the largest scale, that fits; this holds because the sheet
    // only shrinks as the index grows.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (fits(scaleAt(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    layout = scaleAt(low);
    return true;
}

bool DrawTextureSheet(std::span<const TexturePair> pairs, const SheetLayout& layout,
                      int64_t maxSide, RgbImage& sheet, std::string& error) {
    if (layout.columns <= 0) {
        error = "no texture to draw";
        return false;
    }
    if (layout.width > maxSide || layout.height > maxSide) {
        error = "the sheet would be " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels, larger than " + std::to_string(maxSide) +
                " on a side";
        return false;
    }
    sheet = RgbImage(static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height),
                     kBackground);
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Cells are filled row by row, in the order of the pairs.
        const auto column = static_cast<int64_t>(i) % layout.columns;
        const auto row = static_cast<int64_t>(i) / layout.columns;
        const int64_t left = kGap + column * (2 * layout.pictureWidth + kGap + kCellGap);
        const int64_t top = kGap + row * (layout.pictureHeight + kCellGap);
        // The quantised picture right beside its original, however narrow, so that a small
        // texture's pair stays together in its cell.
        const int64_t beside =
            Scaled(std::max(pairs[i].original.width, 0), layout.zoom, layout.shrink);
        Blit(pairs[i].original, layout, left, top, sheet);
        Blit(pairs[i].quantised, layout, left + beside + kGap, top, sheet);
    }
    return true;
}

}  // namespace kesh

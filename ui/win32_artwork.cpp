/*
 * Builds the bytes of a Windows icon file, with 32- and 16-pixel images, and of the About bitmap
 * file, from pictures painted with Qt. All three pictures share one 16-colour palette taken from
 * their own pixels; ColourRows maps each pixel to it as 4-bit indices, MaskRows adds the icon's
 * transparency, and PutHeader writes the BITMAPINFOHEADER and colour table both files use. Both
 * public functions call CommonPalette over the same three pictures.
 */
#include "ui/win32_artwork.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>
#include <map>

#include "ui/artwork.h"

namespace kesh {
namespace {

using Palette = std::array<QRgb, 16>;

// The 16 colours the three pictures use most, so that the flat areas keep their colours
// exactly and an antialiased edge takes the nearest of them.
Palette CommonPalette() {
    std::map<QRgb, int64_t> counts;
    for (const QImage& image : {PaintAppIcon(32), PaintAppIcon(16), PaintAboutPicture()}) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb pixel = argb.pixel(x, y);
                // Pixels less than half opaque are left out, and alpha is forced to 255, so one
                // colour at different opacities is counted once.
                if (qAlpha(pixel) >= 128) ++counts[pixel | 0xFF000000u];
            }
        }
    }
    std::vector<std::pair<int64_t, QRgb>> byCount;
    for (const auto& [colour, count] : counts)
        byCount.push_back({count, colour});
    // Most used first; among equals the smaller value, so the palette never depends on order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    Palette palette;
    // Fewer than 16 colours leave the last entries opaque black.
    palette.fill(0xFF000000u);
    for (size_t i = 0; i < palette.size() && i < byCount.size(); ++i)
        palette[i] = byCount[i].second;
    return palette;
}

uint8_t Nearest(const Palette& palette, QRgb pixel) {
    int best = 0;
    // Above any real distance, which is at most 3 × 255² = 195075.
    int bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const int dr = qRed(palette[i]) - qRed(pixel);
        const int dg = qGreen(palette[i]) - qGreen(pixel);
        const int db = qBlue(palette[i]) - qBlue(pixel);
        const int distance = dr * dr + dg * dg + db * db;
        // Strict less-than: on a tie the lower index, the more used colour, wins.
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return static_cast<uint8_t>(best);
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    // Little-endian, as both file formats store their numbers.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BITMAPINFOHEADER of a 4-bit image and its 16-colour table. An icon's height counts its
// colour rows and its mask rows.
void PutHeader(std::vector<uint8_t>& out, int width, int height, uint32_t imageBytes,
               const Palette& palette) {
    // The header's own size; with the 16 four-byte table entries a header takes 104 bytes.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits a pixel
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    // No resolution is given.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);  // colours used
    Put32(out, 0);
    for (const QRgb colour : palette) {
        out.push_back(static_cast<uint8_t>(qBlue(colour)));
        out.push_back(static_cast<uint8_t>(qGreen(colour)));
        out.push_back(static_cast<uint8_t>(qRed(colour)));
        out.push_back(0);
    }
}

size_t RowBytes(int width, int bits) {
    // Rows end on a 4-byte boundary: 16 pixels of 4 bits take 8 bytes, 32 take 16, and a 32-pixel
    // mask row takes 4.
    return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

// The 4-bit rows of `image`, bottom row first, each padded to 4 bytes.
std::vector<uint8_t> ColourRows(const QImage& image, const Palette& palette) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const size_t stride = RowBytes(argb.width(), 4);
    std::vector<uint8_t> rows(stride * static_cast<size_t>(argb.height()), 0);
    for (int y = 0; y < argb.height(); ++y) {
        uint8_t* row = rows.data() + stride * static_cast<size_t>(argb.height() - 1 - y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Transparent pixels take index 0; on an icon the mask hides them.
            const uint8_t index = qAlpha(pixel) >= 128 ? Nearest(palette, pixel) : 0;
            // Even columns fill the high nibble, so indices 10 then 11 in columns 0 and 1 make the
            // byte 0xAB.
            row[x / 2] |= static_cast<uint8_t>((x % 2 == 0) ? index << 4 : index);
        }
    }
    return rows;
}

// The 1-bit mask rows of `image`, bottom row first: a set bit lets the screen show through.
std::vector<uint8_t> MaskRows(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const size_t stride = RowBytes(argb.width(), 1);
    std::vector<uint8_t> rows(stride * static_cast<size_t>(argb.height()), 0);
    for (int y = 0; y < argb.height(); ++y) {
        uint8_t* row = rows.data() + stride * static_cast<size_t>(argb.height() - 1 - y);
        for (int x = 0; x < argb.width(); ++x) {
            // Bit 7 is the leftmost of its eight pixels.
            if (qAlpha(argb.pixel(x, y)) < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return rows;
}

}  // namespace

std::vector<uint8_t> Win32IconFile() {
    const Palette palette = CommonPalette();
    const QImage images[] = {PaintAppIcon(32), PaintAppIcon(16)};
    std::vector<std::vector<uint8_t>> entries;
    for (const QImage& image : images) {
        const std::vector<uint8_t> colour = ColourRows(image, palette);
        const std::vector<uint8_t> mask = MaskRows(image);
        std::vector<uint8_t> entry;
        // The entry's colour rows and then its mask rows follow the header, which is why the
        // height is doubled.
        PutHeader(entry, image.width(), 2 * image.height(),
                  static_cast<uint32_t>(colour.size() + mask.size()), palette);
        entry.insert(entry.end(), colour.begin(), colour.end());
        entry.insert(entry.end(), mask.begin(), mask.end());
        entries.push_back(std::move(entry));
    }
    std::vector<uint8_t> file;
    Put16(file, 0);  // reserved
    Put16(file, 1);  // an icon
    Put16(file, static_cast<uint32_t>(entries.size()));
    // Images start after the 6-byte header and a 16-byte entry per image: at 38 for the first,
    // whose 104 + 512 + 128 = 744 bytes put the 16-pixel image at 782.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        file.push_back(static_cast<uint8_t>(images[i].width()));
        file.push_back(static_cast<uint8_t>(images[i].height()));
        file.push_back(16);  // colours
        file.push_back(0);
        Put16(file, 1);  // planes
        Put16(file, 4);  // bits a pixel
        Put32(file, static_cast<uint32_t>(entries[i].size()));
        Put32(file, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        file.insert(file.end(), entry.begin(), entry.end());
    return file;
}

std::vector<uint8_t> Win32AboutBitmapFile() {
    const Palette palette = CommonPalette();
    const QImage picture = PaintAboutPicture();
    const std::vector<uint8_t> rows = ColourRows(picture, palette);
    std::vector<uint8_t> info;
    // No mask, so the height is the picture's own.
    PutHeader(info, picture.width(), picture.height(), static_cast<uint32_t>(rows.size()), palette);
    // A 14-byte file header: the signature, the file size, four reserved bytes and where the
    // pixels begin.
    std::vector<uint8_t> file = {'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + info.size() + rows.size()));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

}  // namespace kesh

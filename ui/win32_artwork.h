// The Windows dialog's pictures as the files its resource script takes: the icon in 32 x 32
// and 16 x 16 pixels and the About picture in 64 x 44 pixels, both in 16 colours. Painted
// by the same code as the Linux dialog's, so the two programs look alike.
#pragma once

#include <cstdint>
#include <vector>

namespace kesh {

// kesh.ico: both icon sizes, 4 bits a pixel, with a transparency mask.
std::vector<uint8_t> Win32IconFile();

// about.bmp: the About picture, 4 bits a pixel.
std::vector<uint8_t> Win32AboutBitmapFile();

}  // namespace kesh

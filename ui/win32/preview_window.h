// "Preview": a window of its own showing a converted 3DO model from the front, the side, the
// top and at three quarters, as kesh-png model draws them, with the notes about what could
// not be read below the picture.
#pragma once

#include <windows.h>

#include <string>

namespace kesh {

// Side of the four-view picture, in pixels.
inline constexpr int kPreviewPictureSize = 640;

// Opens the preview of the 3DO file at `modelPath` (UTF-8), owned by `owner`, coloured
// through `colourMapFile`. The window frees what it holds when it is closed.
void ShowPreviewWindow(HINSTANCE instance, HWND owner, const std::string& modelPath,
                       const std::string& colourMapFile);

}  // namespace kesh

// What a dialog's "Preview" shows for a converted file: the four views that kesh-png model
// draws, and the notes about what could not be read.
#pragma once

#include <string>
#include <vector>

#include "render/rgb_image.h"

namespace kesh {

struct PreviewPicture {
    RgbImage picture;                // empty when the model could not be read
    std::vector<std::string> notes;  // what could not be read, each missing MAT file
};

// Reads the 3DO file at `modelPath` and draws its first geometry set from the front, the
// side, the top and at three quarters in a `size` x `size` sheet, its MAT files looked up
// beside it and then in the current folder and coloured through `colourMapFile`. Without
// the colour map every face is grey, and a note says why.
PreviewPicture DrawPreview(const std::string& modelPath, const std::string& colourMapFile,
                           int size);

}  // namespace kesh

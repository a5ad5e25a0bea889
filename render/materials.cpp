/*
 * Turns each material of a model into an RGB image for drawing. LoadMaterialImages tries the
 * material's file name in each folder in turn, reads the first file that opens as a MAT image, and
 * colours it through the colour map with ColourImage. A material whose file is missing or
 * unreadable keeps a default image and adds a warning.
 */
#include "render/materials.h"

#include <cerrno>
#include <cstring>

#include "model/read_file.h"

namespace kesh {

RgbImage ColourImage(const MatImage& mat, const ColourMap& colourMap) {
    RgbImage image(mat.width, mat.height);
    // Only as many pixels as both the MAT data and the image hold are coloured; any rest of the
    // image stays as constructed.
    const size_t count = std::min(mat.pixels.size(), image.pixels.size() / 3);
    for (size_t k = 0; k < count; ++k) {
        // Each pixel value picks three consecutive map bytes: value 5 reads entries 15, 16 and 17.
        const uint8_t* entry = colourMap.entries.data() + 3 * size_t{mat.pixels[k]};
        std::copy(entry, entry + 3, image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * k));
    }
    return image;
}

std::vector<RgbImage> LoadMaterialImages(const Model3do& model, const ColourMap& colourMap,
                                         std::span<const std::string> folders,
                                         std::vector<std::string>& warnings) {
    // One image per material, in the same order, so a face's material index selects its image.
    std::vector<RgbImage> images(model.materials.size());
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const std::string& name = model.materials[i].name;
        FileBytes file;
        std::string found;
        for (const std::string& folder : folders) {
            // An empty folder stands for the name as given; the first folder whose file reads
            // wins.
            const std::string path = folder.empty() ? name : folder + "/" + name;
            if (ReadFile(path.c_str(), file)) {
                found = path;
                break;
            }
        }
        if (found.empty()) {
            warnings.push_back(name + ": MAT file not found; its faces are drawn in grey");
            continue;
        }
        MatImage mat;
        if (MatProblem problem = ReadMatImage(file.span(), mat); problem != MatProblem::None) {
            warnings.push_back(found + ": " + Describe(problem) + "; its faces are drawn in grey");
            continue;
        }
        images[i] = ColourImage(mat, colourMap);
    }
    return images;
}

}  // namespace kesh

/*
 * Reads a converted 3DO model, loads its material images through the colour map and draws the
 * sheet, turning each problem into a note rather than a failure.
 */
#include "frontend/preview.h"

#include <filesystem>

#include "model/platform.h"
#include "reader3do/reader3do.h"
#include "render/materials.h"
#include "render/model_view.h"
#include "textures/colour_map.h"

namespace kesh {

PreviewPicture DrawPreview(const std::string& modelPath, const std::string& colourMapFile,
                           int size) {
    PreviewPicture preview;
    Model3do model;
    Read3doError error;
    // A model that does not read gives a single note and an empty picture.
    if (!Load3do(modelPath.c_str(), model, error)) {
        preview.notes.push_back(modelPath + ": " + Describe(error));
        return preview;
    }
    std::vector<RgbImage> materials;
    ColourMap colourMap;
    if (colourMap.Load(colourMapFile.c_str())) {
        const std::string folder = Utf8FromPath(PathFromUtf8(modelPath).parent_path());
        // The empty entry after the model's folder is the second place where MAT files are looked
        // for.
        const std::vector<std::string> folders = {folder, ""};
        materials = LoadMaterialImages(model, colourMap, folders, preview.notes);
    } else if (!model.materials.empty()) {
        preview.notes.push_back(colourMapFile + ": cannot open colour map; every face is grey");
    }
    preview.picture = DrawSheet(model, 0, materials, size);
    return preview;
}

}  // namespace kesh

// kesh-png: writes a PNG of a MAT image through a colour map, of an OPT texture through its
// own palette, of every texture of an OPT beside its quantised version, or of a converted 3DO
// model seen from four sides, so that a conversion can be looked at instead of read.
//
//   kesh-png mat FILE.mat --colour-map FILE.cmp [--zoom N] -o OUT.png
//   kesh-png opt FILE.opt --texture N [--zoom N] [--no-xwa] -o OUT.png
//   kesh-png opt FILE.opt --all [--zoom N] [--colour-map CMP] [--dither] [--no-xwa] -o OUT.png
//   kesh-png model FILE.3do [--colour-map CMP] [--mat-dir DIR] [--geoset N] [--size PIXELS]
//            [--strict] -o OUT.png
//
// Exit status: 0 when the PNG was written, 1 when it was not, 2 for a usage error.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/colour_map_search.h"
#include "cli/png_image.h"
#include "model/model.h"
#include "model/output_file.h"
#include "model/platform.h"
#include "model/read_file.h"
#include "model/version.h"
#include "opt/load_opt.h"
#include "reader3do/reader3do.h"
#include "render/materials.h"
#include "render/model_view.h"
#include "render/texture_sheet.h"
#include "run/settings.h"
#include "textures/colour_map.h"
#include "textures/mat_file.h"
#include "textures/mat_writer.h"
#include "textures/quantise.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// kMaxSheetSide bounds every picture this tool draws: WriteEnlargedPng and OptSheetToPng refuse
// anything larger, DrawTextureSheet is given it as a limit, and --size is range-checked against
// it.
constexpr int kMaxSheetSide = 16384;
// A texture sheet drawn without --zoom fits this, so that it opens in any picture viewer; a
// sheet that does not fit even at one pixel a picture may grow to kMaxSheetSide.
constexpr int kDefaultSheetSide = 4096;

// Messages go to stderr with the program's name, so stdout carries only the per-texture error
// figures and the sheet description printed by OptSheetToPng.
void Error(const std::string& text) {
    std::fprintf(stderr, "kesh-png: %s\n", text.c_str());
}

void Warning(const std::string& text) {
    std::fprintf(stderr, "kesh-png: warning: %s\n", text.c_str());
}

// The whole PNG is encoded in memory before the output is opened, so an encoding failure creates
// no file. After that, Open, Write and Commit are chained through one StageResult: the first step
// that fails skips the rest, and its result is what gets described.
int WritePng(const kesh::PngImage& image, const std::string& outPath) {
    std::vector<uint8_t> png;
    std::string problem;
    if (!kesh::EncodePng(image, png, problem)) {
        Error(outPath + ": " + problem);
        return kExitFailed;
    }
    kesh::OutputFile file;
    kesh::StageResult result = file.Open(outPath);
    if (result) result = file.Write(png.data(), png.size());
    if (result) result = file.Commit();
    if (!result) {
        Error(outPath + ": " + kesh::Describe(result));
        return kExitFailed;
    }
    return 0;
}

// Copies the size and pixels and leaves channels at the PngImage default, as MatToPng also does
// for its three bytes a pixel.
int WriteRgbPng(const kesh::RgbImage& picture, const std::string& outPath) {
    kesh::PngImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = picture.pixels;
    return WritePng(image, outPath);
}

// Writes `image` with each pixel as a `zoom` x `zoom` square; refuses a picture larger than
// kMaxSheetSide on a side before it allocates it.
int WriteEnlargedPng(const kesh::PngImage& image, int zoom, const std::string& inPath,
                     const std::string& outPath) {
    // A zoom of 0 (main's value when --zoom is not given) or 1 writes the picture as it is.
    if (zoom <= 1) return WritePng(image, outPath);
    // The sides are multiplied in 64 bits, so the refusal below runs before anything is allocated.
    // For example, a 4096-wide picture at --zoom 64 gives 262144, which is refused.
    const int64_t width = int64_t{image.width} * zoom;
    const int64_t height = int64_t{image.height} * zoom;
    if (width > kMaxSheetSide || height > kMaxSheetSide) {
        Error(
            inPath + ": at --zoom " + std::to_string(zoom) + " the picture would be " +
            std::to_string(width) + " x " + std::to_string(height) + " pixels, larger than " +
            std::to_string(kMaxSheetSide) + " on a side; choose --zoom " +
            std::to_string(std::max(1, kMaxSheetSide / std::max({image.width, image.height, 1}))) +
            " or less");
        return kExitFailed;
    }
    kesh::PngImage big;
    big.width = static_cast<int32_t>(width);
    big.height = static_cast<int32_t>(height);
    big.channels = image.channels;
    const auto channels = static_cast<size_t>(image.channels);
    // After the check above, width * height is at most 16384 squared, so the product and the byte
    // count fit size_t.
    big.pixels.resize(static_cast<size_t>(width * height) * channels);
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // This is nearest-neighbour enlargement: output pixel (x, y) copies source pixel (x /
            // zoom, y / zoom). At zoom 3, output (7, 4) reads source (2, 1).
            const size_t from = static_cast<size_t>((y / zoom) * image.width + x / zoom) * channels;
            std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(from), channels,
                        big.pixels.begin() + static_cast<std::ptrdiff_t>(
                                                 static_cast<size_t>(y * width + x) * channels));
        }
    }
    return WritePng(big, outPath);
}

// "9 columns by 8 rows, each texel 2 x 2 pixels" and the like.
std::string DescribeLayout(const kesh::SheetLayout& layout) {
    // A shrink above 1 means the sheet was scaled down, so one output pixel covers shrink x shrink
    // texels. Otherwise zoom gives the pixels per texel, and zoom 1 gets its own wording.
    std::string scale = layout.shrink > 1 ? "each pixel " + std::to_string(layout.shrink) + " x " +
                                                std::to_string(layout.shrink) + " texels"
                        : layout.zoom == 1 ? "each texel one pixel"
                                           : "each texel " + std::to_string(layout.zoom) + " x " +
                                                 std::to_string(layout.zoom) + " pixels";
    return std::to_string(layout.columns) + (layout.columns == 1 ? " column" : " columns") +
           " by " + std::to_string(layout.rows) + (layout.rows == 1 ? " row" : " rows") + ", " +
           scale + ": " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
           " pixels";
}

// The folder part of `path`, without its last separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
    // Only '/' counts as a separator. "a/b/c" gives "a/b", "/c" gives "/" (the slash at index 0 is
    // kept so the root is not lost), and "c" gives "".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// Loads the colour map named on the command line or, without one, the default file where
// kesh-convert finds it for `input`. False when none loads; the reason is in `problem`.
bool LoadColourMap(const std::string& named, const std::string& input, kesh::ColourMap& colourMap,
                   std::string& problem) {
    // The input path is passed as a one-element list to the same search kesh-convert uses. An
    // empty choice.path means nothing was named or found, and DescribeMissingColourMap explains
    // which.
    const kesh::ColourMapChoice choice = kesh::ChooseColourMap(named, {input});
    if (choice.path.empty()) {
        problem = kesh::DescribeMissingColourMap(choice);
        return false;
    }
    kesh::StageResult loaded = colourMap.Load(choice.path.c_str());
    if (!loaded) {
        problem = choice.path +
                  ": cannot open colour map: " + kesh::SystemErrorText(loaded.systemError) +
                  "; name another with --colour-map FILE";
        return false;
    }
    // A damaged map still counts as loaded, and this warning is the only sign of it.
    if (loaded.damaged) {
        Warning(choice.path + ": colour map shorter than 832 bytes; the missing entries are black");
    }
    return true;
}

int ModelToPng(const std::string& modelPath, const std::string& mapPath, const std::string& matDir,
               int geoset, int size, bool strict, const std::string& outPath) {
    kesh::Model3do model;
    kesh::Read3doError error;
    // With --strict the file must match Exact reading; without it, Engine mode is used.
    if (!kesh::Load3do(modelPath.c_str(), model, error,
                       strict ? kesh::Read3doMode::Exact : kesh::Read3doMode::Engine)) {
        Error(modelPath + ": " + kesh::Describe(error));
        return kExitFailed;
    }
    // The geometry set can only be checked after loading, since the count comes from the file; a
    // negative --geoset is refused here too.
    if (geoset < 0 || static_cast<size_t>(geoset) >= model.geometrySets.size()) {
        Error(modelPath + ": no geometry set " + std::to_string(geoset) + " (the model has " +
              std::to_string(model.geometrySets.size()) + ")");
        return kExitFailed;
    }
    // MAT files and the default colour map: beside the model, then in the current folder.
    std::vector<std::string> folders = {FolderOf(modelPath)};
    // For a model named without a folder, folders[0] is already "" (the current folder), so it is
    // not listed twice.
    if (!folders[0].empty()) folders.push_back("");
    // --mat-dir replaces both default folders rather than adding to them.
    if (!matDir.empty()) folders = {matDir};

    kesh::ColourMap colourMap;
    std::string problem;
    std::vector<kesh::RgbImage> materials;
    if (LoadColourMap(mapPath, modelPath, colourMap, problem)) {
        std::vector<std::string> warnings;
        materials = kesh::LoadMaterialImages(model, colourMap, folders, warnings);
        for (const std::string& warning : warnings)
            Warning(warning);
    } else if (!model.materials.empty()) {
        if (!mapPath.empty()) {
            Error(problem);
            return kExitFailed;
        }
        Warning(problem + "; every face is drawn in grey");
    }
    // materials can be empty here, either with no map or with no materials in the model.
    return WriteRgbPng(kesh::DrawSheet(model, static_cast<size_t>(geoset), materials, size),
                       outPath);
}

// Loads the OPT file with the palette chosen by `noXwa`; says why when it does not open, and
// warns when it is damaged (what it held is still shown).
bool LoadOptModel(const std::string& optPath, bool noXwa, kesh::OptModel& model) {
    // The palette offset is stored in the model before LoadOpt receives it, so the load reads the
    // palette that --no-xwa selects.
    model.paletteOffset = noXwa ? kesh::kPlainPaletteOffset : kesh::kXwaPaletteOffset;
    const kesh::StageResult loaded = LoadOpt(model, optPath.c_str());
    if (!loaded) {
        Error(optPath + ": " + kesh::Describe(loaded));
        return false;
    }
    // A damaged file still returns true, so whatever textures it held are drawn.
    if (loaded.damaged) Warning(optPath + ": the file is damaged or cut short");
    return true;
}

// Loads the OPT and then needs a colour map: unlike ModelToPng, a map that was only searched for
// and not found is also an error. Each texture becomes a pair of its own colours and its colours
// after quantising through the map. The pairs are then laid out and drawn as one sheet.
int OptSheetToPng(const std::string& optPath, const std::string& mapPath, bool noXwa, bool dither,
                  int zoom, const std::string& outPath) {
    kesh::OptModel model;
    if (!LoadOptModel(optPath, noXwa, model)) return kExitFailed;
    kesh::ColourMap colourMap;
    std::string problem;
    if (!LoadColourMap(mapPath, optPath, colourMap, problem)) {
        Error(problem);
        return kExitFailed;
    }

    std::vector<kesh::TexturePair> pairs;
    for (size_t i = 0; i < model.textures.size(); ++i) {
        const kesh::Texture& texture = model.textures[i];
        const std::vector<uint8_t> colours = kesh::TextureColours(texture);
        // A texture with no colours is skipped, but the messages keep i, so the printed texture
        // numbers can have gaps.
        if (colours.empty()) {
            Warning(optPath + ": texture " + std::to_string(i) + " has no picture (" +
                    std::to_string(texture.width) + " x " + std::to_string(texture.height) + ")");
            continue;
        }
        kesh::TexturePair pair;
        pair.original = kesh::RgbImage(texture.width, texture.height);
        pair.original.pixels = colours;
        kesh::MatImage mat;
        mat.width = texture.width;
        mat.height = texture.height;
        // The texture is quantised to colour-map indices, as a MAT holds them, and mapped back to
        // RGB so it can be compared with the original.
        mat.pixels = kesh::QuantiseTexture(texture, colourMap, dither);
        pair.quantised = kesh::ColourImage(mat, colourMap);
        // The error is measured per pixel and over 4 x 4 blocks. main's C numeric locale makes
        // %.2f print a decimal point.
        std::printf(
            "texture %zu (%d x %d): mean colour error %.2f per pixel, %.2f per 4 x 4 pixels\n", i,
            texture.width, texture.height, kesh::MeanColourError(pair.original, pair.quantised, 1),
            kesh::MeanColourError(pair.original, pair.quantised, 4));
        pairs.push_back(std::move(pair));
    }
    if (pairs.empty()) {
        Error(optPath + ": no texture to draw");
        return kExitFailed;
    }
    kesh::SheetLayout layout;
    // With --zoom the layout uses exactly that zoom and no shrinking. When it is too large,
    // FitTextureSheet is asked only to find a smaller zoom to suggest; the suggestion is left out
    // when even that needs shrinking.
    if (zoom > 0) {
        layout = kesh::LayOutTextureSheet(pairs, zoom, 1);
        if (layout.width > kMaxSheetSide || layout.height > kMaxSheetSide) {
            kesh::SheetLayout fit;
            kesh::FitTextureSheet(pairs, zoom, kMaxSheetSide, fit);
            Error(optPath + ": at --zoom " + std::to_string(zoom) + " the sheet would be " +
                  std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                  " pixels, larger than " + std::to_string(kMaxSheetSide) + " on a side; " +
                  (fit.shrink == 1 ? "choose --zoom " + std::to_string(fit.zoom) + " or less, "
                                   : std::string()) +
                  "or leave --zoom out to fit the sheet");
            return kExitFailed;
        }
    } else {
        // Large enough to judge the narrowest texture, small enough to open anywhere.
        const int32_t wanted = kesh::ZoomForWidth(pairs, 64);
        // Without --zoom, the sheet first tries to fit the viewer-friendly 4096 and only then
        // kMaxSheetSide; both fail only when the pairs cannot fit at all.
        if (!kesh::FitTextureSheet(pairs, wanted, kDefaultSheetSide, layout) &&
            !kesh::FitTextureSheet(pairs, wanted, kMaxSheetSide, layout)) {
            Error(optPath + ": its " + std::to_string(pairs.size()) +
                  " textures do not fit a sheet of " + std::to_string(kMaxSheetSide) +
                  " pixels on a side");
            return kExitFailed;
        }
    }
    std::printf("sheet of %zu textures in %s\n", pairs.size(), DescribeLayout(layout).c_str());
    // The layout line is flushed before drawing, so it appears before a slow draw or an error
    // written to stderr.
    std::fflush(stdout);
    kesh::RgbImage sheet;
    // Drawing can still fail against kMaxSheetSide, with its reason in problem.
    if (!kesh::DrawTextureSheet(pairs, layout, kMaxSheetSide, sheet, problem)) {
        Error(optPath + ": " + problem);
        return kExitFailed;
    }
    return WriteRgbPng(sheet, outPath);
}

int MatToPng(const std::string& matPath, const std::string& mapPath, int zoom,
             const std::string& outPath) {
    kesh::ColourMap colourMap;
    // The colour map is the one named on the command line (the mat subcommand requires it); no
    // search is made.
    kesh::StageResult loaded = colourMap.Load(mapPath.c_str());
    if (!loaded) {
        Error(mapPath + ": cannot open colour map: " + kesh::SystemErrorText(loaded.systemError));
        return kExitFailed;
    }
    if (loaded.damaged) {
        Warning(mapPath + ": colour map shorter than 832 bytes; the missing entries are black");
    }

    kesh::FileBytes file;
    if (kesh::StageResult read = kesh::ReadFile(matPath.c_str(), file); !read) {
        Error(matPath + ": cannot open MAT file: " + kesh::SystemErrorText(read.systemError));
        return kExitFailed;
    }
    kesh::MatImage mat;
    if (kesh::MatProblem problem = kesh::ReadMatImage(file.span(), mat);
        problem != kesh::MatProblem::None) {
        Error(matPath + ": " + kesh::Describe(problem));
        return kExitFailed;
    }

    kesh::PngImage image;
    image.width = mat.width;
    image.height = mat.height;
    image.pixels.resize(mat.pixels.size() * 3);
    for (size_t k = 0; k < mat.pixels.size(); ++k) {
        // Each MAT byte indexes the map's RGB triplets: index k reads bytes 3k to 3k + 2, so index
        // 5 reads bytes 15, 16 and 17.
        const uint8_t* entry = colourMap.entries.data() + 3 * size_t{mat.pixels[k]};
        std::memcpy(image.pixels.data() + 3 * k, entry, 3);
    }
    // zoom is 0 when --zoom was not given, and WriteEnlargedPng treats that as 1.
    return WriteEnlargedPng(image, zoom, matPath, outPath);
}

// Writes a single OPT texture in its own colours: a 4-byte texture as RGBA, any other as palette
// indices turned into RGB.
int OptToPng(const std::string& optPath, int textureIndex, bool noXwa, int zoom,
             const std::string& outPath) {
    kesh::OptModel model;
    if (!LoadOptModel(optPath, noXwa, model)) return kExitFailed;
    if (textureIndex < 0 || static_cast<size_t>(textureIndex) >= model.textures.size()) {
        Error(optPath + ": no texture " + std::to_string(textureIndex) + " (the model has " +
              std::to_string(model.textures.size()) + ")");
        return kExitFailed;
    }

    const kesh::Texture& texture = model.textures[static_cast<size_t>(textureIndex)];
    // The same bounds as the MAT writer: no image it would not write either.
    int64_t count = kesh::MatImagePixels(texture);
    // The sign tests are needed because two negative sides multiply to a positive count: -2 x -3
    // gives 6 and is refused here.
    if (count != int64_t{texture.width} * texture.height || texture.width < 0 ||
        texture.height < 0) {
        Error(optPath + ": texture " + std::to_string(textureIndex) + " has an impossible size (" +
              std::to_string(texture.width) + " x " + std::to_string(texture.height) + ")");
        return kExitFailed;
    }

    // Four bytes a pixel means stored blue, green, red, alpha; anything else is read as one
    // palette index a pixel.
    bool trueColour = texture.bytesPerPixel == 4;
    // held is the number of whole pixels actually stored, which can be fewer than width * height
    // in a damaged file.
    int64_t held = static_cast<int64_t>(texture.pixels.size() / (trueColour ? 4 : 1));
    if (held < count) {
        Warning(optPath + ": texture " + std::to_string(textureIndex) + " holds " +
                std::to_string(held) + " of its " + std::to_string(count) +
                " pixels; the rest are shown as " + (trueColour ? "black" : "palette entry 0"));
    }

    kesh::PngImage image;
    image.width = texture.width;
    image.height = texture.height;
    image.channels = trueColour ? 4 : 3;
    // Zero-filling makes missing true-colour pixels black, with alpha raised to 255 below so they
    // are opaque. Missing indexed pixels use index 0.
    image.pixels.assign(static_cast<size_t>(count) * static_cast<size_t>(image.channels), 0);
    for (int64_t k = 0; k < count; ++k) {
        uint8_t* out = image.pixels.data() + k * image.channels;
        if (trueColour) {
            // Blue, green, red, alpha in the texture; red, green, blue, alpha in the PNG.
            if (k < held) {
                const uint8_t* bgra = texture.pixels.data() + 4 * k;
                out[0] = bgra[2];
                out[1] = bgra[1];
                out[2] = bgra[0];
                out[3] = bgra[3];
            } else {
                out[3] = 255;
            }
        } else {
            uint8_t index = k < held ? texture.pixels[static_cast<size_t>(k)] : 0;
            // The palette holds three bytes an entry, so index 2 reads palette bytes 6, 7 and 8.
            std::memcpy(out, texture.palette.data() + 3 * size_t{index}, 3);
        }
    }
    return WriteEnlargedPng(image, zoom, optPath, outPath);
}

// Needs at least four characters, since substr from size - 4 would start out of range. main tests
// the size first, and its || skips this call for shorter names. The comparison ignores case, so
// "OUT.PNG" passes.
bool EndsWithPng(const std::string& path) {
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

}  // namespace

int main(int argc, char** argv) {
    // The C numeric locale keeps printf's %.2f figures with a decimal point whatever the user's
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    kesh::UseUtf8Console();

    CLI::App app{
        "Writes a PNG of a MAT image through a colour map, of OPT textures beside their\n"
        "quantised versions, or of a converted 3DO model seen from four sides.",
        "kesh-png"};
    app.set_version_flag("--version", std::string("kesh-png ") + kesh::kVersion);
    // Exactly one subcommand must be given, so the dispatch below only has to tell which one.
    app.require_subcommand(1);

    std::string outPath;
    std::string matPath;
    std::string mapPath;
    // outPath, mapPath and zoom are shared by the subcommands; only one is parsed, so they never
    // clash. zoom stays 0 when --zoom is not given, since Range(1, 64) refuses an explicit 0.
    int zoom = 0;
    CLI::App* mat = app.add_subcommand("mat", "PNG of a MAT image, coloured by a colour map");
    mat->add_option("FILE", matPath, "MAT file")->required();
    mat->add_option("--colour-map", mapPath, "CMP colour map that the MAT indexes")->required();
    mat->add_option("--zoom", zoom, "Enlargement: each pixel as N x N pixels (default 1)")
        ->check(CLI::Range(1, 64));
    mat->add_option("-o,--output", outPath, "PNG file to write")->required();

    std::string optPath;
    int textureIndex = 0;
    bool noXwa = false;
    bool all = false;
    bool dither = false;
    CLI::App* opt = app.add_subcommand(
        "opt",
        "PNG of one texture of an OPT model in its own colours, or of all of them beside "
        "their quantised versions");
    opt->add_option("FILE", optPath, "OPT file")->required();
    CLI::Option* texture = opt->add_option("--texture", textureIndex, "Texture number, from 0");
    CLI::Option* allOption =
        opt->add_flag("--all", all, "Every texture, each beside its quantised version");
    // --texture and --all exclude each other; naming neither is caught after parsing.
    texture->excludes(allOption);
    opt->add_option("--zoom", zoom,
                    "Enlargement: each texel as N x N pixels (default with --all: the "
                    "narrowest texture 64 pixels wide, or less so that the sheet fits 4096 "
                    "pixels on a side; with --texture: 1)")
        ->check(CLI::Range(1, 64));
    opt->add_option("--colour-map", mapPath,
                    std::string("With --all: CMP colour map (") + kesh::kColourMapSearchHelp +
                        ", as for kesh-convert)");
    opt->add_flag("--dither", dither, "With --all: quantise by error diffusion");
    opt->add_flag("--no-xwa", noXwa,
                  "The OPT is not an XW-Alliance model: read the 16th palette, not the 8th");
    opt->add_option("-o,--output", outPath, "PNG file to write")->required();

    std::string modelPath;
    std::string matDir;
    int geoset = 0;
    // The default side of the model picture, which the range below keeps between 16 and
    // kMaxSheetSide.
    int size = 1024;
    CLI::App* model = app.add_subcommand(
        "model",
        "PNG of a converted 3DO model seen from the front, the side, the top and at "
        "three quarters");
    model->add_option("FILE", modelPath, "3DO file")->required();
    model->add_option(
        "--colour-map", mapPath,
        std::string("CMP colour map (") + kesh::kColourMapSearchHelp + ", as for kesh-convert)");
    model->add_option("--mat-dir", matDir,
                      "Folder of the MAT files (default: the model's folder, then the current "
                      "folder)");
    model->add_option("--geoset", geoset, "Geometry set (level of detail), from 0");
    model->add_option("--size", size, "Side of the whole picture in pixels")
        ->check(CLI::Range(16, kMaxSheetSide));
    bool strict = false;
    model->add_flag("--strict", strict,
                    "Read the file only as Kesh writes it, byte for byte, and refuse anything "
                    "else at the first line that differs (default: read it as the game "
                    "engine does)");
    model->add_option("-o,--output", outPath, "PNG file to write")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the parse error. --help and --version return 0;
        // any other parse error becomes the usage status 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    // PNG bytes under another name would only confuse the next program that opens the file.
    if (outPath.size() < 4 || !EndsWithPng(outPath)) {
        Error(outPath + ": the output name must end in .png");
        return kExitUsage;
    }
    // mat and model are tested first; any other parsed subcommand can only be opt.
    if (mat->parsed()) return MatToPng(matPath, mapPath, zoom, outPath);
    if (model->parsed())
        return ModelToPng(modelPath, mapPath, matDir, geoset, size, strict, outPath);
    if (all) return OptSheetToPng(optPath, mapPath, noXwa, dither, zoom, outPath);
    // count() tells whether --texture was actually given, so the default textureIndex of 0 is
    // never used silently.
    if (texture->count() == 0) {
        Error("opt: name a texture with --texture N, or ask for --all");
        return kExitUsage;
    }
    return OptToPng(optPath, textureIndex, noXwa, zoom, outPath);
}

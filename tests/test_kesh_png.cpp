// kesh-png as a user runs it: the pictures it writes, decoded again, and its exit status.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/platform.h"
#include "model/version.h"
#include "opt/load_opt.h"
#include "reader3do/reader3do.h"
#include "run/run.h"
#include "test_support/large_model.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "textures/colour_map.h"
#include "textures/mat_file.h"

namespace kesh {
namespace {

using test::ScratchDir;

using Result = test::ProgramResult;

Result RunKeshPng(const std::string& arguments) {
    return test::RunProgram(KESH_PNG_PATH, arguments);
}

std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

struct Decoded {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> rgba;  // always four bytes per pixel
};

// Opens the file with libpng's simplified API. Any failure returns with ok false and width and
// height zero, so callers must check ok before using rgba.
Decoded DecodePng(const std::string& path) {
    Decoded decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
    // Whether the file itself carries alpha is read before the format is overwritten; afterwards
    // image.format only describes what we asked for.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // With the format set to RGBA, PNG_IMAGE_SIZE is width × height × 4 bytes. For a 3 × 2 picture
    // that is 24.
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng the rows are packed with no padding, which the x + y × width
    // indexing in the tests relies on.
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.ok = true;
    return decoded;
}

// A colour map whose entry i is (i, 255 - i, i * 3).
std::vector<uint8_t> CmpFile() {
    // 64 zero bytes come before the 256 RGB triples, so entry i starts at byte 64 + 3i. The i × 3
    // channel wraps modulo 256, so entry 100 is (100, 155, 44).
    std::vector<uint8_t> bytes(64, 0);
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<uint8_t>(i));
        bytes.push_back(static_cast<uint8_t>(255 - i));
        bytes.push_back(static_cast<uint8_t>(i * 3));
    }
    return bytes;
}

// The image bytes are appended as given and are not checked against width × height. Tests use this
// to build files that are cut short.
std::vector<uint8_t> MatFile(int32_t width, int32_t height, const std::vector<uint8_t>& image) {
    auto header = MatHeader(width, height);
    std::vector<uint8_t> bytes(header.size() + image.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy(image.begin(), image.end(), bytes.begin() + header.size());
    return bytes;
}

TEST(KeshPngMat, ColoursTheImageThroughTheColourMap) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    // Each byte is an index into the colour map. The map's red channel equals the index, so a red
    // value read back shows which entry was used.
    test::WriteFileBytes(dir / "a.mat", MatFile(3, 2, {32, 33, 100, 200, 254, 255}));
    Result r = RunKeshPng("mat " + Quote(dir / "a.mat") + " --colour-map " +
                          Quote(dir / "map.cmp") + " -o " + Quote(dir / "a.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");

    Decoded png = DecodePng(dir / "a.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_FALSE(png.hasAlpha);
    std::vector<uint8_t> expected;
    // Every index passes through CmpFile's formula with alpha 255 appended. Index 200, for
    // example, becomes (200, 55, 88), because 600 wraps to 88.
    for (int i : {32, 33, 100, 200, 254, 255}) {
        expected.insert(expected.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i * 3), 255});
    }
    EXPECT_EQ(png.rgba, expected);
}

TEST(KeshPngMat, EnlargesEachPixelToASquareOfZoomPixels) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    test::WriteFileBytes(dir / "a.mat", MatFile(2, 1, {40, 200}));
    const std::string map = " --colour-map " + Quote(dir / "map.cmp");
    Result r =
        RunKeshPng("mat " + Quote(dir / "a.mat") + map + " --zoom 3 -o " + Quote(dir / "a.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded png = DecodePng(dir / "a.png");
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 6u);
    ASSERT_EQ(png.height, 3u);
    // The first three columns come from index 40 and the last three from 200. The red byte at
    // offset 0 of each pixel is compared because red equals the index.
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(png.rgba[4 * (y * 6 + x)], x < 3 ? 40 : 200) << x << " " << y;
    }

    // A picture beyond 16384 pixels on a side is refused before it is drawn.
    test::WriteFileBytes(dir / "wide.mat", MatFile(300, 1, std::vector<uint8_t>(300, 40)));
    // 300 texels × 64 is 19200 pixels wide. 16384 / 300 is 54.6, so 54 is the largest zoom the
    // message can offer.
    Result wide = RunKeshPng("mat " + Quote(dir / "wide.mat") + map + " --zoom 64 -o " +
                             Quote(dir / "w.png"));
    EXPECT_EQ(wide.status, 1);
    EXPECT_NE(wide.output.find("at --zoom 64 the picture would be 19200 x 64 pixels, larger "
                               "than 16384 on a side; choose --zoom 54 or less"),
              std::string::npos)
        << wide.output;
    EXPECT_FALSE(test::FileExists(dir / "w.png"));
    // A zoom of 0 is a usage error and gives exit status 2, unlike the status 1 of a file that
    // cannot be drawn.
    EXPECT_EQ(
        RunKeshPng("mat " + Quote(dir / "a.mat") + map + " --zoom 0 -o " + Quote(dir / "a.png"))
            .status,
        2);
}

TEST(KeshPngMat, RefusesBadFilesWithAReason) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    // A 4 × 4 image needs 16 bytes, but only 3 follow the header.
    test::WriteFileBytes(dir / "short.mat", MatFile(4, 4, {1, 2, 3}));
    // 200 bytes of 'x' have no MAT header at all.
    test::WriteFileBytes(dir / "text.mat", std::vector<uint8_t>(200, 'x'));
    // A valid header for a 0 × 0 image, refused even though nothing is missing from the file.
    test::WriteFileBytes(dir / "empty.mat", MatFile(0, 0, {}));
    const std::string map = " --colour-map " + Quote(dir / "map.cmp");
    const std::string out = " -o " + Quote(dir / "out.png");

    Result cut = RunKeshPng("mat " + Quote(dir / "short.mat") + map + out);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.output.find("short.mat: the file ends before the image"), std::string::npos)
        << cut.output;
    Result text = RunKeshPng("mat " + Quote(dir / "text.mat") + map + out);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.output.find("not a MAT file"), std::string::npos) << text.output;
    Result empty = RunKeshPng("mat " + Quote(dir / "empty.mat") + map + out);
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("the image is empty"), std::string::npos) << empty.output;
    Result missing = RunKeshPng("mat " + Quote(dir / "missing.mat") + map + out);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("missing.mat: cannot open MAT file: " +
                                  SystemErrorText(test::kNoSuchFile)),
              std::string::npos)
        << missing.output;
    // The MAT named here is also bad, but the reported failure must be the unopenable colour map.
    Result noMap = RunKeshPng("mat " + Quote(dir / "short.mat") + " --colour-map " +
                              Quote(dir / "none.cmp") + out);
    EXPECT_EQ(noMap.status, 1);
    EXPECT_NE(noMap.output.find("none.cmp: cannot open colour map"), std::string::npos)
        << noMap.output;
    // None of the refusals above may leave a partial picture behind.
    EXPECT_FALSE(test::FileExists(dir / "out.png"));
}

TEST(KeshPngMat, WarnsAboutAShortColourMap) {
    ScratchDir dir;
    std::vector<uint8_t> cmp = CmpFile();
    // This keeps the 64-byte header and 36 bytes of triples, which is 12 entries. Index 5 still
    // lies inside them, so the picture is written with only a warning.
    cmp.resize(100);
    test::WriteFileBytes(dir / "map.cmp", cmp);
    test::WriteFileBytes(dir / "a.mat", MatFile(1, 1, {5}));
    Result r = RunKeshPng("mat " + Quote(dir / "a.mat") + " --colour-map " +
                          Quote(dir / "map.cmp") + " -o " + Quote(dir / "a.png"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("warning: "), std::string::npos) << r.output;
    EXPECT_TRUE(test::FileExists(dir / "a.png"));
}

TEST(KeshPng, PrintsItsVersionWithoutASubcommand) {
    const Result version = RunKeshPng("--version");
    EXPECT_EQ(version.status, 0);
    // The exact text, including the newline, so that nothing else is printed with it.
    EXPECT_EQ(version.output, std::string("kesh-png ") + kVersion + "\n");
}

TEST(KeshPng, UsageErrorsExitWithTwo) {
    // Empty arguments, or a subcommand missing a required option or given a non-numeric texture,
    // all exit with 2. Asking for help is not an error.
    EXPECT_EQ(RunKeshPng("").status, 2);
    EXPECT_EQ(RunKeshPng("mat x.mat -o y.png").status, 2);  // no colour map
    EXPECT_EQ(RunKeshPng("opt x.opt -o y.png").status, 2);  // no texture number
    EXPECT_EQ(RunKeshPng("opt x.opt --texture two -o y.png").status, 2);
    EXPECT_EQ(RunKeshPng("--help").status, 0);
}

// An 8 x 1 texture whose 8th palette is a red ramp and 16th a blue ramp.
test::TextureSpec RampTexture() {
    test::TextureSpec texture;
    texture.width = 8;
    texture.height = 1;
    texture.pixels = {0, 1, 2, 3, 4, 5, 6, 7};
    // Entry j of each ramp is j × 8 modulo 256, so the eight pixels 0 to 7 take channel values 0,
    // 8, …, 56.
    std::vector<uint16_t> reds, blues;
    for (int j = 0; j < 256; ++j) {
        reds.push_back(test::Rgb565(j * 8 % 256, 0, 0));
        blues.push_back(test::Rgb565(0, 0, j * 8 % 256));
    }
    // The first argument is the palette's position counted from 0. Position 7 is the 8th palette
    // and 15 the 16th.
    texture.Palette(7, reds);
    texture.Palette(15, blues);
    return texture;
}

// The texture's colours as the reader takes them, as RGBA.
std::vector<uint8_t> ExpectedColours(const std::vector<uint8_t>& opt, int32_t paletteOffset) {
    // The expected colours are produced by the OPT reader itself, at a given palette offset. This
    // ties the tool's pictures to the reader rather than to hand-written numbers.
    OptModel model;
    model.paletteOffset = paletteOffset;
    LoadOptBytes(model, opt);
    std::vector<uint8_t> rgba;
    const Texture& texture = model.textures.at(0);
    // The palette holds three bytes per index. Each pixel index p is looked up at 3p and given
    // alpha 255.
    for (uint8_t p : texture.pixels) {
        for (int c = 0; c < 3; ++c)
            rgba.push_back(texture.palette[3 * p + c]);
        rgba.push_back(255);
    }
    return rgba;
}

TEST(KeshPngOpt, ShowsAnEightBitTextureThroughTheChosenPalette) {
    ScratchDir dir;
    test::BuiltOpt opt = test::BuildOpt({.nodes = {test::TextureNode(RampTexture())}});
    test::WriteFileBytes(dir / "ship.opt", opt.bytes);

    // Without --no-xwa the tool uses kXwaPaletteOffset, matching the expectation compared against
    // x below.
    Result xwa =
        RunKeshPng("opt " + Quote(dir / "ship.opt") + " --texture 0 -o " + Quote(dir / "x.png"));
    ASSERT_EQ(xwa.status, 0) << xwa.output;
    Result plain = RunKeshPng("opt " + Quote(dir / "ship.opt") + " --texture 0 --no-xwa -o " +
                              Quote(dir / "p.png"));
    ASSERT_EQ(plain.status, 0) << plain.output;

    Decoded x = DecodePng(dir / "x.png");
    Decoded p = DecodePng(dir / "p.png");
    ASSERT_TRUE(x.ok && p.ok);
    EXPECT_EQ(x.width, 8u);
    EXPECT_EQ(x.height, 1u);
    EXPECT_EQ(x.rgba, ExpectedColours(opt.bytes, kXwaPaletteOffset));
    EXPECT_EQ(p.rgba, ExpectedColours(opt.bytes, kPlainPaletteOffset));
    EXPECT_NE(x.rgba, p.rgba);
    // Pixel 7 is the brightest ramp entry, 56, in the red or blue channel depending on the palette
    // chosen.
    EXPECT_GT(x.rgba[4 * 7], 0);      // red from the 8th palette
    EXPECT_GT(p.rgba[4 * 7 + 2], 0);  // blue from the 16th
}

TEST(KeshPngOpt, ShowsATrueColourTextureWithItsAlpha) {
    ScratchDir dir;
    test::TextureSpec texture;
    texture.width = 2;
    texture.height = 1;
    // With dataSize 2 these bytes are read as four per pixel in BGRA order. The expected picture
    // below swaps blue and red and keeps both alphas, including the partial 128.
    texture.pixels = {10, 20, 30, 255, 40, 50, 60, 128};  // blue, green, red, alpha
    texture.dataSize = 2;
    test::WriteFileBytes(dir / "ship.opt",
                         test::BuildOpt({.nodes = {test::TextureNode(texture)}}).bytes);
    Result r =
        RunKeshPng("opt " + Quote(dir / "ship.opt") + " --texture 0 -o " + Quote(dir / "t.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded png = DecodePng(dir / "t.png");
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.hasAlpha);
    EXPECT_EQ(png.rgba, (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 128}));
}

TEST(KeshPngOpt, NamesAMissingTexture) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt",
                         test::BuildOpt({.nodes = {test::TextureNode(RampTexture())}}).bytes);
    Result r =
        RunKeshPng("opt " + Quote(dir / "ship.opt") + " --texture 1 -o " + Quote(dir / "t.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no texture 1 (the model has 1)"), std::string::npos) << r.output;
    Result none =
        RunKeshPng("opt " + Quote(dir / "none.opt") + " --texture 0 -o " + Quote(dir / "t.png"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("none.opt: cannot open input"), std::string::npos) << none.output;
    EXPECT_FALSE(test::FileExists(dir / "t.png"));
}

TEST(KeshPngOpt, SheetsEveryTextureBesideItsQuantisedVersion) {
    ScratchDir dir;
    const test::BuiltOpt opt =
        test::BuildOpt({.nodes = {test::TextureNode(RampTexture()), test::PlainTexture(2, 2, 3)}});
    test::WriteFileBytes(dir / "ship.opt", opt.bytes);
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    const std::string map = " --colour-map " + Quote(dir / "map.cmp");
    Result r = RunKeshPng("opt " + Quote(dir / "ship.opt") + " --all" + map + " -o " +
                          Quote(dir / "all.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded png = DecodePng(dir / "all.png");
    ASSERT_TRUE(png.ok);
    // The narrowest texture (2 wide) enlarged to 64: zoom 32; one column of two cells of two
    // pictures of 8 x 2 texels, with gaps of 8 pixels around and between the pictures and
    // of 24 between the cells.
    EXPECT_EQ(png.width, 8u * 3 + 2 * 8 * 32);
    // Both texture pictures are 8 × 2 texels. The width is 3 gaps of 8 plus two pictures of 8 × 32
    // = 536. The height is top and bottom gaps of 8, two rows of 2 × 32, and one gap of 24 = 168.
    EXPECT_EQ(png.height, 8u * 2 + 2 * 2 * 32 + 24);
    EXPECT_NE(r.output.find("sheet of 2 textures in 1 column by 2 rows, each texel 32 x 32 "
                            "pixels: 536 x 168 pixels\n"),
              std::string::npos)
        << r.output;
    const std::vector<uint8_t> colours = ExpectedColours(opt.bytes, kXwaPaletteOffset);
    // Returns the four RGBA bytes at (x, y) of the decoded sheet.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        return std::vector<uint8_t>(png.rgba.begin() + 4 * (y * png.width + x),
                                    png.rgba.begin() + 4 * (y * png.width + x) + 4);
    };
    for (uint32_t t = 0; t < 8; ++t) {
        // Texel t of the original picture starts at 8 + 32t. Sampling 5 pixels inside stays clear
        // of the edge of the 32-pixel square.
        EXPECT_EQ(pixel(8 + 32 * t + 5, 8 + 5),
                  std::vector<uint8_t>(colours.begin() + 4 * t, colours.begin() + 4 * t + 4));
        // The quantised copy: the colour map entry nearest to the original, never below 32.
        const std::vector<uint8_t> quantised = pixel(8 + 256 + 8 + 32 * t + 5, 8 + 5);
        ColourMap colourMap;
        ASSERT_TRUE(colourMap.LoadBytes(CmpFile()));
        const uint8_t entry =
            colourMap.FindNearest(colours[4 * t], colours[4 * t + 1], colours[4 * t + 2]);
        // Only red is compared because CmpFile's entry n has red n, so the red byte is the chosen
        // entry's index.
        EXPECT_EQ(quantised[0], entry) << t;
    }

    Result zoomed = RunKeshPng("opt " + Quote(dir / "ship.opt") + " --all --zoom 2" + map + " -o " +
                               Quote(dir / "z.png"));
    ASSERT_EQ(zoomed.status, 0) << zoomed.output;
    // At zoom 2 the same layout is 24 + 2 × 8 × 2 = 56 pixels wide.
    EXPECT_EQ(DecodePng(dir / "z.png").width, 8u * 3 + 2 * 8 * 2);
}

// A model like the ships people convert, from the benchmarks' generator: 70 mip-mapped
// textures of 16 x 16 to 256 x 256.
TEST(KeshPngOpt, SheetsEveryTextureOfAShipWithItsDefaultsInAGridThatFits) {
    ScratchDir dir;
    const std::vector<uint8_t> ship = bench::MakeLargeOpt(bench::BatchModelShape(1));
    test::WriteFileBytes(dir / "ship.opt", ship);
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    const std::string map = " --colour-map " + Quote(dir / "map.cmp");
    Result r = RunKeshPng("opt " + Quote(dir / "ship.opt") + " --all" + map + " -o " +
                          Quote(dir / "all.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The output lists each texture, up to the last number, 69.
    EXPECT_NE(r.output.find("texture 69 ("), std::string::npos);
    EXPECT_NE(r.output.find("sheet of 70 textures in 6 columns by 12 rows, each texel one "
                            "pixel: 3256 x 3352 pixels\n"),
              std::string::npos)
        << r.output;
    Decoded png = DecodePng(dir / "all.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3256u);
    EXPECT_EQ(png.height, 3352u);

    // Asked for, a zoom whose sheet would be too large is refused with one that fits.
    Result large = RunKeshPng("opt " + Quote(dir / "ship.opt") + " --all --zoom 8" + map + " -o " +
                              Quote(dir / "big.png"));
    // The expected sizes fit 184 + 3072 × zoom wide and 280 + 3072 × zoom high. 8 gives 24760 ×
    // 24856, and 5 is the largest zoom that keeps both under 16384.
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.output.find("kesh-png: " + dir / "ship.opt" +
                                ": at --zoom 8 the sheet would be 24760 x 24856 pixels, larger "
                                "than 16384 on a side; choose --zoom 5 or less, or leave "
                                "--zoom out to fit the sheet\n"),
              std::string::npos)
        << large.output;
    EXPECT_FALSE(test::FileExists(dir / "big.png"));
}

// The same search as kesh-convert's: the current folder, then beside the input.
TEST(KeshPngOpt, LooksForTheDefaultColourMapWhereKeshConvertDoesAndSaysWhere) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt",
                         test::BuildOpt({.nodes = {test::PlainTexture(2, 2, 3)}}).bytes);
    const std::string arguments =
        "opt " + Quote(dir / "ship.opt") + " --all -o " + Quote(dir / "all.png");
    // No map is named and none is placed beside the input, so the search fails with the folder it
    // looked in.
    Result none = RunKeshPng(arguments);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output,
              "kesh-png: no colour map: found no uicolorm.cmp in the current folder or in " +
                  dir.path() + "; name one with --colour-map FILE\n");
    // Placing uicolorm.cmp beside the input is enough for the same arguments to succeed.
    test::WriteFileBytes(dir / "uicolorm.cmp", CmpFile());
    EXPECT_EQ(RunKeshPng(arguments).status, 0);
    EXPECT_NE(RunKeshPng("opt --help")
                  .output.find("uicolorm.cmp in the current folder, else beside the first input"),
              std::string::npos);
}

TEST(KeshPng, RefusesAnOutputNameThatDoesNotEndInPng) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "map.cmp", CmpFile());
    test::WriteFileBytes(dir / "a.mat", MatFile(1, 1, {40}));
    // None of these ends in ".png": another extension, no dot, the bare word, or ".png" followed
    // by more. Each is a usage error, and no file by that name is created.
    for (const char* name : {"a.jpg", "a", "png", "a.png.txt"}) {
        Result r = RunKeshPng("mat " + Quote(dir / "a.mat") + " --colour-map " +
                              Quote(dir / "map.cmp") + " -o " + Quote(dir / name));
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.output.find("the output name must end in .png"), std::string::npos) << r.output;
        EXPECT_FALSE(test::FileExists(dir / name));
    }
    // The extension is checked before any input is opened, since neither x.3do nor x.opt exists
    // and the status is still 2.
    EXPECT_EQ(RunKeshPng("model x.3do -o x.3do").status, 2);
    EXPECT_EQ(RunKeshPng("opt x.opt --all -o x.bmp").status, 2);
    // The extension check ignores case, so A.PNG is accepted.
    Result upper = RunKeshPng("mat " + Quote(dir / "a.mat") + " --colour-map " +
                              Quote(dir / "map.cmp") + " -o " + Quote(dir / "A.PNG"));
    EXPECT_EQ(upper.status, 0) << upper.output;
}

// The bundled sample converted with its textures in `dir`, every level of detail.
void ConvertSample(const ScratchDir& dir) {
    // The conversion writes its 3DO and MAT files into the current folder, so dir is entered for
    // the length of this function.
    test::CurrentDir inside(dir.path());
    test::WriteFileBytes("sample.opt", test::ReadFileBytes(KESH_SOURCE_DIR "/samples/sample.opt"));
    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = KESH_SOURCE_DIR "/samples/uicolorm.cmp";
    // -1 writes every level of detail. This gives the two geometry sets the model tests draw.
    settings.maxGeo = -1;
    NoEvents events;
    ASSERT_TRUE(RunConversion(settings, {"sample.opt"}, events).allConverted());
}

// Pixels of a quarter of a square picture that differ from its top-left corner pixel.
size_t DrawnInQuarter(const Decoded& png, int quarter) {
    // Assumes a square picture split into four views around a one-pixel-wide middle. For width
    // 300, half is 150 and the right quarters start at x = 151.
    const uint32_t half = png.width / 2;
    const uint32_t x0 = (quarter % 2) * (half + 1);
    const uint32_t y0 = (quarter / 2) * (half + 1);
    size_t drawn = 0;
    // Each quarter scans half − 1 rows and columns. For 300 these are 0 to 148 and 151 to 299,
    // skipping the middle lines.
    for (uint32_t y = y0; y < y0 + half - 1; ++y) {
        for (uint32_t x = x0; x < x0 + half - 1; ++x) {
            // A pixel counts as drawn when its four bytes differ from the top-left pixel, which
            // serves as the background colour.
            drawn += !std::equal(png.rgba.begin() + 4 * (y * png.width + x),
                                 png.rgba.begin() + 4 * (y * png.width + x) + 4, png.rgba.begin());
        }
    }
    return drawn;
}

TEST(KeshPngModel, DrawsTheConvertedSampleFromFourSides) {
    ScratchDir dir;
    ConvertSample(dir);
    test::WriteFileBytes(dir / "uicolorm.cmp",
                         test::ReadFileBytes(KESH_SOURCE_DIR "/samples/uicolorm.cmp"));
    // Both geometry sets of the converted sample must render. The map is found beside the input
    // without --colour-map.
    for (const std::string geoset : {"0", "1"}) {
        Result r = RunKeshPng("model " + Quote(dir / "sample.3do") + " --geoset " + geoset +
                              " --size 300 -o " + Quote(dir / "s.png"));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
        Decoded png = DecodePng(dir / "s.png");
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 300u);
        EXPECT_EQ(png.height, 300u);
        // More than 200 differing pixels in each quarter shows the model appears in all four
        // views.
        for (int quarter = 0; quarter < 4; ++quarter)
            EXPECT_GT(DrawnInQuarter(png, quarter), 200u) << geoset << " " << quarter;
    }
}

TEST(KeshPngModel, WarnsOncePerMissingMatAndStillDrawsTheModel) {
    ScratchDir dir;
    ConvertSample(dir);
    // Removing two of the converted MAT files must produce exactly one warning for each, in this
    // order.
    std::remove((dir / "samp_00001.mat").c_str());
    std::remove((dir / "samp_00004.mat").c_str());
    Result r =
        RunKeshPng("model " + Quote(dir / "sample.3do") + " --colour-map " +
                   Quote(KESH_SOURCE_DIR "/samples/uicolorm.cmp") + " -o " + Quote(dir / "s.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "kesh-png: warning: samp_00001.mat: MAT file not found; its faces are drawn in "
              "grey\n"
              "kesh-png: warning: samp_00004.mat: MAT file not found; its faces are drawn in "
              "grey\n");
    // Without --size the picture is 1024 pixels wide.
    EXPECT_EQ(DecodePng(dir / "s.png").width, 1024u);

    // Found in --mat-dir instead.
    ScratchDir other;
    ConvertSample(other);
    // other holds a full set of the same MAT files, so with --mat-dir nothing is missing and
    // nothing is printed.
    Result found = RunKeshPng("model " + Quote(dir / "sample.3do") + " --colour-map " +
                              Quote(KESH_SOURCE_DIR "/samples/uicolorm.cmp") + " --mat-dir " +
                              Quote(other.path()) + " --size 64 -o " + Quote(dir / "s.png"));
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.output, "");
}

TEST(KeshPngModel, NamesTheLineOfAModelItCannotReadAndAMissingGeometrySet) {
    ScratchDir dir;
    ConvertSample(dir);
    std::string text = test::ReadFileText(dir / "sample.3do");
    // Only the first occurrence is changed. 14 is the length of "GEOMETRYMODE 4".
    text.replace(text.find("GEOMETRYMODE 4"), 14, "GEOMETRYMODE 5");
    test::WriteFileText(dir / "edited.3do", text);
    // Read as the engine reads it, the edited file is drawn; read strictly, it is refused at
    // the first line Kesh would not have written.
    Result engine =
        RunKeshPng("model " + Quote(dir / "edited.3do") + " --size 64 -o " + Quote(dir / "e.png"));
    EXPECT_EQ(engine.status, 0) << engine.output;
    Result strict =
        RunKeshPng("model " + Quote(dir / "edited.3do") + " --strict -o " + Quote(dir / "b.png"));
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.output.find("edited.3do: line 50: expected \"GEOMETRYMODE 4\""),
              std::string::npos)
        << strict.output;

    // The PNG just drawn is saved under a .3do name, so the first line the reader sees is the
    // start of a PNG file.
    test::WriteFileBytes(dir / "picture.3do", test::ReadFileBytes(dir / "e.png"));
    Result picture =
        RunKeshPng("model " + Quote(dir / "picture.3do") + " -o " + Quote(dir / "b.png"));
    EXPECT_EQ(picture.status, 1);
    EXPECT_EQ(picture.output, "kesh-png: " + dir / "picture.3do" +
                                  ": line 1: not a 3DO model: a 3DO file begins with \"SECTION: "
                                  "HEADER\", found \"?PNG\"\n");

    // The sample has geometry sets 0 and 1, so 2 is out of range.
    Result set =
        RunKeshPng("model " + Quote(dir / "sample.3do") + " --geoset 2 -o " + Quote(dir / "b.png"));
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.output.find("no geometry set 2 (the model has 2)"), std::string::npos)
        << set.output;
    EXPECT_FALSE(test::FileExists(dir / "b.png"));
}

// The sample's 3DO file as a modder's editor or another tool might save it: every picture is
// the one Kesh's own file gives.
TEST(KeshPngModel, DrawsAFileEditedByHandAsKeshsOwn) {
    ScratchDir dir;
    ConvertSample(dir);
    const std::string text = test::ReadFileText(dir / "sample.3do");
    const auto draw = [&](const std::string& name) {
        Result r = RunKeshPng("model " + Quote(dir / name) + " --size 256 -o " +
                              Quote(dir / (name + ".png")));
        EXPECT_EQ(r.status, 0) << name << ": " << r.output;
        return DecodePng(dir / (name + ".png")).rgba;
    };
    const std::vector<uint8_t> own = draw("sample.3do");
    ASSERT_FALSE(own.empty());

    // Rebuilt from Kesh's own text with every carriage return dropped, so the lines end in LF
    // alone.
    std::string edited;
    for (char c : text) {
        if (c != '\r') edited += c;  // LF line ends
    }
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = edited.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        edited.replace(at, from.size(), to);
    };
    // A different version line carrying a trailing comment.
    replace("\n3DO 2.2\n", "\n3DO 2.1   # saved by another tool\n");
    replace("RADIUS   ", "RADIUS ");  // a blank removed
    // Node 2 hung on node 1, at its place relative to node 1.
    const Model3do read = [&] {
        Model3do model;
        Read3doError error;
        EXPECT_TRUE(Read3do(text, model, error)) << Describe(error);
        return model;
    }();
    ASSERT_GE(read.nodes.size(), 3u);
    // Finds the start of node 2's line in Kesh's own layout. The replacement runs up to, but not
    // including, the next newline.
    const size_t node2 = edited.find("\n     2:  0x0000");
    ASSERT_NE(node2, std::string::npos);
    const size_t end = edited.find('\n', node2 + 1);
    char line[200];
    const Point3& a = read.nodes[1].position;
    const Point3& b = read.nodes[2].position;
    // %.17g prints each coordinate with enough digits to read back the same double. The parent and
    // sibling fields keep node 2 in the same tree.
    std::snprintf(line, sizeof line, "\n2: 0 1 1 1 -1 %d 0 %.17g %.17g %.17g 0 0 0 0 0 0 Node_001",
                  read.nodes[2].sibling, b.x - a.x, b.y - a.y, b.z - a.z);
    edited.replace(node2, end - node2, line);
    test::WriteFileText(dir / "edited.3do", edited);
    // Byte-for-byte equality with Kesh's own picture shows that none of the edits changed the
    // model as drawn.
    EXPECT_EQ(draw("edited.3do"), own);
}

}  // namespace
}  // namespace kesh

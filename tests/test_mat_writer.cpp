// MAT files written from a model's textures: exact bytes, names, replacement, failures and
// damaged textures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/paths.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "textures/colour_map.h"
#include "textures/mat_file.h"
#include "textures/mat_writer.h"
#include "textures/quantise.h"
#include "writer3do/material_name.h"

namespace kesh {
namespace {

using test::CurrentDir;
using test::FileExists;
using test::ListDir;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// Stores colour (r, g, b) as entry i, three bytes per entry in red, green, blue order; callers
// pass i from 0 to 255.
void SetEntry(ColourMap& map, int i, uint8_t r, uint8_t g, uint8_t b) {
    map.entries[3 * i] = r;
    map.entries[3 * i + 1] = g;
    map.entries[3 * i + 2] = b;
}

// Entry i is (i, 0, 0): a palette entry (j, 0, 0) maps to j, or to 32 for j below 32.
ColourMap RedRamp() {
    ColourMap map;
    for (int i = 0; i < 256; ++i)
        SetEntry(map, i, static_cast<uint8_t>(i), 0, 0);
    return map;
}

// Palette entry j is (j, 0, 0).
Texture RampTexture(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
    Texture texture;
    texture.width = width;
    texture.height = height;
    // dataSize is the number of bytes actually given, so a texture built with fewer bytes than
    // width times height is short in both its vector and its stated size.
    texture.dataSize = static_cast<int32_t>(pixels.size());
    texture.pixels = std::move(pixels);
    // Only the red byte of each palette entry is written. With the RedRamp map, a pixel holding
    // index j therefore comes out as j, or as 32 when j is below 32, which is what the tests below
    // expect.
    for (int j = 0; j < 256; ++j)
        texture.palette[3 * j] = static_cast<uint8_t>(j);
    return texture;
}

// Appends the word lowest byte first, so 0x0102 becomes 02 01 00 00.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

// The header written out field by field.
std::vector<uint8_t> ExpectedHeader(uint32_t width, uint32_t height) {
    // The tag plus 34 four-byte words gives 4 + 136 = 140 bytes. Width lands at offset 116 and
    // height at offset 120. The 8 is the word at offset 24, the byte the ReadMatImage test changes
    // to get NotEightBit.
    std::vector<uint8_t> bytes = {'M', 'A', 'T', ' '};
    for (uint32_t word : {50u, 2u, 1u, 1u, 0u, 8u})
        PutWord(bytes, word);
    for (int i = 0; i < 12; ++i)
        PutWord(bytes, 0);
    PutWord(bytes, 8);
    PutWord(bytes, 0);
    for (int i = 0; i < 4; ++i)
        PutWord(bytes, 0x3F800000u);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 0xBFF78482u);
    PutWord(bytes, 0);
    PutWord(bytes, width);
    PutWord(bytes, height);
    for (int i = 0; i < 3; ++i)
        PutWord(bytes, 0);
    PutWord(bytes, 1);
    return bytes;
}

// Writes the MAT files of `model` as the run does for the 3DO file at `outputPath` (named by
// the prefix its base name gives) and returns those that could not be written.
std::vector<OutputFailure> WriteFor(const OptModel& model, const ColourMap& map,
                                    std::string_view outputPath, std::string_view directory = {},
                                    bool dither = false) {
    // Only failed entries are kept, with their path and result, so an empty vector means every
    // file was written. The tests show the prefix is the first four characters of the base name:
    // "shuttle.3do" gives "shut", and "a.3do" gives "a.3d". An empty directory sends the files to
    // the current directory.
    std::vector<OutputFailure> failures;
    for (WrittenFile& file :
         WriteMATs(model, map, MaterialPrefix(BaseName(outputPath)), directory, dither)) {
        if (!file.result) failures.push_back({file.path, file.result});
    }
    return failures;
}

// Reads the word back little-endian. Bytes go from offset + 3 down to offset, each shifted in
// below the ones before, so {0, 1, 0, 0} gives 256. bytes.at throws if the word runs past the end.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t word = 0;
    for (int k = 3; k >= 0; --k)
        word = word << 8 | bytes.at(offset + k);
    return word;
}

class MatWriterTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    // Declared after dir, so it is constructed once the scratch directory exists and destroyed
    // before it. This lets every test use bare file names inside the scratch directory.
    CurrentDir here{dir.path()};
    ColourMap map = RedRamp();
};

TEST_F(MatWriterTest, WritesTheExactFile) {
    OptModel model;
    model.textures.push_back(RampTexture(2, 2, {0, 40, 200, 255}));
    // The prefix comes from the base name alone; the Windows-style directory plays no part in
    // where the file goes.
    EXPECT_TRUE(WriteFor(model, map, "C:\\ships\\shuttle.3do").empty());

    std::vector<uint8_t> expected = ExpectedHeader(2, 2);
    ASSERT_EQ(expected.size(), 140u);
    // Pixel 0 becomes 32 because no map index below 32 is written; 40, 200 and 255 map to
    // themselves.
    expected.insert(expected.end(), {32, 40, 200, 255});
    EXPECT_EQ(ReadFileBytes("shut_00000.mat"), expected);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"shut_00000.mat"});
}

TEST_F(MatWriterTest, MatHeaderIsTheFixedLayout) {
    auto header = MatHeader(300, 7);
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), ExpectedHeader(300, 7));
}

TEST_F(MatWriterTest, NamesOneFilePerTextureInTheCurrentDirectory) {
    OptModel model;
    model.textures.push_back(RampTexture(1, 1, {50}));
    model.textures.push_back(RampTexture(1, 1, {60}));
    ScratchDir elsewhere;
    // The output path points into another directory, yet the MAT files still go to the current
    // one, and elsewhere stays empty.
    std::string outputPath = elsewhere / "shuttle.3do";
    EXPECT_TRUE(WriteFor(model, map, outputPath).empty());
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"shut_00000.mat", "shut_00001.mat"}));
    EXPECT_TRUE(ListDir(elsewhere.path()).empty());
    EXPECT_EQ(ReadFileBytes("shut_00001.mat").back(), 60);

    OptModel shortName;
    shortName.textures.push_back(RampTexture(1, 1, {50}));
    // The four-character prefix is taken even when it includes the dot, giving "a.3d_00000.mat".
    EXPECT_TRUE(WriteFor(shortName, map, "a.3do").empty());
    EXPECT_TRUE(FileExists("a.3d_00000.mat"));
}

TEST_F(MatWriterTest, AModelWithoutTexturesWritesNothing) {
    OptModel model;
    EXPECT_TRUE(WriteFor(model, map, "shuttle.3do").empty());
    EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST_F(MatWriterTest, OutputsSharingTheirFirstFourCharactersReplaceEachOthersFiles) {
    OptModel first;
    first.textures.push_back(RampTexture(1, 1, {100}));
    first.textures.push_back(RampTexture(1, 1, {101}));
    OptModel second;
    second.textures.push_back(RampTexture(2, 1, {200, 201}));
    EXPECT_TRUE(WriteFor(first, map, "shuttle.3do").empty());
    // "shuttle" and "shut2" both give the prefix "shut", so the second model's single 2x1 texture
    // overwrites shut_00000.mat.
    EXPECT_TRUE(WriteFor(second, map, "shut2.3do").empty());

    std::vector<uint8_t> replaced = ReadFileBytes("shut_00000.mat");
    // 140 + 2 x 1 bytes, with width 2 at offset 116 and the first pixel at offset 140.
    ASSERT_EQ(replaced.size(), 142u);
    EXPECT_EQ(WordAt(replaced, 116), 2u);
    EXPECT_EQ(replaced[140], 200);
    EXPECT_EQ(ReadFileBytes("shut_00001.mat").back(), 101);  // the second had no texture 1
}

TEST_F(MatWriterTest, SizesFollowWidthTimesHeight) {
    std::vector<uint8_t> pixels(256 * 128);
    for (size_t k = 0; k < pixels.size(); ++k)
        pixels[k] = static_cast<uint8_t>(k * 13);
    OptModel model;
    model.textures.push_back(RampTexture(256, 128, pixels));
    model.textures.push_back(RampTexture(0, 0, {}));
    // Both 0x0 and 0x9 need zero image bytes. The three spare bytes of the second are dropped, so
    // each file is the header alone.
    model.textures.push_back(RampTexture(0, 9, {1, 2, 3}));
    EXPECT_TRUE(WriteFor(model, map, "ship.3do").empty());

    std::vector<uint8_t> large = ReadFileBytes("ship_00000.mat");
    ASSERT_EQ(large.size(), 140u + 256 * 128);
    // 256 little-endian is 0, 1, 0, 0, and 128 is 128, 0, 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(large.begin() + 116, large.begin() + 124),
              (std::vector<uint8_t>{0, 1, 0, 0, 128, 0, 0, 0}));
    for (size_t k = 0; k < pixels.size(); ++k) {
        ASSERT_EQ(large[140 + k], std::max<uint8_t>(pixels[k], 32)) << k;
    }
    EXPECT_EQ(ReadFileBytes("ship_00001.mat"), ExpectedHeader(0, 0));
    EXPECT_EQ(ReadFileBytes("ship_00002.mat"), ExpectedHeader(0, 9));
}

TEST_F(MatWriterTest, PixelsGoThroughThePalettesRemapTable) {
    // Palette entry j is the colour of map entry 32 + (j * 37) % 224, and every map entry
    // from 32 on has a colour of its own, so each pixel lands on a known entry.
    ColourMap distinct;
    for (int i = 0; i < 256; ++i) {
        // Red alone is i, so every entry differs, and a palette colour copied from entry e can
        // only match e.
        SetEntry(distinct, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                 static_cast<uint8_t>(i * 7));
    }
    Texture texture;
    texture.width = 16;
    texture.height = 16;
    for (int j = 0; j < 256; ++j) {
        for (int c = 0; c < 3; ++c) {
            // For example, j = 1 copies entry 32 + 37 = 69, and j = 10 copies entry 32 + 370 % 224
            // = 178.
            texture.palette[3 * j + c] = distinct.entries[3 * (32 + (j * 37) % 224) + c];
        }
        // Pixel values wrap as bytes: j = 51 gives 258, which is stored as 2.
        texture.pixels.push_back(static_cast<uint8_t>(j * 5 + 3));
    }
    // Bytes beyond width x height (mip-maps) are not part of the image.
    texture.pixels.insert(texture.pixels.end(), 64, 9);
    OptModel model;
    model.textures.push_back(texture);
    EXPECT_TRUE(WriteFor(model, distinct, "ship.3do").empty());

    std::vector<uint8_t> bytes = ReadFileBytes("ship_00000.mat");
    // 256 image bytes, not 320: only width times height bytes are written.
    ASSERT_EQ(bytes.size(), 140u + 256);
    for (int k = 0; k < 256; ++k) {
        int p = texture.pixels[k];
        // Pixel p holds palette index p, whose colour is that of map entry 32 + (p * 37) % 224;
        // for example, p = 2 gives 106.
        ASSERT_EQ(bytes[140 + k], 32 + (p * 37) % 224) << k;
    }
}

TEST_F(MatWriterTest, DitheringDiffusesTheImageAndIsOnlyDoneWhenAskedFor) {
    // Map entries from 32 on are reds in steps of 8; the texture is a flat red of 101, between
    // the map's 96 (entry 44) and 104 (entry 45).
    ColourMap coarse;
    for (int i = 32; i < 256; ++i)
        SetEntry(coarse, i, static_cast<uint8_t>(std::min(255, (i - 32) * 8)), 0, 0);
    OptModel model;
    model.textures.push_back(RampTexture(16, 4, std::vector<uint8_t>(64, 101)));

    EXPECT_TRUE(WriteFor(model, coarse, "plain.3do").empty());
    const std::vector<uint8_t> plain = ReadFileBytes("plai_00000.mat");
    ASSERT_EQ(plain.size(), 140u + 64);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + 140), ExpectedHeader(16, 4));
    // Without dithering, each pixel takes the nearest entry: 101 is 3 from 104 and 5 from 96, so
    // all 64 pixels are 45.
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 140, plain.end()), std::vector<uint8_t>(64, 45));
    // The file's image must equal what QuantiseTexture gives for the same dither flag, here and
    // again below.
    EXPECT_EQ(QuantiseTexture(model.textures[0], coarse, false),
              std::vector<uint8_t>(plain.begin() + 140, plain.end()));

    // A different prefix, "dith", keeps the plain file from being replaced.
    EXPECT_TRUE(WriteFor(model, coarse, "dith.3do", {}, true).empty());
    const std::vector<uint8_t> dithered = ReadFileBytes("dith_00000.mat");
    ASSERT_EQ(dithered.size(), 140u + 64);
    EXPECT_EQ(std::vector<uint8_t>(dithered.begin(), dithered.begin() + 140),
              ExpectedHeader(16, 4));
    const std::vector<uint8_t> image(dithered.begin() + 140, dithered.end());
    EXPECT_EQ(image, QuantiseTexture(model.textures[0], coarse, true));
    double mean = 0;
    for (uint8_t index : image) {
        ASSERT_TRUE(index == 44 || index == 45) << int{index};
        // Adds each chosen red over 64. For example, 24 pixels at 96 and 40 at 104 give (2304 +
        // 4160) / 64 = 101. One pixel changes the mean by 8 / 64 = 0.125, so the 0.5 tolerance
        // allows four pixels off that balance.
        mean += coarse.entries[3 * size_t{index}] / 64.0;
    }
    EXPECT_NEAR(mean, 101.0, 0.5);
}

TEST_F(MatWriterTest, AFileThatCannotBeCreatedIsReportedAndTheOthersAreWritten) {
    // A directory holding the second file's name makes that file impossible to create.
    ASSERT_EQ(test::MakeDir("ship_00001.mat"), 0);
    OptModel model;
    for (uint8_t p : {40, 41, 42})
        model.textures.push_back(RampTexture(1, 1, {p}));
    std::vector<OutputFailure> failures = WriteFor(model, map, "ship.3do");

    // Only the blocked file fails; the files before and after it are still written.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, "ship_00001.mat");
    EXPECT_EQ(failures[0].result.failure, Failure::CannotCreate);
    EXPECT_EQ(ReadFileBytes("ship_00000.mat").back(), 40);
    EXPECT_EQ(ReadFileBytes("ship_00002.mat").back(), 42);
    // No temporary or partial file is left beside them.
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{"ship_00000.mat", "ship_00001.mat", "ship_00002.mat"}));
}

// The run builds its outcome from these entries alone: one per texture, in order, with the
// path the file went to, its size on disk when written, and nothing counted when not.
TEST_F(MatWriterTest, SaysThePathBytesAndResultOfEveryFile) {
    // create_directories makes both "mats" and the blocking directory inside it. WriteMATs is then
    // called directly, so each path is directory/prefix_NNNNN.mat.
    ASSERT_TRUE(std::filesystem::create_directories("mats/sh0z_00001.mat"));
    OptModel model;
    model.textures.push_back(RampTexture(3, 2, {40, 41, 42, 43, 44, 45}));
    model.textures.push_back(RampTexture(1, 1, {40}));
    model.textures.push_back(RampTexture(0, 5, {}));    // a header alone
    model.textures.push_back(RampTexture(4, 4, {50}));  // padded
    // Both modes must give the same paths, sizes and results; the second pass replaces the files
    // of the first.
    for (bool dither : {false, true}) {
        const std::vector<WrittenFile> written = WriteMATs(model, map, "sh0z", "mats", dither);
        ASSERT_EQ(written.size(), 4u);
        const char* paths[] = {"mats/sh0z_00000.mat", "mats/sh0z_00001.mat", "mats/sh0z_00002.mat",
                               "mats/sh0z_00003.mat"};
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].path, paths[i]);
            // The blocked entry is skipped here, since its path names a directory rather than a
            // written file.
            if (i == 1) continue;
            EXPECT_TRUE(written[i].result) << i;
            EXPECT_EQ(written[i].bytes, static_cast<int64_t>(ReadFileBytes(paths[i]).size())) << i;
        }
        // 3 x 2 gives 146 bytes, and 0 x 5 gives the header's 140. The 4 x 4 texture has one byte
        // padded to 16, giving 156.
        EXPECT_EQ(written[0].bytes, 146);
        EXPECT_EQ(written[1].result.failure, Failure::CannotCreate);
        EXPECT_EQ(written[1].bytes, 0);
        EXPECT_EQ(written[2].bytes, 140);
        EXPECT_EQ(written[3].bytes, 156);
    }
}

TEST_F(MatWriterTest, AReadOnlyFileIsNotReplaced) {
    WriteFileBytes("ship_00000.mat", {1, 2, 3});
    // SetReadOnly returns 0 on success.
    ASSERT_EQ(test::SetReadOnly("ship_00000.mat", true), 0);
    OptModel model;
    model.textures.push_back(RampTexture(1, 1, {40}));
    std::vector<OutputFailure> failures = WriteFor(model, map, "ship.3do");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].result.failure, Failure::CannotCreate);
    // systemError carries the platform error the support code names kReadOnly.
    EXPECT_EQ(failures[0].result.systemError, test::kReadOnly);
    EXPECT_EQ(ReadFileBytes("ship_00000.mat"), (std::vector<uint8_t>{1, 2, 3}));
    // Clears the flag again so the file is writable when the test ends.
    test::SetReadOnly("ship_00000.mat", false);
}

TEST_F(MatWriterTest, MissingPixelsReadAsPaletteIndexZero) {
    // With RedRamp, a palette entry of (77, 0, 0) matches map entry 77.
    ColourMap distinct = RedRamp();
    Texture shortTexture = RampTexture(4, 4, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
    // Palette entry 0 matches map entry 77, so padding is easy to see.
    shortTexture.palette[0] = 77;
    // The copy keeps the 4 x 4 size and the altered palette but has no pixel bytes.
    Texture empty = shortTexture;
    empty.pixels.clear();
    OptModel model;
    model.textures = {shortTexture, empty};
    EXPECT_TRUE(WriteFor(model, distinct, "ship.3do").empty());

    std::vector<uint8_t> expected = ExpectedHeader(4, 4);
    for (uint8_t p : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109})
        expected.push_back(p);
    // 16 - 10 = 6 missing pixels, each read as palette index 0, which is map entry 77.
    expected.insert(expected.end(), 6, 77);
    EXPECT_EQ(ReadFileBytes("ship_00000.mat"), expected);

    std::vector<uint8_t> padded = ExpectedHeader(4, 4);
    padded.insert(padded.end(), 16, 77);
    EXPECT_EQ(ReadFileBytes("ship_00001.mat"), padded);
}

TEST_F(MatWriterTest, ImpossibleSizesWriteTheHeaderAlone) {
    OptModel model;
    // Negative sizes produce the header alone, with the raw value stored; -3 is written as
    // 0xFFFFFFFD.
    model.textures.push_back(RampTexture(-3, 4, {1, 2, 3}));
    model.textures.push_back(RampTexture(4, -1, {1, 2, 3}));
    model.textures.push_back(RampTexture(65536, 65536, {1, 2, 3}));  // the product overflows
    // 50000 x 50000 = 2,500,000,000, which is above the int32 maximum of 2,147,483,647.
    model.textures.push_back(RampTexture(50000, 50000, {}));         // beyond a 32-bit file size
    // 25,000,000 pixels is above kMaxPaddedImagePixels, which is 4096 x 4096 = 16,777,216 per the
    // MatImagePixels test. With one byte given, nothing is padded.
    model.textures.push_back(RampTexture(5000, 5000, {1}));          // mostly padding
    // None of these counts as a failure: each file is written, just with the header alone.
    EXPECT_TRUE(WriteFor(model, map, "ship.3do").empty());

    EXPECT_EQ(ReadFileBytes("ship_00000.mat"), ExpectedHeader(uint32_t(-3), 4));
    EXPECT_EQ(ReadFileBytes("ship_00001.mat"), ExpectedHeader(4, uint32_t(-1)));
    EXPECT_EQ(ReadFileBytes("ship_00002.mat"), ExpectedHeader(65536, 65536));
    EXPECT_EQ(ReadFileBytes("ship_00003.mat"), ExpectedHeader(50000, 50000));
    EXPECT_EQ(ReadFileBytes("ship_00004.mat"), ExpectedHeader(5000, 5000));
}

TEST_F(MatWriterTest, PaddingOfAllTexturesTogetherStaysWithinOneImagesLimit) {
    OptModel model;
    // 16,777,216 - 3 = 16,777,213 padded pixels, leaving 3 of the shared limit for the textures
    // that follow.
    model.textures.push_back(RampTexture(4096, 4096, {1, 2, 3}));  // all but 3 of the limit
    // 1 missing pixel fits within the 3 left, so the file is padded to 144 bytes and 2 remain.
    model.textures.push_back(RampTexture(2, 2, {1, 2, 3}));        // 1 missing: still padded
    // 16 missing pixels exceed the 2 left, so only the header is written.
    model.textures.push_back(RampTexture(4, 4, {}));               // 16 missing: header alone
    model.textures.push_back(RampTexture(2, 2, {1, 2, 3, 4}));     // whole: written in full
    EXPECT_TRUE(WriteFor(model, map, "ship.3do").empty());

    EXPECT_EQ(ReadFileBytes("ship_00000.mat").size(), 140u + 4096 * 4096);
    EXPECT_EQ(ReadFileBytes("ship_00001.mat").size(), 144u);
    EXPECT_EQ(ReadFileBytes("ship_00002.mat"), ExpectedHeader(4, 4));
    // A texture given in full draws nothing from the padding limit.
    EXPECT_EQ(ReadFileBytes("ship_00003.mat").size(), 144u);
}

TEST(MatImagePixels, PadsShortImagesOnlyUpToTheLimit) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // The 140 header bytes plus the image must fit in int32: kMax - 140 fits exactly, and one more
    // overflows and yields 0. Negative and zero inputs also give 0.
    EXPECT_EQ(MatImageBytes(1, kMax - 140), kMax - 140);
    EXPECT_EQ(MatImageBytes(1, kMax - 139), 0);
    EXPECT_EQ(MatImageBytes(-1, -1), 0);
    EXPECT_EQ(MatImageBytes(0, kMax), 0);

    Texture texture;
    texture.width = 4096;
    texture.height = 4096;
    // With no pixel bytes at all, a 4096 x 4096 texture is still padded in full, so the limit is
    // exactly that size.
    EXPECT_EQ(MatImagePixels(texture), kMaxPaddedImagePixels);
    texture.width = 4097;
    // One column over the limit with no bytes given yields 0.
    EXPECT_EQ(MatImagePixels(texture), 0);
    texture.pixels.resize(size_t{4097} * 4096);
    // When every pixel is present, the limit does not apply.
    EXPECT_EQ(MatImagePixels(texture), int64_t{4097} * 4096);
    texture.bytesPerPixel = 4;  // the same bytes hold a quarter as many true-colour pixels
    // The same bytes now hold 4097 x 1024 pixels, short of 4097 x 4096, so the image needs padding
    // and is over the limit: 0.
    EXPECT_EQ(MatImagePixels(texture), 0);
}

// Pixels are BGRA, four bytes each; the palette is left untouched and unused.
Texture TrueColour(int32_t width, int32_t height, std::vector<uint8_t> bgra) {
    Texture texture;
    texture.width = width;
    texture.height = height;
    texture.bytesPerPixel = 4;
    texture.dataSize = static_cast<int32_t>(bgra.size());
    texture.pixels = std::move(bgra);
    return texture;
}

TEST_F(MatWriterTest, TrueColourPixelsAreMatchedOneByOneAndAlphaIsDropped) {
    ColourMap ramp = RedRamp();
    // Overwriting entries 250 and 251 gives black and this green exact matches in the map.
    SetEntry(ramp, 250, 0, 0, 0);      // black
    SetEntry(ramp, 251, 10, 200, 30);  // a green
    OptModel model;
    // Blue, green, red, alpha per pixel; the palette plays no part.
    model.textures.push_back(
        TrueColour(2, 2, {0, 0, 90, 255, 30, 200, 10, 0, 0, 0, 90, 17, 0, 0, 0, 128}));
    // The last pixel is cut short (three of its four bytes): it reads as black.
    model.textures.push_back(
        TrueColour(2, 2, {0, 0, 90, 255, 30, 200, 10, 0, 0, 0, 120, 0, 0, 0, 0}));
    // Pixel by pixel, red 90 maps to entry 90 and (10, 200, 30) to 251; alpha 17 changes nothing.
    // Black maps to 250 rather than entry 0, which is also black, in line with the other tests
    // where no index below 32 is written.
    EXPECT_TRUE(WriteFor(model, ramp, "ship.3do").empty());

    std::vector<uint8_t> expected = ExpectedHeader(2, 2);
    expected.insert(expected.end(), {90, 251, 90, 250});
    EXPECT_EQ(ReadFileBytes("ship_00000.mat"), expected);
    expected = ExpectedHeader(2, 2);
    // The short last pixel reads as black and lands on 250, the same as a full black pixel.
    expected.insert(expected.end(), {90, 251, 120, 250});
    EXPECT_EQ(ReadFileBytes("ship_00001.mat"), expected);
}

TEST_F(MatWriterTest, ARandomTrueColourImageMatchesTheDirectSearch) {
    // The fixed seed makes the map and image the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    ColourMap randomMap;
    // Every entry is random, including those below 32. The expected index comes from FindNearest,
    // so the writer must agree with it whatever range it searches.
    for (uint8_t& b : randomMap.entries)
        b = static_cast<uint8_t>(byte(random));
    // 300 x 200 pixels: more than one block of the file, colours from all over the cube.
    std::vector<uint8_t> bgra(4 * 300 * 200);
    for (uint8_t& b : bgra)
        b = static_cast<uint8_t>(byte(random));
    OptModel model;
    model.textures.push_back(TrueColour(300, 200, bgra));
    EXPECT_TRUE(WriteFor(model, randomMap, "ship.3do").empty());

    std::vector<uint8_t> bytes = ReadFileBytes("ship_00000.mat");
    ASSERT_EQ(bytes.size(), 140u + 300 * 200);
    for (size_t k = 0; k < 300 * 200; ++k) {
        // FindNearest takes red, green, blue, read from BGRA offsets 2, 1 and 0.
        uint8_t expected = randomMap.FindNearest(bgra[4 * k + 2], bgra[4 * k + 1], bgra[4 * k]);
        ASSERT_EQ(bytes[140 + k], expected) << k;
    }
}

TEST_F(MatWriterTest, ManyMixedTexturesEachLandInTheirOwnFileAndFailAlone) {
    // 8-bit and 32-bit textures mixed, and one file in the way, so that results and failures
    // must come back to the texture they belong to.
    ColourMap ramp = RedRamp();
    OptModel model;
    for (int i = 0; i < 24; ++i) {
        // i % 3 == 2 gives eight true-colour textures (2, 5, ..., 23) and sixteen 8-bit ones;
        // texture 13 is 8-bit.
        if (i % 3 == 2) {
            std::vector<uint8_t> bgra(4 * 128 * 64);
            for (size_t k = 0; k < bgra.size(); k += 4)
                bgra[k + 2] = static_cast<uint8_t>(i * 7 + k / 4);
            model.textures.push_back(TrueColour(128, 64, bgra));
        } else {
            std::vector<uint8_t> pixels(128 * 128);
            for (size_t k = 0; k < pixels.size(); ++k)
                pixels[k] = static_cast<uint8_t>(i + k);
            model.textures.push_back(RampTexture(128, 128, pixels));
        }
    }
    // A directory blocks texture 13's file alone.
    ASSERT_EQ(test::MakeDir("ship_00013.mat"), 0);

    const std::vector<OutputFailure> failures = WriteFor(model, ramp, "ship.3do");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, "ship_00013.mat");
    EXPECT_EQ(failures[0].result.failure, Failure::CannotCreate);

    for (int i = 0; i < 24; ++i) {
        if (i == 13) continue;
        char name[32];
        std::snprintf(name, sizeof name, "ship_%05d.mat", i);
        const Texture& texture = model.textures[static_cast<size_t>(i)];
        std::vector<uint8_t> expected = ExpectedHeader(static_cast<uint32_t>(texture.width),
                                                       static_cast<uint32_t>(texture.height));
        // Width times height pixels are expected. A true-colour pixel's red is at 4k + 2; an 8-bit
        // pixel is a palette index whose palette red equals the index.
        const size_t pixels = static_cast<size_t>(texture.width) * texture.height;
        for (size_t k = 0; k < pixels; ++k) {
            // Red j maps to entry j of the ramp, or to 32 below 32.
            const uint8_t red =
                texture.bytesPerPixel == 4 ? texture.pixels[4 * k + 2] : texture.pixels[k];
            expected.push_back(red < 32 ? 32 : red);
        }
        EXPECT_EQ(ReadFileBytes(name), expected) << name;
    }
    // 23 files plus the blocking directory.
    EXPECT_EQ(ListDir(dir.path()).size(), 24u);  // no temporary is left behind
}

TEST(ReadMatImage, TakesBackAWrittenImage) {
    std::vector<uint8_t> bytes = ExpectedHeader(3, 2);
    // 3 x 2 = 6 image bytes follow the 140-byte header.
    bytes.insert(bytes.end(), {32, 33, 34, 35, 36, 37});
    MatImage image;
    ASSERT_EQ(ReadMatImage(bytes, image), MatProblem::None);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{32, 33, 34, 35, 36, 37}));
}

TEST(ReadMatImage, ChecksTheHeaderAgainstTheFile) {
    MatImage image;
    std::vector<uint8_t> good = ExpectedHeader(3, 2);
    good.insert(good.end(), 6, 40);

    // 139 bytes is one short of the header.
    EXPECT_EQ(ReadMatImage(std::vector<uint8_t>(good.begin(), good.begin() + 139), image),
              MatProblem::TooShort);
    std::vector<uint8_t> notMat = good;
    // Byte 3 is the trailing space of the four-byte tag.
    notMat[3] = 'X';
    EXPECT_EQ(ReadMatImage(notMat, image), MatProblem::NotMat);
    std::vector<uint8_t> sixteenBit = good;
    // Byte 24 is the low byte of the word ExpectedHeader writes as 8.
    sixteenBit[24] = 16;
    EXPECT_EQ(ReadMatImage(sixteenBit, image), MatProblem::NotEightBit);
    // A negative width, or a 65536 x 65536 size whose product overflows int32, is rejected as
    // BadSize.
    EXPECT_EQ(ReadMatImage(ExpectedHeader(uint32_t(-3), 2), image), MatProblem::BadSize);
    EXPECT_EQ(ReadMatImage(ExpectedHeader(65536, 65536), image), MatProblem::BadSize);
    // One pixel byte is missing.
    EXPECT_EQ(ReadMatImage(std::vector<uint8_t>(good.begin(), good.end() - 1), image),
              MatProblem::MissingPixels);
    // 40000 x 40000 = 1,600,000,000 fits in int32, but a header alone carries none of those
    // pixels.
    EXPECT_EQ(ReadMatImage(ExpectedHeader(40000, 40000), image), MatProblem::MissingPixels);
    // No call above succeeded, so the image's pixels were never filled.
    EXPECT_TRUE(image.pixels.empty());  // nothing was taken from a bad file
}

}  // namespace
}  // namespace kesh

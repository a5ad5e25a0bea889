// The colour map: loading CMP files, the nearest-colour search, and the matching of texture
// colours to the map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "textures/colour_map.h"
#include "textures/texture_remap.h"

namespace kesh {
namespace {

using test::ScratchDir;
using test::WriteFileBytes;

// Entries lie three bytes apart in one flat array: entry 5 takes bytes 15, 16 and 17.
void SetEntry(ColourMap& map, int i, uint8_t r, uint8_t g, uint8_t b) {
    map.entries[3 * i] = r;
    map.entries[3 * i + 1] = g;
    map.entries[3 * i + 2] = b;
}

// Tests start from one colour in all 256 entries and overwrite a few with SetEntry, so only those
// stand out.
ColourMap MapOf(uint8_t r, uint8_t g, uint8_t b) {
    ColourMap map;
    for (int i = 0; i < 256; ++i)
        SetEntry(map, i, r, g, b);
    return map;
}

// A CMP file of `size` bytes: header bytes 0xEE, then byte k of the entries is k * 7 + 1.
std::vector<uint8_t> CmpBytes(size_t size) {
    // File byte 66 is map byte 2 and holds 15; from map byte 37 on, k * 7 + 1 passes 255 and
    // wraps, which the tests' static_cast<uint8_t> mirrors.
    std::vector<uint8_t> bytes(size, 0xEE);
    for (size_t k = 64; k < size; ++k)
        bytes[k] = static_cast<uint8_t>((k - 64) * 7 + 1);
    return bytes;
}

// Every byte is 0xAA, so a test can tell the bytes a load overwrote from those it left alone.
ColourMap Prefilled() {
    ColourMap map;
    map.entries.fill(0xAA);
    return map;
}

TEST(ColourMap, StartsCleared) {
    ColourMap map;
    for (uint8_t byte : map.entries)
        ASSERT_EQ(byte, 0);
}

// 832 bytes is the 64-byte header plus 768 map bytes; 1000 adds bytes past the map that must be
// ignored, and both loads count as undamaged.
TEST(ColourMapLoad, AFullFileFillsEveryEntryAndIgnoresTheHeaderAndTheRest) {
    for (size_t size : {size_t{832}, size_t{1000}}) {
        ColourMap map = Prefilled();
        StageResult result = map.LoadBytes(CmpBytes(size));
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.damaged) << size;
        for (size_t k = 0; k < 768; ++k) {
            ASSERT_EQ(map.entries[k], static_cast<uint8_t>(k * 7 + 1)) << size << " " << k;
        }
    }
}

TEST(ColourMapLoad, AShortFileFillsWhatItHoldsAndKeepsTheRest) {
    // size -> number of map bytes the file supplies
    const std::pair<size_t, size_t> cases[] = {{0, 0},  {10, 0},   {64, 0},
                                               {65, 1}, {100, 36}, {831, 767}};
    // The supplied count is size - 64, floored at zero: 65 bytes give one map byte, 100 give 36,
    // 831 give 767; every short file loads without failing but is marked damaged.
    for (auto [size, supplied] : cases) {
        ColourMap map = Prefilled();
        StageResult result = map.LoadBytes(CmpBytes(size));
        EXPECT_TRUE(result.ok()) << size;
        EXPECT_TRUE(result.damaged) << size;
        for (size_t k = 0; k < 768; ++k) {
            uint8_t expected = k < supplied ? static_cast<uint8_t>(k * 7 + 1) : 0xAA;
            ASSERT_EQ(map.entries[k], expected) << size << " " << k;
        }
    }
}

// Each size written to disk must give, through Load, the same entries and damage flag as LoadBytes
// gives from the same bytes.
TEST(ColourMapLoad, ReadsFilesLikeBytes) {
    ScratchDir dir;
    for (size_t size : {size_t{0}, size_t{64}, size_t{100}, size_t{831}, size_t{832}}) {
        std::string path = dir / ("map" + std::to_string(size) + ".cmp");
        WriteFileBytes(path, CmpBytes(size));
        ColourMap fromFile = Prefilled();
        ColourMap fromBytes = Prefilled();
        StageResult fileResult = fromFile.Load(path.c_str());
        StageResult bytesResult = fromBytes.LoadBytes(CmpBytes(size));
        EXPECT_TRUE(fileResult.ok()) << size;
        EXPECT_EQ(fileResult.damaged, bytesResult.damaged) << size;
        EXPECT_EQ(fromFile.entries, fromBytes.entries) << size;
    }
}

// Three opens fail: a missing file reports its system error, an empty path fails, and a directory
// reports its own error; the check at the end shows none of them touched an entry.
TEST(ColourMapLoad, AFileThatDoesNotOpenLeavesTheMapUnchanged) {
    ScratchDir dir;
    ColourMap map = Prefilled();
    StageResult missing = map.Load((dir / "missing.cmp").c_str());
    EXPECT_EQ(missing.failure, Failure::CannotOpen);
    EXPECT_EQ(missing.systemError, test::kNoSuchFile);

    StageResult empty = map.Load("");
    EXPECT_EQ(empty.failure, Failure::CannotOpen);

    StageResult directory = map.Load(dir.path().c_str());
    EXPECT_EQ(directory.failure, Failure::CannotOpen);
    EXPECT_EQ(directory.systemError, test::kIsDirectory);

    for (uint8_t byte : map.entries)
        ASSERT_EQ(byte, 0xAA);
}

// With every entry equal, all tie and the lowest searched index, 32, is returned however far the
// query lies.
TEST(FindNearest, AMapOfOneColourGivesEntry32) {
    ColourMap map = MapOf(90, 60, 30);
    EXPECT_EQ(map.FindNearest(90, 60, 30), 32);
    EXPECT_EQ(map.FindNearest(0, 0, 0), 32);
    EXPECT_EQ(map.FindNearest(255, 255, 255), 32);
}

TEST(FindNearest, NeverChoosesEntriesBelow32) {
    ColourMap map = MapOf(0, 0, 0);
    SetEntry(map, 5, 10, 20, 30);
    SetEntry(map, 200, 10, 20, 30);
    // Entries 5 and 200 both match exactly, but only 200 is among the searched entries.
    EXPECT_EQ(map.FindNearest(10, 20, 30), 200);

    // Exact only below 32: the nearest from 32 on wins.
    ColourMap near = MapOf(0, 0, 0);
    SetEntry(near, 10, 200, 100, 50);
    SetEntry(near, 77, 190, 100, 50);
    SetEntry(near, 78, 180, 100, 50);
    // Entry 10 matches exactly but is skipped; entry 77, at squared distance 100, beats entry 78
    // at 400.
    EXPECT_EQ(near.FindNearest(200, 100, 50), 77);
}

TEST(FindNearest, TheLowestIndexWinsATie) {
    ColourMap map = MapOf(0, 0, 0);
    SetEntry(map, 40, 10, 20, 30);
    SetEntry(map, 41, 10, 20, 30);
    EXPECT_EQ(map.FindNearest(10, 20, 30), 40);

    ColourMap equallyNear = MapOf(255, 0, 255);
    SetEntry(equallyNear, 70, 100, 100, 100);
    SetEntry(equallyNear, 90, 110, 100, 100);
    // Both entries lie 5 from the query in red, squared distance 25 each, and the remaining
    // entries are far off, so the tie goes to 70.
    EXPECT_EQ(equallyNear.FindNearest(105, 100, 100), 70);
}

TEST(FindNearest, TheLargestDistanceStillBeatsTheStart) {
    ColourMap map = MapOf(255, 255, 255);
    for (int i = 32; i < 256; ++i)
        SetEntry(map, i, 0, 0, 0);
    // Every searched entry is at the largest squared distance, 3 * 255 * 255 = 195075, yet entry
    // 32 is still chosen, so the search's starting best must exceed that.
    EXPECT_EQ(map.FindNearest(255, 255, 255), 32);
}

TEST(FindNearest, WeighsTheComponentsEqually) {
    ColourMap map = MapOf(0, 0, 0);
    SetEntry(map, 50, 100, 0, 0);   // distance 20^2 from the query
    SetEntry(map, 60, 120, 21, 0);  // distance 21^2: farther
    SetEntry(map, 70, 120, 0, 19);  // distance 19^2: nearest
    EXPECT_EQ(map.FindNearest(120, 0, 0), 70);
}

// The four-lane search gives FindNearest's answer: on random maps, on maps of a few colours
// repeated everywhere (ties in every lane), and with the nearest entry in each lane position.
TEST(NearestColourSearch, AgreesWithFindNearest) {
    std::mt19937 random(7);
    std::vector<ColourMap> maps;
    for (int m = 0; m < 12; ++m) {
        ColourMap map;
        for (uint8_t& byte : map.entries) {
            const uint32_t r = random();
            // Every third map is random bytes; the others use only 0 and 85 (m % 3 == 1) or 0, 85
            // and 170 (m % 3 == 2), so many entries share a colour and ties are common.
            byte =
                m % 3 == 0 ? static_cast<uint8_t>(r) : static_cast<uint8_t>(r % (m % 3 + 1) * 85);
        }
        maps.push_back(map);
    }
    // Across these eight maps the exact match sits at each index from 32 to 39, with an equal
    // entry 100 further on that must lose the tie.
    for (int at = 32; at < 40; ++at) {
        ColourMap map = MapOf(255, 255, 255);
        SetEntry(map, at, 10, 20, 30);
        SetEntry(map, at + 100, 10, 20, 30);  // an equal one further on
        maps.push_back(map);
    }
    for (const ColourMap& map : maps) {
        const NearestColourSearch search(map);
        for (int k = 0; k < 4000; ++k) {
            // One random 32-bit value gives the three components from its low three bytes.
            const uint32_t c = random();
            const auto r = static_cast<uint8_t>(c), g = static_cast<uint8_t>(c >> 8),
                       b = static_cast<uint8_t>(c >> 16);
            ASSERT_EQ(search.Find(r, g, b), map.FindNearest(r, g, b))
                << int{r} << " " << int{g} << " " << int{b};
        }
        // The eight corners of the cube, black and white among them, as extreme queries.
        for (int corner = 0; corner < 8; ++corner) {
            const uint8_t r = corner & 1 ? 255 : 0, g = corner & 2 ? 255 : 0,
                          b = corner & 4 ? 255 : 0;
            ASSERT_EQ(search.Find(r, g, b), map.FindNearest(r, g, b));
        }
        ASSERT_EQ(search.Find(10, 20, 30), map.FindNearest(10, 20, 30));
    }
}

// Entry i, for i from 32 on, a colour of its own.
ColourMap DistinctMap() {
    // Red is i, so no two entries share a colour; blue is i * 7 wrapped at 256, so entry 10 is
    // (10, 245, 70).
    ColourMap map;
    for (int i = 0; i < 256; ++i) {
        SetEntry(map, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                 static_cast<uint8_t>(i * 7));
    }
    return map;
}

TEST(BuildRemapTable, MatchesEveryPaletteEntryOnce) {
    ColourMap map = DistinctMap();
    std::array<uint8_t, 768> palette{};
    std::array<uint8_t, 256> expected{};
    for (int j = 0; j < 256; ++j) {
        // Palette entry j copies the map entry at target, which lies in 32 to 255; since map
        // colours are distinct, that exact match is the only one, e.g. j = 1 gives target 69.
        int target = 32 + (j * 37) % 224;
        expected[j] = static_cast<uint8_t>(target);
        for (int c = 0; c < 3; ++c)
            palette[3 * j + c] = map.entries[3 * target + c];
    }
    EXPECT_EQ(BuildRemapTable(palette, map), expected);
}

TEST(BuildRemapTable, AnEntryEqualToALowMapEntryStillMapsFrom32On) {
    ColourMap map = DistinctMap();
    std::array<uint8_t, 768> palette{};
    for (int c = 0; c < 3; ++c)
        palette[c] = map.entries[3 * 10 + c];  // (10, 245, 70)
    // Palette entry 0 copies map entry 10, which the table may not use, so it gets the nearest
    // entry from 32 on instead.
    std::array<uint8_t, 256> table = BuildRemapTable(palette, map);
    EXPECT_EQ(table[0], map.FindNearest(10, 245, 70));
    EXPECT_GE(table[0], 32);
}

std::vector<std::array<uint8_t, 3>> RandomColours(std::mt19937& random, size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<uint8_t, 3>> colours(count);
    for (auto& colour : colours) {
        for (uint8_t& c : colour)
            c = static_cast<uint8_t>(byte(random));
    }
    return colours;
}

ColourMap RandomMap(std::mt19937& random) {
    ColourMap map;
    auto colours = RandomColours(random, 256);
    for (int i = 0; i < 256; ++i)
        SetEntry(map, i, colours[i][0], colours[i][1], colours[i][2]);
    return map;
}

TEST(NearestColourCache, GivesTheSameAnswersAsTheSearch) {
    std::mt19937 random(1234);
    ColourMap map = RandomMap(random);
    NearestColourCache cache(map);
    // Colours from all over the cube, so that many share a slot and evict each other.
    for (const auto& colour : RandomColours(random, 50000)) {
        ASSERT_EQ(cache.Find(colour[0], colour[1], colour[2]),
                  map.FindNearest(colour[0], colour[1], colour[2]));
    }
}

TEST(NearestColourCache, SearchesOncePerColourOfAFewHundred) {
    std::mt19937 random(99);
    ColourMap map = RandomMap(random);
    auto colours = RandomColours(random, 300);
    std::set<std::array<uint8_t, 3>> distinct(colours.begin(), colours.end());
    NearestColourCache cache(map);
    // 65536 picks from 300 colours repeat each colour about 218 times, so a search count close to
    // the distinct count shows the repeats were answered from the cache.
    std::uniform_int_distribution<size_t> pick(0, colours.size() - 1);
    for (int k = 0; k < 256 * 256; ++k) {
        const auto& colour = colours[pick(random)];
        ASSERT_EQ(cache.Find(colour[0], colour[1], colour[2]),
                  map.FindNearest(colour[0], colour[1], colour[2]));
    }
    // A colour sharing a slot with another is searched again when it returns; with 300
    // colours in 32768 slots that is rare.
    EXPECT_GE(cache.searches(), static_cast<int64_t>(distinct.size()));
    EXPECT_LT(cache.searches(), static_cast<int64_t>(2 * distinct.size()));
}

TEST(SampleColourMap, IsAFullMapWithTheCubeAndTheGreys) {
    ColourMap map;
    // The sample map shipped in the source tree, which must be a full, undamaged file.
    StageResult result = map.Load(KESH_SOURCE_DIR "/samples/uicolorm.cmp");
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.damaged);
    // Primaries, black, white and the cube's corners are exact.
    const uint8_t exact[][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                {0, 0, 255}, {255, 255, 0},   {51, 102, 153}};
    for (const auto& c : exact) {
        // FindNearest gives an index; the entry at that index must equal the query in all three
        // components.
        uint8_t i = map.FindNearest(c[0], c[1], c[2]);
        EXPECT_EQ(map.entries[3 * i], c[0]);
        EXPECT_EQ(map.entries[3 * i + 1], c[1]);
        EXPECT_EQ(map.entries[3 * i + 2], c[2]);
    }
    // 224 distinct useful colours from entry 32 on.
    std::set<std::array<uint8_t, 3>> colours;
    for (int i = 32; i < 256; ++i) {
        colours.insert({map.entries[3 * i], map.entries[3 * i + 1], map.entries[3 * i + 2]});
    }
    EXPECT_EQ(colours.size(), 224u);
}

}  // namespace
}  // namespace kesh

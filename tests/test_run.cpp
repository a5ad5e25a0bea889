// The conversion run: output names, the events of a run, settings per model and per-file
// outcomes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/run_messages.h"
#include "geometry/geometry.h"
#include "model/model.h"
#include "opt/load_opt.h"
#include "run/run.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "test_support/test_models.h"
#include "textures/colour_map.h"
#include "textures/mat_writer.h"
#include "writer3do/writer3do.h"

namespace kesh {
namespace {

using test::ScratchDir;
using namespace test;

// Turns a Stage into the short word used in the recorded lines. The "?" after the switch gives a
// result for a value outside the four cases, so every path returns a string.
std::string StageName(Stage stage) {
    switch (stage) {
        case Stage::Load:
            return "load";
        case Stage::Geometry:
            return "geometry";
        case Stage::MatFiles:
            return "mat";
        case Stage::Model3do:
            return "3do";
    }
    return "?";
}

// Records every event as text, in order; each stage with its file's place, and the batch's
// count of stages done and in all.
class RecordingEvents final : public RunEvents {
  public:
    // One text line per event, in the order the calls arrive. Tests compare the whole vector, so a
    // missing, extra or misplaced event fails the comparison.
    std::vector<std::string> lines;
    // The raw progress values, kept beside the text so that done, total and file can be checked as
    // numbers without parsing the lines.
    std::vector<StageProgress> stages;

    // Written as "batch files x stagesPerFile = total". For example, three files of three stages
    // each gives "batch 3 x 3 = 9".
    void BatchStarted(const BatchStart& batch) override {
        lines.push_back("batch " + std::to_string(batch.files) + " x " +
                        std::to_string(batch.stagesPerFile) + " = " + std::to_string(batch.total));
    }
    void FileStarted(const FileStart& file) override {
        lines.push_back("start " + std::to_string(file.index) + " " + file.path);
    }
    // Keeps the struct and a line of the form "file stage done/total". The first stage of the
    // first of three plain files reads "0 load 1/9".
    void StageDone(const StageProgress& progress) override {
        stages.push_back(progress);
        lines.push_back(std::to_string(progress.file) + " " + StageName(progress.stage) + " " +
                        std::to_string(progress.done) + "/" + std::to_string(progress.total));
    }
    // Only the input path is recorded; the outcome itself is checked through the returned
    // RunReport.
    void FileDone(const FileOutcome& outcome) override {
        lines.push_back("done " + outcome.inputPath);
    }
    void BatchDone() override { lines.push_back("batch done"); }
};

// Only the text after the last dot of the last path part is swapped. "ship.mk.opt" keeps ".mk",
// and a trailing dot counts as an empty extension, so "ship." becomes "ship.3do".
TEST(OutputPathFor, ReplacesTheExtensionOfTheFileNameOnly) {
    EXPECT_EQ(OutputPathFor("ship.opt"), "ship.3do");
    EXPECT_EQ(OutputPathFor("/data/ship.mk.opt"), "/data/ship.mk.3do");
    EXPECT_EQ(OutputPathFor("ship."), "ship.3do");
    // A dot in a folder name is not the file's extension; a name without one gets ".3do".
    EXPECT_EQ(OutputPathFor("C:\\models.old\\ship"), "C:\\models.old\\ship.3do");
    EXPECT_EQ(OutputPathFor("/home/me/models.old/ship"), "/home/me/models.old/ship.3do");
    EXPECT_EQ(OutputPathFor("ships.v2/noext"), "ships.v2/noext.3do");
    EXPECT_EQ(OutputPathFor("imperial/noext"), "imperial/noext.3do");
    EXPECT_EQ(OutputPathFor("ship"), "ship.3do");
    // An empty path has nothing to strip, so the result is the suffix alone.
    EXPECT_EQ(OutputPathFor(""), ".3do");
}

// With a folder given, only the input's file name is kept and placed in that folder. An empty
// folder keeps the input's own folder, and a trailing slash on the folder is not doubled.
TEST(OutputPathFor, PutsTheFileNameIntoAnOutputFolder) {
    EXPECT_EQ(OutputPathFor("ships/tie.opt", ""), "ships/tie.3do");
    EXPECT_EQ(OutputPathFor("ships/tie.opt", "game/3do"), "game/3do/tie.3do");
    EXPECT_EQ(OutputPathFor("tie.opt", "out/"), "out/tie.3do");
    EXPECT_EQ(OutputPathFor("ships.v2/noext", "out"), "out/noext.3do");
}

// Even with no files the batch is opened and closed. With textures off each file counts three
// stages (load, geometry, 3do), hence "0 x 3 = 0". An empty list counts as all converted.
TEST(RunConversion, AnEmptyListStartsAndEndsABatchOfNoStage) {
    RecordingEvents events;
    const RunReport report = RunConversion(RunSettings{}, {}, events);
    EXPECT_TRUE(report.files.empty());
    EXPECT_TRUE(report.allConverted());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"batch 0 x 3 = 0", "batch done"}));
}

// The three names are in an empty scratch folder and are never written, so every load fails. Every
// stage must still be reported.
TEST(RunConversion, TellsEveryStageOfEveryFileEvenWhenNothingOpens) {
    ScratchDir dir;
    const std::vector<std::string> files = {dir / "a.opt", dir / "b.opt", dir / "c.opt"};
    RecordingEvents plain;
    const RunReport report = RunConversion(RunSettings{}, files, plain);
    // The stage counter runs across the whole batch rather than per file. File 1's load is 4/9
    // because file 0 used 1 to 3.
    EXPECT_EQ(plain.lines,
              (std::vector<std::string>{
                  "batch 3 x 3 = 9", "start 0 " + files[0], "0 load 1/9", "0 geometry 2/9",
                  "0 3do 3/9", "done " + files[0], "start 1 " + files[1], "1 load 4/9",
                  "1 geometry 5/9", "1 3do 6/9", "done " + files[1], "start 2 " + files[2],
                  "2 load 7/9", "2 geometry 8/9", "2 3do 9/9", "done " + files[2], "batch done"}));
    ASSERT_EQ(report.files.size(), 3u);
    for (const FileOutcome& file : report.files) {
        EXPECT_EQ(file.load.failure, Failure::CannotOpen);
        // With nothing loaded the 3DO stage is still reported, and it fails with NoGeometry.
        EXPECT_EQ(file.model3do.failure, Failure::NoGeometry);
        EXPECT_FALSE(file.converted());
    }
    EXPECT_FALSE(report.allConverted());
    // Files that fail leave nothing behind: the scratch folder stays empty.
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{});

    // Allowing textures adds a "mat" stage between geometry and 3do, so each file has four stages
    // and the batch has 3 x 4 = 12. The colour map named here does not exist.
    RunSettings textures;
    textures.allowTextures = true;
    textures.colourMapFile = dir / "missing.cmp";
    RecordingEvents withTextures;
    const RunReport texReport = RunConversion(textures, files, withTextures);
    EXPECT_EQ(withTextures.lines.front(), "batch 3 x 4 = 12");
    EXPECT_EQ(
        std::vector<std::string>(withTextures.lines.begin() + 1, withTextures.lines.begin() + 7),
        (std::vector<std::string>{"start 0 " + files[0], "0 load 1/12", "0 geometry 2/12",
                                  "0 mat 3/12", "0 3do 4/12", "done " + files[0]}));
    EXPECT_EQ(withTextures.stages.size(), 12u);
    EXPECT_EQ(withTextures.stages.back().done, 12);
    EXPECT_EQ(withTextures.lines.back(), "batch done");
    // The colour map's failure is reported once, on the report, rather than on each file.
    EXPECT_EQ(texReport.colourMap.failure, Failure::CannotOpen);
}

// The run counts in 64 bits: a batch of more stages than a 16-bit bound holds is told whole.
TEST(RunConversion, CountsTheStagesOfABatchBeyondSixteenBits) {
    // With 16385 files and four stages each the batch has 65540 stages, more than the largest
    // 16-bit unsigned value of 65535. Paths under /nonexistent make every load fail at once, which
    // keeps the run short.
    const std::vector<std::string> files(16385, "/nonexistent/x.opt");
    RunSettings textures;
    textures.allowTextures = true;
    textures.colourMapFile = "/nonexistent/map.cmp";
    RecordingEvents events;
    RunConversion(textures, files, events);
    EXPECT_EQ(events.lines.front(), "batch 16385 x 4 = 65540");
    ASSERT_EQ(events.stages.size(), 65540u);
    // Stage n (counting from 0) has done n + 1, the same total, and the file n / 4 by integer
    // division. For example, stage 5 belongs to file 1.
    for (size_t n = 0; n < events.stages.size(); ++n) {
        ASSERT_EQ(events.stages[n].done, static_cast<int64_t>(n + 1));
        ASSERT_EQ(events.stages[n].total, 65540);
        ASSERT_EQ(events.stages[n].file, n / 4);
    }
}

// With several jobs the files are converted at once, but the events are those of one file
// at a time: a file that is not an OPT and a missing one still tell all their stages.
TEST(RunConversion, TellsTheSameEventsWithFourJobsAsWithOne) {
    ScratchDir dir;
    // Relative names below resolve inside the scratch folder while `here` lives.
    CurrentDir here(dir.path());
    WriteFileBytes("ship.opt", SmallShipOpt());
    WriteFileText("junk.opt", "not a model at all, just some text that is long enough\n");
    WriteFileBytes("grid.opt", GridOpt(4, 50));
    // The list mixes a good model, text that is not an OPT, a name never written, and a larger
    // grid. Failing and succeeding files therefore sit together in one batch.
    const std::vector<std::string> files = {"ship.opt", "junk.opt", "missing.opt", "grid.opt"};
    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
    // The expected transcript is built in a loop: file n's stages are numbered n * 4 + 1 to n * 4
    // + 4 out of 16.
    std::vector<std::string> expected = {"batch 4 x 4 = 16"};
    for (size_t n = 0; n < files.size(); ++n) {
        expected.push_back("start " + std::to_string(n) + " " + files[n]);
        // Starts at the number of stages used by earlier files; the pre-increment then makes the
        // count 1-based.
        int64_t done = static_cast<int64_t>(n) * 4;
        for (const char* stage : {"load", "geometry", "mat", "3do"})
            expected.push_back(std::to_string(n) + " " + stage + " " + std::to_string(++done) +
                               "/16");
        expected.push_back("done " + files[n]);
    }
    expected.push_back("batch done");
    // The same settings and expectations run with one job and with four. Both must produce exactly
    // the same transcript.
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        settings.jobs = jobs;
        RecordingEvents events;
        const RunReport report = RunConversion(settings, files, events);
        EXPECT_EQ(events.lines, expected);
        ASSERT_EQ(report.files.size(), 4u);
        // The text file is told apart from a missing one: it opens, but it fails as NotOpt.
        EXPECT_EQ(report.files[1].load.failure, Failure::NotOpt);
    }
}

// Three meshes, each with two textures of 256 x 256 and faces at two levels.
std::vector<uint8_t> TexturedFleetShip() {
    std::vector<NodeSpec> meshes;
    for (int m = 0; m < 3; ++m) {
        std::vector<NodeSpec> levels;
        for (int lod = 0; lod < 2; ++lod) {
            TextureSpec texture;
            texture.width = texture.height = 256;
            // Pixels depend on the mesh and the level. Textures at the same level differ at pixel
            // 1 (the factor m + 2 differs), and the two levels differ at pixel 0, so all six
            // textures are distinct.
            for (int i = 0; i < 256 * 256; ++i)
                texture.pixels.push_back(static_cast<uint8_t>(i * (m + 2) + lod));
            std::vector<uint16_t> palette;
            for (int i = 0; i < 256; ++i)
                palette.push_back(Rgb565(i, (i * 3 + m) & 255, 255 - i));
            texture.AllPalettes(palette);
            // Each level is a texture node followed by one quad and one triangle that carry
            // texture-coordinate indices.
            levels.push_back(Group({TextureNode(texture), Faces({Quad(0, 1, 2, 3, {0, 1, 2, 3}),
                                                                 Tri(0, 2, 3, {0, 2, 3})})}));
        }
        // The third vertex's z is the mesh index, so the three meshes' geometry differs as well.
        meshes.push_back(
            Group({Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, static_cast<float>(m)}, {0, 1, 0}}),
                   TexCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), FaceGroup(levels)}));
    }
    return BuildOpt({.nodes = meshes}).bytes;
}

// The whole run is checked against the same steps called directly: load, convert geometry, format
// the 3DO text, and write the MAT files.
TEST(RunConversion, WritesTheSameFilesAsTheStagesCalledOneByOne) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    WriteFileBytes("ship.opt", TexturedFleetShip());
    ColourMap map;
    // Fills each index's three bytes with values that vary by index, so mapping through the wrong
    // entry would change the MAT bytes.
    for (int i = 0; i < 256; ++i) {
        map.entries[3 * i] = static_cast<uint8_t>(i);
        map.entries[3 * i + 1] = static_cast<uint8_t>(255 - i);
        map.entries[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> cmp(64 + map.entries.size(), 0);  // a 64-byte header, then the entries
    std::copy(map.entries.begin(), map.entries.end(), cmp.begin() + 64);
    WriteFileBytes("map.cmp", cmp);
    // A folder with the fifth MAT file's name blocks that one write. The run must report exactly
    // that failure and still write the 3DO file and the other MAT files.
    ASSERT_EQ(test::MakeDir("ship_00004.mat"), 0);  // one MAT file cannot be written

    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = "map.cmp";
    // The same -1 is passed to Format3DO below, so the run and the reference format with one
    // value.
    settings.maxGeo = -1;
    RecordingEvents events;
    const RunReport report = RunConversion(settings, {"ship.opt"}, events);
    EXPECT_EQ(events.stages.size(), 4u);
    ASSERT_EQ(report.files.size(), 1u);
    const FileOutcome& outcome = report.files[0];
    EXPECT_TRUE(outcome.load.ok());
    EXPECT_TRUE(outcome.model3do.ok());
    ASSERT_EQ(outcome.matFailures.size(), 1u);
    EXPECT_EQ(outcome.matFailures[0].path, "ship_00004.mat");

    // The reference result, built stage by stage with the run's scale and compared text for text
    // with what the run wrote.
    OptModel model;
    ASSERT_TRUE(LoadOpt(model, "ship.opt"));
    ConvertGeometry(model, settings.scale);
    EXPECT_TRUE(ReadFileText("ship.3do") == Format3DO(model, "ship.3do", -1));
    // The reference MAT files go to a separate folder, away from the blocking folder and from the
    // run's own files.
    ScratchDir apart;
    {
        CurrentDir there(apart.path());
        for (const WrittenFile& file : WriteMATs(model, map, "ship"))
            EXPECT_TRUE(file.result) << file.path;
    }
    // Six textures give names 00000 to 00005; 00004 is left out of the comparison because the run
    // could not write it.
    ASSERT_EQ(model.textures.size(), 6u);
    for (const char* name : {"ship_00000.mat", "ship_00001.mat", "ship_00002.mat", "ship_00003.mat",
                             "ship_00005.mat"}) {
        EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(apart / name)) << name;
    }
}

// Earlier outputs are replaced whole, for the files of a batch as for its last one, keeping
// their permissions and leaving no temporary file behind.
TEST(RunConversion, ReplacesTheEarlierOutputsOfEveryFile) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    const std::vector<uint8_t> ship = SmallShipOpt();
    for (const char* name : {"first", "last"}) {
        WriteFileBytes(std::string(name) + ".opt", ship);
        // The old output is 100000 bytes of 'x', larger than the new one. If the file were
        // overwritten in place, leftover tail bytes would make the text comparison below fail.
        WriteFileBytes(std::string(name) + ".3do", std::vector<uint8_t>(100000, 'x'));
#ifndef _WIN32
        // An unusual mode that the replacement must carry over to the new file.
        ASSERT_EQ(chmod((std::string(name) + ".3do").c_str(), 0640), 0);
#endif
    }
    NoEvents events;
    const RunReport report = RunConversion(RunSettings{}, {"first.opt", "last.opt"}, events);
    ASSERT_TRUE(report.allConverted());

    for (const char* name : {"first", "last"}) {
        const std::string path = std::string(name) + ".3do";
        OptModel model;
        ASSERT_TRUE(LoadOpt(model, (std::string(name) + ".opt").c_str()));
        ConvertGeometry(model, RunSettings{}.scale);
        EXPECT_TRUE(ReadFileText(path) == Format3DO(model, path, RunSettings{}.maxGeo)) << path;
#ifndef _WIN32  // POSIX permissions; Windows attributes are checked in test_core
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << path;
#endif
    }
    // Only inputs and outputs remain; a leftover temporary file would appear in this listing.
    EXPECT_EQ(ListDir("."),
              (std::vector<std::string>{"first.3do", "first.opt", "last.3do", "last.opt"}));
}

// A name as long as the file system takes (255 bytes) leaves room for its temporary, for the
// 3DO file as for the MAT files, on a first run and on a run that replaces the files.
TEST(RunConversion, ConvertsAModelWhoseNameIsAsLongAsTheFileSystemTakes) {
    // 251 characters plus ".3do" makes 255 bytes, and the ".opt" input name is just as long. Any
    // temporary name longer than the output's own would not fit.
    const std::string stem(251, 's');
    ASSERT_EQ((stem + ".3do").size(), 255u);
    // Each texture setting gets a fresh folder. Round 0 writes the files and round 1 replaces
    // them.
    for (bool textures : {false, true}) {
        ScratchDir dir;
        CurrentDir here(dir.path());
        WriteFileBytes(stem + ".opt", TexturedFleetShip());
        RunSettings settings;
        settings.allowTextures = textures;
        settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
        for (int round = 0; round < 2; ++round) {
            NoEvents events;
            const RunReport report = RunConversion(settings, {stem + ".opt"}, events);
            ASSERT_TRUE(report.allConverted())
                << textures << " " << Describe(report.files[0].model3do);
            OptModel model;
            ASSERT_TRUE(LoadOpt(model, (stem + ".opt").c_str()));
            ConvertGeometry(model, settings.scale);
            EXPECT_TRUE(ReadFileText(stem + ".3do") == Format3DO(model, stem + ".3do", 1));
            // Without textures the folder holds the input and its 3DO file. With textures it also
            // holds the six MAT files, eight entries in all.
            EXPECT_EQ(ListDir(".").size(), textures ? 8u : 2u);
        }
        if (textures) {
            // MAT names use only the first four characters of the stem, so they stay short however
            // long the model name is. The file holds one byte per pixel plus 140.
            EXPECT_EQ(ReadFileBytes("ssss_00005.mat").size(), 140u + 256 * 256);
        }
    }
}

// The outcome of converting `bytes` as the one file `name` in `dir`.
FileOutcome ConvertOne(const ScratchDir& dir, const std::string& name,
                       const std::vector<uint8_t>& bytes, RunSettings settings = {}) {
    // Runs a one-file batch, with default settings unless others are given. `at(0)` throws rather
    // than reading past an empty list of outcomes.
    WriteFileBytes(dir / name, bytes);
    NoEvents events;
    return RunConversion(settings, {dir / name}, events).files.at(0);
}

// 4 KiB of pseudo-random bytes whose header names one node at the table right after it.
std::vector<uint8_t> RandomBytesBehindAHeader() {
    std::vector<uint8_t> bytes(4096);
    // A fixed seed and a linear congruential step give the same bytes on every run; the top byte
    // of each state is kept.
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    const uint8_t header[] = {8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 22, 0, 0, 0};  // base 0, 1 node at 22
    // The header overwrites the random bytes starting at offset 8, so everything after it stays
    // random.
    std::copy(std::begin(header), std::end(header), bytes.begin() + 8);
    return bytes;
}

std::vector<uint8_t> TextBytes(std::string_view text) {
    // The text's bytes unchanged, with no terminating zero.
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(RunConversion, TellsAFileThatIsNotAnOptFromADamagedOne) {
    ScratchDir dir;
    const std::vector<uint8_t> ship = SmallShipOpt();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        NotOptReason reason;
    } cases[] = {
        {"empty", {}, NotOptReason::TooShort},
        {"header-cut", std::vector<uint8_t>(ship.begin(), ship.begin() + 21),
         NotOptReason::TooShort},
        {"no-nodes", BuildOpt({.nodes = {Group()}, .nodeCount = 0}).bytes, NotOptReason::BadHeader},
        {"table-outside", BuildOpt({.nodes = {Group()}, .nodeTable = 0x7000000}).bytes,
         NotOptReason::BadHeader},
        {"table-entry-outside", BuildOpt({.nodes = {RawEntry(0x7000000)}}).bytes,
         NotOptReason::NoUsableNode},
        {"only-empty-slots", BuildOpt({.nodes = {EmptySlot(), EmptySlot()}}).bytes,
         NotOptReason::NoUsableNode},
        {"random-bytes-behind-a-header", RandomBytesBehindAHeader(), NotOptReason::NoUsableNode},
        {"text", TextBytes("solid ship\n  facet normal 0 0 1\n    outer loop\n"),
         NotOptReason::BadHeader},
    };
    // Every case must fail as NotOpt with its own reason, leave no output, not report the 3DO
    // stage as ok, and yield exactly one work line ("wrote nothing in") and exactly one failure.
    for (const auto& c : cases) {
        const FileOutcome outcome = ConvertOne(dir, c.name, c.bytes);
        EXPECT_EQ(outcome.load.failure, Failure::NotOpt) << c.name;
        EXPECT_EQ(outcome.load.notOpt, c.reason) << c.name;
        EXPECT_FALSE(FileExists(outcome.outputPath)) << c.name;
        // No front end may say that its 3DO file was written.
        EXPECT_FALSE(outcome.model3do.ok()) << c.name;
        ASSERT_EQ(DescribeWork(outcome).size(), 1u) << c.name;
        EXPECT_NE(DescribeWork(outcome)[0].find(": wrote nothing in "), std::string::npos)
            << DescribeWork(outcome)[0];
        EXPECT_EQ(FailuresOf(outcome).size(), 1u) << c.name;
    }
    EXPECT_EQ(Describe(NotOpt(NotOptReason::TooShort)),
              "not an OPT model: too short for the header");
    EXPECT_EQ(Describe(NotOpt(NotOptReason::BadHeader)),
              "not an OPT model: a header that no OPT has");
    EXPECT_EQ(Describe(NotOpt(NotOptReason::NoUsableNode)),
              "not an OPT model: no node that the reader could use");

    // The last of four faces is cut short: the file is damaged, and what it holds is still
    // written.
    const BuiltOpt grid = BuildOpt(
        {.nodes = {Group({
             Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
             Faces({Tri(0, 1, 2), Tri(0, 2, 3), Tri(1, 2, 3), Tri(0, 1, 3)}).Named("faces"),
         })}});
    // Keeps the first 4 bytes of the faces payload, three whole 64-byte faces and 10 bytes of the
    // fourth, which is 206 bytes into the payload.
    const std::vector<uint8_t> cut = grid.Prefix(grid.PayloadAt("faces") + 4 + 3 * 64 + 10);
    const FileOutcome damaged = ConvertOne(dir, "cut.opt", cut);
    // The load succeeds but is flagged as damaged; the three faces it holds are still written, and
    // the file counts as converted.
    EXPECT_TRUE(damaged.load.ok());
    EXPECT_TRUE(damaged.load.damaged);
    EXPECT_TRUE(damaged.converted());
    OptModel model;
    // The reference loads the same cut bytes without checking the result. Whatever it yields must
    // equal the run's 3DO text.
    LoadOptBytes(model, cut);
    ConvertGeometry(model, RunSettings{}.scale);
    EXPECT_TRUE(ReadFileText(dir / "cut.3do") == Format3DO(model, "cut.3do", 1));
}

// `mesh` below `levels` groups, moved in level by level (a braced list would copy the subtree).
NodeSpec Nested(NodeSpec mesh, int levels) {
    // Each level wraps the current mesh in a new group, so `levels` groups sit above it. With zero
    // levels the mesh is returned unchanged.
    for (int level = 0; level < levels; ++level) {
        std::vector<NodeSpec> children;
        children.push_back(std::move(mesh));
        mesh = Group(std::move(children));
    }
    return mesh;
}

TEST(RunConversion, ASoundOptWithoutFacesConvertsToEmptyMeshesWithAWarning) {
    ScratchDir dir;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* meshes;
    } cases[] = {
        {"unknown-nodes.opt", BuildOpt({.nodes = {NodeOfType(99), Group({Group()})}}).bytes,
         "MESHES 2\r\n"},
        {"vertices-only.opt",
         BuildOpt({.nodes = {Group(
                       {Vertices({{0, 0, 0}, {1, 0, 0}}), FaceGroup({Group({Faces({})})})})}})
             .bytes,
         "MESHES 1\r\n"},
    };
    for (const auto& c : cases) {
        const FileOutcome outcome = ConvertOne(dir, c.name, c.bytes);
        EXPECT_TRUE(outcome.load.ok()) << c.name << ": " << Describe(outcome.load);
        EXPECT_FALSE(outcome.load.damaged) << c.name;
        EXPECT_TRUE(outcome.load.noFaces) << c.name;
        EXPECT_TRUE(outcome.converted()) << c.name;
        // The 3DO file is what the writer writes for the model: one empty mesh per node.
        OptModel model;
        LoadOptBytes(model, c.bytes);
        ConvertGeometry(model, RunSettings{}.scale);
        const std::string expected = Format3DO(model, outcome.outputPath, 1);
        // The writer's own text holds the expected mesh count: two for the unknown nodes, one for
        // the vertices-only mesh.
        EXPECT_NE(expected.find(c.meshes), std::string::npos) << c.name;
        EXPECT_TRUE(ReadFileText(outcome.outputPath) == expected) << c.name;
        // Exactly one warning, of kind NoFaces, and no failures: a model with no faces converts
        // with a warning rather than an error.
        const std::vector<FileWarning> warnings = WarningsOf(outcome);
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0].kind, WarningKind::NoFaces);
        EXPECT_EQ(Describe(warnings[0]),
                  "the model holds no faces; its 3DO file lists empty meshes");
        EXPECT_TRUE(FailuresOf(outcome).empty()) << c.name;
    }
    // A model with faces says nothing of the kind.
    const FileOutcome ship = ConvertOne(dir, "ship.opt", SmallShipOpt());
    EXPECT_FALSE(ship.load.noFaces);
    EXPECT_TRUE(WarningsOf(ship).empty());
}

TEST(RunConversion, AMeshNestedBeyondTheDepthBoundIsCutThereAndSaysHowDeep) {
    ScratchDir dir;
    NodeSpec mesh = Group(
        {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceGroup({Group({Faces({Tri(0, 1, 2)})})})});
    // 1001 groups lie above the mesh, far beyond the cut at level 64, so its faces are never read
    // and the model counts as having none.
    const std::vector<uint8_t> deep = BuildOpt({.nodes = {Nested(std::move(mesh), 1001)}}).bytes;
    const FileOutcome outcome = ConvertOne(dir, "deep.opt", deep);
    EXPECT_TRUE(outcome.load.ok()) << Describe(outcome.load);
    EXPECT_FALSE(outcome.load.damaged);
    EXPECT_EQ(outcome.load.treeCutAtDepth, 64);
    EXPECT_TRUE(outcome.load.noFaces);
    EXPECT_TRUE(outcome.converted());
    EXPECT_NE(ReadFileText(outcome.outputPath).find("MESHES 1\r\n"), std::string::npos);
    const std::vector<FileWarning> warnings = WarningsOf(outcome);
    // The tree-cut warning comes first, then the NoFaces warning that results from the cut.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].kind, WarningKind::TreeCut);
    EXPECT_EQ(Describe(warnings[0]),
              "the node tree nests more than 64 levels deep and was cut there; nodes below "
              "level 64 were not read");
    EXPECT_EQ(warnings[1].kind, WarningKind::NoFaces);

    // Within the bound the same mesh is read whole, without a word.
    NodeSpec shallow = Group(
        {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceGroup({Group({Faces({Tri(0, 1, 2)})})})});
    // Sixty levels stay within the bound: the one face is read and treeCutAtDepth stays 0, meaning
    // no cut.
    const FileOutcome read =
        ConvertOne(dir, "shallow.opt", BuildOpt({.nodes = {Nested(std::move(shallow), 60)}}).bytes);
    EXPECT_EQ(read.load.treeCutAtDepth, 0);
    EXPECT_FALSE(read.load.noFaces);
    EXPECT_EQ(read.stats.faces, 1);
    EXPECT_TRUE(WarningsOf(read).empty());

    // Each is a warning of its own, as --strict and the summary count them.
    RunReport report;
    // Two copies of an outcome with two warnings each: CountWarnings sums every file's warnings, 2
    // + 2 = 4.
    report.files = {outcome, outcome};
    EXPECT_EQ(CountWarnings(report), 4);
}

TEST(RunConversion, LeavesAnInputAloneThatItsOutputWouldReplace) {
    ScratchDir dir;
    const std::vector<uint8_t> ship = SmallShipOpt();
    WriteFileBytes(dir / "x.3do", ship);
    ASSERT_EQ(test::MakeDir(dir / "sub"), 0);
    RunSettings intoItsOwnFolder;
    // Reaches the input's own folder through "sub/..", so the clash must be found even when the
    // two paths are spelled differently.
    intoItsOwnFolder.outputDir = dir / "sub/..";
    for (const RunSettings& settings : {RunSettings{}, intoItsOwnFolder}) {
        RecordingEvents events;
        const RunReport report = RunConversion(settings, {dir / "x.3do"}, events);
        // Every stage is still told, in its order, though nothing was read or written.
        EXPECT_EQ(events.lines,
                  (std::vector<std::string>{"batch 1 x 3 = 3", "start 0 " + dir / "x.3do",
                                            "0 load 1/3", "0 geometry 2/3", "0 3do 3/3",
                                            "done " + dir / "x.3do", "batch done"}));
        // The run refuses with OutputIsInput, and the input keeps every byte it had before.
        EXPECT_EQ(report.files.at(0).model3do.failure, Failure::OutputIsInput);
        EXPECT_FALSE(report.allConverted());
        EXPECT_EQ(DescribeFile(report.files[0]),
                  std::vector<std::string>{
                      dir / "x.3do" + ": the output would replace the input: nothing written"});
        EXPECT_TRUE(ReadFileBytes(dir / "x.3do") == ship);
    }
}

TEST(RunConversion, WritesIntoTheOutputAndMaterialFolders) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    WriteFileBytes("ship.opt", SmallShipOpt());
    ASSERT_EQ(test::MakeDir("out"), 0);
    ASSERT_EQ(test::MakeDir("mat"), 0);
    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
    settings.outputDir = "out";
    settings.matDir = "mat";
    NoEvents events;
    const RunReport report = RunConversion(settings, {"ship.opt"}, events);
    ASSERT_TRUE(report.allConverted());
    // The output path is the output folder joined with the input's stem and ".3do".
    EXPECT_EQ(report.files[0].outputPath, "out/ship.3do");
    EXPECT_EQ(ListDir("."), (std::vector<std::string>{"mat", "out", "ship.opt"}));
    EXPECT_EQ(ListDir("out"), std::vector<std::string>{"ship.3do"});
    // The model's one texture gives one MAT file, written to the material folder rather than next
    // to the 3DO file.
    EXPECT_EQ(ListDir("mat"), std::vector<std::string>{"ship_00000.mat"});
    EXPECT_EQ(report.files[0].stats.matFiles, 1);
    // bytesWritten sums the 3DO file and the MAT file, which is 140 + 64 bytes.
    EXPECT_EQ(report.files[0].stats.bytesWritten,
              static_cast<int64_t>(ReadFileBytes("out/ship.3do").size() + 140 + 64));
}

// Two inputs whose names differ only in case write one 3DO file where file names ignore
// case (Windows): the second replaces the first's, and the run says so. On Linux they are
// two files and nothing is replaced.
TEST(RunConversion, SeesOutputsWhoseNamesDifferInCaseAsTheFileSystemDoes) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    ASSERT_EQ(test::MakeDir("c1"), 0);
    ASSERT_EQ(test::MakeDir("c2"), 0);
    WriteFileBytes("c1/ship.opt", SmallShipOpt());
    WriteFileBytes("c2/SHIP.opt", GridOpt(1, 2));
    RunSettings settings;
    settings.outputDir = "out";
    ASSERT_EQ(test::MakeDir("out"), 0);
    NoEvents events;
    // Both inputs map to out/ship.3do and out/SHIP.3do, names that differ only in case.
    const RunReport report = RunConversion(settings, {"c1/ship.opt", "c2/SHIP.opt"}, events);
    ASSERT_TRUE(report.allConverted());
    // The first file never clashes. outputClashWith names the earlier input whose output a later
    // file replaced.
    EXPECT_EQ(report.files[0].outputClashWith, "");
#ifdef _WIN32
    EXPECT_EQ(report.files[1].outputClashWith, "c1/ship.opt");
    EXPECT_EQ(ListDir("out").size(), 1u);
#else
    EXPECT_EQ(report.files[1].outputClashWith, "");
    EXPECT_EQ(ListDir("out"), (std::vector<std::string>{"SHIP.3do", "ship.3do"}));
#endif
}

// Names in UTF-8 reach the 3DO text as they are: its banner names the file with the same
// bytes on every system.
TEST(RunConversion, WritesFilesWhoseNamesAreNotAsciiWithTheNameInTheBanner) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    // The first literal is split so that the 'c' after "\x89" is not read as part of the hex
    // escape.
    for (const std::string stem : {"\xc3\x89"
                                   "clair",
                                   "\xce\xa9mega", "\xe8\x88\xb9"}) {
        WriteFileBytes(stem + ".opt", SmallShipOpt());
        NoEvents events;
        const RunReport report = RunConversion(RunSettings{}, {stem + ".opt"}, events);
        ASSERT_TRUE(report.allConverted()) << stem;
        const std::string text = ReadFileText(stem + ".3do");
        // rfind with position 0 only matches at the start, so this checks that the text opens with
        // the banner.
        EXPECT_EQ(text.rfind("# MODEL '" + stem + ".3do'", 0), 0u) << text.substr(0, 40);
    }
}

// Files whose names start alike: "SHIPyard" is "ship" again, in any case; "plain" has no
// texture, so it has no material names to share; "shi0" clashes only with a changed prefix.
TEST(RunConversion, FindsFilesThatShareMaterialNamesAndRenamesThemOnRequest) {
    // Both passes must agree: material names clash whether or not MAT files are written.
    for (bool textures : {false, true}) {
        ScratchDir dir;
        CurrentDir here(dir.path());
        const std::vector<std::string> files = {"ship.opt", "SHIPyard.opt", "shipwreck.opt",
                                                "plain.opt", "shi0.opt"};
        for (const std::string& name : files)
            WriteFileBytes(name, name == "plain.opt" ? GridOpt(1, 1) : SmallShipOpt());
        RunSettings settings;
        settings.allowTextures = textures;
        settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";

        NoEvents events;
        const RunReport shared = RunConversion(settings, files, events);
        ASSERT_TRUE(shared.allConverted());
        // The prefix is the stem's first four characters with their case kept. It clashes with
        // ship.opt's "ship" because case is ignored in the comparison.
        EXPECT_EQ(shared.files[1].materialPrefix, "SHIP");
        EXPECT_EQ(shared.files[1].materialNamesClashWith, "ship.opt");
        EXPECT_EQ(shared.files[2].materialNamesClashWith, "ship.opt");
        // A model without textures has no material prefix. "shi0" differs from "ship", so it does
        // not clash yet.
        EXPECT_EQ(shared.files[3].materialPrefix, "");
        EXPECT_EQ(shared.files[4].materialNamesClashWith, "");
        EXPECT_EQ(DescribeFile(shared.files[1]),
                  std::vector<std::string>{
                      "SHIPyard.opt: warning: its material names SHIP_*.mat are those of "
                      "ship.opt too; --unique-mat-names gives it names of its own"});
        // One warning each for SHIPyard.opt and shipwreck.opt.
        EXPECT_EQ(CountWarnings(shared), 2);

        // Renaming keeps three characters and adds a digit: "SHI0" then "shi1". shi0.opt's own
        // "shi0" now matches SHIPyard's "SHI0" ignoring case, so it moves to "shi2" and records
        // that clash.
        settings.uniqueMatNames = true;
        const RunReport unique = RunConversion(settings, files, events);
        ASSERT_TRUE(unique.allConverted());
        std::vector<std::string> prefixes;
        for (const FileOutcome& file : unique.files)
            prefixes.push_back(file.materialPrefix);
        EXPECT_EQ(prefixes, (std::vector<std::string>{"ship", "SHI0", "shi1", "", "shi2"}));
        EXPECT_EQ(unique.files[4].materialNamesClashWith, "SHIPyard.opt");
        // Every clash is resolved by renaming, so no warnings remain.
        EXPECT_EQ(CountWarnings(unique), 0);
        EXPECT_NE(ReadFileText("SHIPyard.3do").find("         0:   SHI0_00000.mat    # 8x8"),
                  std::string::npos);
        // The 3DO file names the renamed material either way, but the MAT file exists only when
        // textures are on.
        EXPECT_EQ(FileExists("SHI0_00000.mat"), textures);
        EXPECT_EQ(DescribeWork(unique.files[1]).at(1),
                  "SHIPyard.opt: its material names are SHI0_*.mat, as SHIP_*.mat would repeat "
                  "those of ship.opt");
    }
}

TEST(RunMessages, SumsUpEngineLimitsOncePerKind) {
    ScratchDir dir;
    // Three meshes each exceed 512 vertices and 512 faces. The result is one line per kind rather
    // than per mesh, with the largest value grouped in thousands.
    const FileOutcome grid = ConvertOne(dir, "grid.opt", GridOpt(3, 600));
    EXPECT_EQ(
        DescribeFile(grid),
        (std::vector<std::string>{
            dir / "grid.opt" + ": warning: 3 meshes have more than 512 vertices (largest 1,202); "
                               "--fit-engine makes them fit",
            dir / "grid.opt" + ": warning: 3 meshes have more than 512 faces (largest 600); "
                               "--fit-engine makes them fit"}));

    // The count, largest value and limit appear in that order in the text. A count of one reads "1
    // mesh" and "it".
    LimitSummary one{LimitKind::TextureVertices, 1, 900, 768};
    FileWarning warning;
    warning.kind = WarningKind::EngineLimit;
    warning.limit = one;
    EXPECT_EQ(Describe(warning),
              "1 mesh has more than 768 texture vertices (900); --fit-engine makes it fit");
    // Hierarchy nodes are counted for the whole model, so the text speaks of the model rather than
    // of meshes.
    warning.limit = {LimitKind::HierarchyNodes, 1, 80, 64};
    EXPECT_EQ(Describe(warning),
              "the model has 80 hierarchy nodes, more than 64; --fit-engine makes it fit");
}

TEST(RunMessages, SummarisesTheRunInOneLine) {
    RunReport report;
    report.files.resize(40);
    report.files[7].load = Fail(Failure::CannotOpen, 2);
    // Of 40 files one failed, so 39 were converted. Seconds are shown to two places, 0.409 as
    // 0.41.
    EXPECT_EQ(DescribeSummary(report, 3, 0.409),
              "Converted 39 of 40 files, 1 failed, 3 warnings, in 0.41 s");
    report.files.resize(1);
    // A count of one gives the singular "file" and "warning".
    EXPECT_EQ(DescribeSummary(report, 1, 12.0),
              "Converted 1 of 1 file, 0 failed, 1 warning, in 12.00 s");
    // Digits are grouped in threes with commas, and the minus sign stays in front.
    EXPECT_EQ(WithThousands(0), "0");
    EXPECT_EQ(WithThousands(999), "999");
    EXPECT_EQ(WithThousands(4210), "4,210");
    EXPECT_EQ(WithThousands(-1234567), "-1,234,567");
}

}  // namespace
}  // namespace kesh

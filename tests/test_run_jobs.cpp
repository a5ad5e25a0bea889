// A batch converted by several threads: the same files, outcomes and events as one
// file at a time, whatever finishes first; and the order the threads keep.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frontend/run_messages.h"
#include "model/platform.h"
#include "run/batch_order.h"
#include "run/run.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/test_models.h"

namespace kesh {
namespace {

using namespace test;

// Everything a front end is told, in order: the batch, each file's start, each stage with
// the batch's count, and each file with its outcome as words and as values (the timing left
// out).
class TranscriptEvents final : public RunEvents {
  public:
    std::vector<std::string> lines;

    void BatchStarted(const BatchStart& batch) override {
        lines.push_back("batch " + std::to_string(batch.files) + " " +
                        std::to_string(batch.stagesPerFile) + " " + std::to_string(batch.total));
    }
    void FileStarted(const FileStart& file) override {
        lines.push_back("start " + std::to_string(file.index) + " " + file.path);
    }
    void StageDone(const StageProgress& progress) override {
        lines.push_back("stage " + std::to_string(progress.file) + " " +
                        std::to_string(static_cast<int>(progress.stage)) + " " +
                        std::to_string(progress.done) + "/" + std::to_string(progress.total));
    }
    void BatchDone() override { lines.push_back("batch done"); }
    void FileDone(const FileOutcome& done) override {
        FileOutcome file = done;
        file.stats.seconds = 0;
        std::ostringstream out;
        out << file.inputPath << " -> " << file.outputPath << " load " << Describe(file.load)
            << (file.load.damaged ? " damaged" : "") << " 3do " << Describe(file.model3do)
            << " prefix " << file.materialPrefix << (file.materialPrefixChanged ? "*" : "")
            << " clash " << file.materialNamesClashWith << " replaced " << file.outputClashWith
            << " limits " << file.limitWarnings.size() << " stats " << file.stats.meshes << ' '
            << file.stats.faces << ' ' << file.stats.levels << ' ' << file.stats.textures << ' '
            << file.stats.matFiles << ' ' << file.stats.bytesWritten;
        for (const std::string& path : file.stats.matPaths)
            out << ' ' << path;
        for (const OutputFailure& failure : file.matFailures)
            out << " failed " << failure.path << ' ' << Describe(failure.result);
        lines.push_back(out.str());
        for (const std::vector<std::string>& words : {DescribeFile(file), DescribeWork(file)})
            lines.insert(lines.end(), words.begin(), words.end());
    }
};

// Every file below the current folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesHere() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        const std::string path = Utf8FromPath(entry.path());
        // Named with '/' on every system, as the expectations name them.
        std::string key = path;
        std::replace(key.begin(), key.end(), '\\', '/');
        if (entry.is_regular_file()) files[key] = ReadFileBytes(path);
    }
    return files;
}

// One mesh of `faces` quads with a `side` x `side` texture of palette index `index`: a
// large one is slow to convert, so a file after it in the batch is done first.
std::vector<uint8_t> TexturedOpt(int faces, int32_t side, uint8_t index) {
    std::vector<FaceSpec> quads(static_cast<size_t>(faces), Quad(0, 1, 2, 3));
    return BuildOpt({.nodes = {Group({
                         Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                         FaceGroup({Group({PlainTexture(side, side, index), Faces(quads)})}),
                     })}})
        .bytes;
}

// A batch where the order decides: "ship" and "shipwreck" share MAT names, "SHIPyard"
// clashes with them in any case, two "twin" inputs write one 3DO file, a file that is not
// an OPT, a truncated one and a missing one; the first of each pair is the slow one.
std::vector<std::string> WriteOrderedBatch() {
    std::filesystem::create_directories("a");
    std::filesystem::create_directories("b");
    WriteFileBytes("ship.opt", TexturedOpt(20000, 256, 3));
    WriteFileBytes("a/twin.opt", GridOpt(8, 2000));
    WriteFileBytes("SHIPyard.opt", SmallShipOpt());
    WriteFileText("junk.opt", "not a model at all, just some text that is long enough\n");
    std::vector<uint8_t> cut = TexturedOpt(50, 16, 7);
    cut.resize(cut.size() - 100);
    WriteFileBytes("cut.opt", cut);
    WriteFileBytes("shipwreck.opt", SmallShipOpt());
    WriteFileBytes("b/twin.opt", TexturedOpt(2, 8, 9));
    return {"ship.opt", "a/twin.opt",  "SHIPyard.opt",  "junk.opt",
            "cut.opt",  "missing.opt", "shipwreck.opt", "b/twin.opt"};
}

struct BatchResult {
    std::vector<std::string> transcript;
    std::map<std::string, std::vector<uint8_t>> files;
};

BatchResult ConvertOrderedBatch(int jobs, bool uniqueMatNames) {
    ScratchDir dir;
    CurrentDir here(dir.path());
    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
    settings.outputDir = "out";
    settings.uniqueMatNames = uniqueMatNames;
    settings.jobs = jobs;
    std::filesystem::create_directories("out");
    // The two inputs' 3DO file is first a link: the first write replaces the link itself.
    WriteFileText("kept.3do", "kept");
#ifdef _WIN32
    // A link needs a privilege on Windows; an earlier file of the name stands in for it.
    WriteFileText("out/twin.3do", "kept");
#else
    std::filesystem::create_symlink("../kept.3do", "out/twin.3do");
#endif
    TranscriptEvents events;
    const RunReport report = RunConversion(settings, WriteOrderedBatch(), events);
    EXPECT_EQ(report.files.size(), 8u);
    return {events.lines, FilesHere()};
}

TEST(RunConversionJobs, FourJobsWriteAndReportWhatOneFileAtATimeDoes) {
    for (bool unique : {false, true}) {
        SCOPED_TRACE(unique ? "unique material names" : "shared material names");
        const BatchResult one = ConvertOrderedBatch(1, unique);
        // The later of two files that write the same output wins: b/twin.opt's 3DO lists
        // its one texture, and shipwreck.opt's small texture replaces ship.opt's large one
        // unless it was given names of its own.
        const std::vector<uint8_t>& twin = one.files.at("./out/twin.3do");
        EXPECT_NE(std::string(twin.begin(), twin.end()).find("MATERIALS 1\r\n"), std::string::npos);
        EXPECT_EQ(one.files.at("./kept.3do"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
        EXPECT_EQ(one.files.at("./ship_00000.mat").size(), unique ? 140u + 256 * 256 : 140u + 64);
        EXPECT_EQ(one.files.count("./shi1_00000.mat"), unique ? 1u : 0u);

        const BatchResult four = ConvertOrderedBatch(4, unique);
        EXPECT_EQ(four.transcript, one.transcript);
        EXPECT_TRUE(four.files == one.files);
        for (const auto& [path, bytes] : one.files) {
            const auto found = four.files.find(path);
            EXPECT_TRUE(found != four.files.end() && found->second == bytes) << path;
        }
    }
}

TEST(BatchOrder, TurnsComeInInputOrderAndAFileWaitsForTheEarlierWritersOfItsOutputs) {
    BatchOrder order(4);
    std::vector<std::string> turns;
    const auto takeTurn = [&](size_t index, std::vector<std::string> outputs) {
        return order.TakeTurn(index, [&] {
            turns.push_back(std::to_string(index));
            return outputs;
        });
    };
    std::thread second([&] { EXPECT_TRUE(takeTurn(1, {"3do b"}).empty()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(takeTurn(0, {"3do a", "mat ship"}).empty());
    second.join();
    EXPECT_EQ(turns, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(takeTurn(2, {"3do c", "mat ship"}), std::vector<size_t>{0});
    EXPECT_EQ(takeTurn(3, {"3do a", "mat ship"}), (std::vector<size_t>{0, 2}));

    std::atomic<bool> waited = false;
    std::thread writer([&] {
        order.WaitForWriters({0, 2});
        waited = true;
    });
    order.DoneWriting(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waited);
    order.DoneWriting(2);
    writer.join();
    EXPECT_TRUE(waited);
}

TEST(ConvertInParallel, ReportsInInputOrderWhateverFinishesFirst) {
    BatchOrder order(6);
    std::atomic<int> finished = 0;
    std::vector<int> finishedAs(6, 0);
    std::vector<size_t> reported;
    ConvertInParallel(
        6, 3, order,
        [&](size_t index) {
            // The first file is done only after two later ones.
            while (index == 0 && finished < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finishedAs[index] = ++finished;
        },
        [&](size_t index) {
            EXPECT_NE(finishedAs[index], 0) << index;
            reported.push_back(index);
        });
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_GE(finishedAs[0], 3);
}

// A file whose conversion throws gives up its turn, so the files after it that wait for
// their turns get them, and the exception reaches the caller in that file's place.
TEST(ConvertInParallel, AFileThatThrowsIsThrownAtItsTurnAndHoldsNoOtherFileUp) {
    for (size_t failing : {size_t{0}, size_t{2}, size_t{5}}) {
        BatchOrder order(8);
        std::vector<size_t> reported;
        const auto convert = [&](size_t index) {
            if (index == failing) throw std::runtime_error("file " + std::to_string(index));
            // File 4 fails inside its turn when file 2 does.
            order.TakeTurn(index, [&] {
                if (failing == 2 && index == 4) throw std::runtime_error("in its turn");
                return std::vector<std::string>{"3do same"};
            });
            order.DoneWriting(index);
        };
        try {
            ConvertInParallel(8, 3, order, convert,
                              [&](size_t index) { reported.push_back(index); });
            ADD_FAILURE() << "nothing thrown for file " << failing;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "file " + std::to_string(failing));
        }
        EXPECT_EQ(reported.size(), failing);
    }
}

}  // namespace
}  // namespace kesh

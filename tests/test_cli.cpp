// kesh-convert as a user runs it: exit status, messages on standard error, where files go.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/colour_map_search.h"
#include "cli/terminal_progress.h"
#include "frontend/run_messages.h"
#include "model/platform.h"
#include "model/version.h"
#include "run/run.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "test_support/test_models.h"

namespace kesh {
namespace {

using test::ScratchDir;

using Result = test::ProgramResult;

// Runs kesh-convert with `arguments` (quoted as for the shell), standard error not a
// terminal, and returns its exit status and output.
Result RunKesh(const std::string& arguments, const std::string& workDir = ".") {
    // KESH_CONVERT_PATH names the program under test. On Linux the shell reads `arguments`; on
    // Windows RunProgram splits them the same way.
    return test::RunProgram(KESH_CONVERT_PATH, arguments, workDir);
}

// The system's words for a missing file and for a folder where a file was expected.
const std::string kNoSuchFile = SystemErrorText(test::kNoSuchFile);
const std::string kIsDirectory = SystemErrorText(test::kIsDirectory);

// Single quotes keep a path with spaces as one word, both for the shell and for RunProgram's
// splitting on Windows.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// A clean conversion prints nothing and exits 0. Without -o the 3DO file goes beside its input.
TEST(KeshConvert, ConvertsQuietlyNextToTheInput) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    const Result r = RunKesh(Quote(dir / "ship.opt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(test::FileExists(dir / "ship.3do"));
}

TEST(KeshConvert, NamesEachFailedFileAndExitsWithOne) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "empty.opt", {});
    // A missing file and an empty one come before the good one, which still converts. Each failure
    // line begins with the path as given.
    const Result r = RunKesh(Quote(dir / "missing.opt") + " " + Quote(dir / "empty.opt") + " " +
                             Quote(dir / "ship.opt"));
    // 1 means the run went through but a file failed; 2 is kept for usage errors, as
    // RejectsBadUsageWithTwo shows.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir / "missing.opt" + ": cannot open input: " + kNoSuchFile + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(dir / "empty.opt" + ": not an OPT model: too short for the header\n"),
              std::string::npos)
        << r.output;
    // The rest of the batch still converts.
    EXPECT_TRUE(test::FileExists(dir / "ship.3do"));
}

// Names in UTF-8 pass from the command line to the files and the messages unchanged: the
// same files, MAT names and 3DO text as the library writes for them, and the names as they
// are in what kesh-convert prints.
TEST(KeshConvert, ConvertsFilesWhoseNamesAreNotAscii) {
    // dir is converted by the program and library by RunConversion in this process; the two
    // folders are then compared byte for byte.
    ScratchDir dir, library;
    const std::vector<std::string> names = {
        "\xc3\x89"
        "clair.opt",
        "\xce\xa9mega.opt", "\xe8\x88\xb9.opt"};
    // -v prints a line with ': read ' for each file, under the name the program prints, and the
    // test looks for it per name.
    std::string arguments = "-v --textures --colour-map " +
                            Quote(std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp");
    for (const std::string& name : names) {
        test::WriteFileBytes(dir / name, test::SmallShipOpt());
        test::WriteFileBytes(library / name, test::SmallShipOpt());
        // The names are relative and the program runs in dir, so they pass through the command
        // line exactly as written.
        arguments += " " + Quote(name);
    }
    const Result r = RunKesh(arguments, dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& name : names)
        EXPECT_NE(r.output.find(name + ": read "), std::string::npos) << r.output;

    RunSettings settings;
    settings.allowTextures = true;
    settings.colourMapFile = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
    {
        // RunConversion gets the same relative names, so it must run in library. The scope
        // restores the current folder before the listings.
        test::CurrentDir here(library.path());
        NoEvents events;
        ASSERT_TRUE(RunConversion(settings, names, events).allConverted());
    }
    const std::vector<std::string> written = test::ListDir(library.path());
    ASSERT_EQ(test::ListDir(dir.path()), written);
    // Three inputs, each with its 3DO and one MAT, make nine names. The MAT files land in the
    // current folder, which here holds the inputs.
    EXPECT_EQ(written.size(), 3u * 2 + 3);  // each OPT, its 3DO and its one MAT file
    for (const std::string& name : written)
        EXPECT_TRUE(test::ReadFileBytes(dir / name) == test::ReadFileBytes(library / name)) << name;
}

TEST(KeshConvert, RejectsBadUsageWithTwo) {
    // No input at all, an unknown group name and an unknown option are each a usage error.
    EXPECT_EQ(RunKesh("").status, 2);
    EXPECT_EQ(RunKesh("--group purple x.opt").status, 2);
    EXPECT_EQ(RunKesh("--no-such-option x.opt").status, 2);
    const Result help = RunKesh("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--max-geo"), std::string::npos);
}

TEST(KeshConvert, SaysTheVersionEveryProgramSays) {
    const Result version = RunKesh("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("kesh-convert ") + kVersion + "\n");
    // The About box says "Kesh Version 1.0" from the same constant.
    EXPECT_STREQ(kVersion, "1.0");
}

TEST(KeshConvert, AcceptsGroupsByNameAndNumber) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    // A capitalised group name and a group number are accepted as well. Each run replaces the same
    // ship.3do.
    for (const char* group : {"red", "Gold", "2", "green"}) {
        EXPECT_EQ(RunKesh(std::string("--group ") + group + " " + Quote(dir / "ship.opt")).status,
                  0)
            << group;
    }
}

TEST(KeshConvert, RefusesAColourMapThatIsMissingOrShortBeforeWritingAnything) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    // 831 bytes is one short of the 832 a whole map holds: a 64-byte header and 256 entries of 3
    // bytes.
    test::WriteFileBytes(dir / "short.cmp", std::vector<uint8_t>(831, 7));
    // A bad map fails the run at usage level: exit 2, and a line that starts with the program's
    // name rather than a file's.
    const Result missing = RunKesh("--textures --colour-map nowhere.cmp ship.opt", dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.output, "kesh-convert: colour map nowhere.cmp: cannot open input: " +
                                  kNoSuchFile + "; name another with --colour-map FILE\n");
    const Result cut = RunKesh("--textures --colour-map short.cmp ship.opt", dir.path());
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.output,
              "kesh-convert: colour map short.cmp: shorter than 832 bytes; name another with "
              "--colour-map FILE\n");
    // Nothing was written: neither a 3DO nor a MAT file joins the two files already there.
    EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{"ship.opt", "short.cmp"}));
    // Without --textures the colour map is not needed, and naming one is a warning.
    const Result unused = RunKesh("--colour-map nowhere.cmp ship.opt", dir.path());
    EXPECT_EQ(unused.status, 0);
    EXPECT_EQ(unused.output, "warning: --colour-map has no effect without --textures\n");
    // Only the warning and the absence of the folder are checked here: --mat-dir is not created
    // when textures are off.
    const Result noMats = RunKesh("--mat-dir mats ship.opt", dir.path());
    EXPECT_EQ(noMats.output, "warning: --mat-dir has no effect without --textures\n");
    EXPECT_FALSE(test::FileExists(dir / "mats"));
}

// A colour map of greys, darkest first or, `reversed`, lightest first.
std::vector<uint8_t> GreyColourMap(bool reversed) {
    // 64 zero bytes of header, then 256 entries of three equal bytes, i or 255 - i: 832 bytes, a
    // whole map.
    std::vector<uint8_t> bytes(64, 0);
    for (int i = 0; i < 256; ++i)
        bytes.insert(bytes.end(), 3, static_cast<uint8_t>(reversed ? 255 - i : i));
    return bytes;
}

TEST(KeshConvert, LooksForTheDefaultColourMapHereThenBesideTheInputsAndSaysWhere) {
    ScratchDir dir;
    ASSERT_EQ(test::MakeDir(dir / "ships"), 0);
    ASSERT_EQ(test::MakeDir(dir / "more"), 0);
    test::WriteFileBytes(dir / "ships/ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "more/tie.opt", test::SmallShipOpt());
    // With no uicolorm.cmp anywhere, the message names the input folders in the order given, and
    // nothing is written.
    const Result none = RunKesh("--textures ships/ship.opt more/tie.opt", dir.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.output,
              "kesh-convert: no colour map: found no uicolorm.cmp in the current folder or in "
              "ships, more; name one with --colour-map FILE\n");
    EXPECT_EQ(test::ListDir(dir / "ships"), std::vector<std::string>{"ship.opt"});

    // Beside the second input.
    test::WriteFileBytes(dir / "more/uicolorm.cmp", GreyColourMap(false));
    EXPECT_EQ(RunKesh("--textures ships/ship.opt more/tie.opt", dir.path()).status, 0);
    // Without --mat-dir the MAT file goes to the current folder, named from the first four
    // characters of ship.opt.
    const std::vector<uint8_t> besideInput = test::ReadFileBytes(dir / "ship_00000.mat");
    // Naming that map outright gives the same MAT bytes. So the search chose more/uicolorm.cmp,
    // beside the second input, because ships held none.
    ASSERT_EQ(
        RunKesh("--textures --colour-map more/uicolorm.cmp ships/ship.opt", dir.path()).status, 0);
    EXPECT_TRUE(test::ReadFileBytes(dir / "ship_00000.mat") == besideInput);

    // The current folder's comes first, as it always did.
    test::WriteFileBytes(dir / "uicolorm.cmp", GreyColourMap(true));
    EXPECT_EQ(RunKesh("--textures ships/ship.opt more/tie.opt", dir.path()).status, 0);
    EXPECT_FALSE(test::ReadFileBytes(dir / "ship_00000.mat") == besideInput);
    ASSERT_EQ(RunKesh("--textures --colour-map uicolorm.cmp ships/ship.opt", dir.path()).status, 0);
    const std::vector<uint8_t> here = test::ReadFileBytes(dir / "ship_00000.mat");
    ASSERT_EQ(RunKesh("--textures ships/ship.opt more/tie.opt", dir.path()).status, 0);
    EXPECT_TRUE(test::ReadFileBytes(dir / "ship_00000.mat") == here);

    const Result help = RunKesh("--help");
    EXPECT_NE(
        help.output.find("default: uicolorm.cmp in the current folder, else beside the first input "
                         "that has one"),
        std::string::npos)
        << help.output;
}

TEST(ColourMapSearch, NamesTheFirstFewFoldersItLookedIn) {
    // A named map is taken as it is, without a search.
    EXPECT_EQ(ChooseColourMap("my.cmp", {"a/x.opt"}).path, "my.cmp");
    // With no name, the folders of the inputs are listed once each, in the order first seen. x.opt
    // gives the current folder as "", /x.opt gives /, and the second /nowhere/a input adds
    // nothing.
    ColourMapChoice choice =
        ChooseColourMap("", {"x.opt", "/nowhere/a/x.opt", "/nowhere/a/y.opt", "/nowhere/b/x.opt",
                             "/x.opt", "/nowhere/d/x.opt", "/nowhere/e/x.opt"});
    EXPECT_EQ(choice.path, "");
    EXPECT_EQ(choice.folders, (std::vector<std::string>{"", "/nowhere/a", "/nowhere/b", "/",
                                                        "/nowhere/d", "/nowhere/e"}));
    // The current folder is worded apart. Of the five named folders, three are listed and the
    // other two are counted.
    EXPECT_EQ(DescribeMissingColourMap(choice),
              "no colour map: found no uicolorm.cmp in the current folder or in /nowhere/a, "
              "/nowhere/b, / and 2 more folders; name one with --colour-map FILE");
    EXPECT_EQ(DescribeMissingColourMap(ChooseColourMap("", {"x.opt"})),
              "no colour map: found no uicolorm.cmp in the current folder; name one with "
              "--colour-map FILE");
}

TEST(KeshConvert, RefusesAScaleMaxGeoOrJobsThatIsNotWhollyANumberBeforeWritingAnything) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    // Each refused value exits 2 with a line giving the option, the value quoted as given, the
    // reason and a hint; -j is reported as --jobs.
    const std::string scaleHint = ": give one such as 0.00243902 or 2.5e-3\n";
    const std::string maxGeoHint =
        ": give the most geometry sets to write, such as 3, or -1 for all\n";
    const std::string jobsHint = ": give the number of files to convert at once, such as 2\n";
    // The scale must be a number from its first character to its last, so '2x', '1,5' and the
    // empty word fail; 1e39 fails like nan and -inf, as not finite. --max-geo must be a decimal
    // whole number, so 0x3 and 1.5 are refused and 3000000000 is too large. --jobs must be 1 or
    // more.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--scale abc", "--scale 'abc' is not a number" + scaleHint},
        {"--scale 1,5", "--scale '1,5' is not a number" + scaleHint},
        {"--scale 2x", "--scale '2x' is not a number" + scaleHint},
        {"--scale ''", "--scale '' is not a number" + scaleHint},
        {"--scale nan", "--scale 'nan' is not a finite 32-bit number" + scaleHint},
        {"--scale=-inf", "--scale '-inf' is not a finite 32-bit number" + scaleHint},
        {"--scale 1e39", "--scale '1e39' is not a finite 32-bit number" + scaleHint},
        {"--max-geo x", "--max-geo 'x' is not a whole number" + maxGeoHint},
        {"--max-geo 2lots", "--max-geo '2lots' is not a whole number" + maxGeoHint},
        {"--max-geo 1.5", "--max-geo '1.5' is not a whole number" + maxGeoHint},
        {"--max-geo 0x3", "--max-geo '0x3' is not a whole number" + maxGeoHint},
        {"--max-geo 3000000000", "--max-geo '3000000000' is out of range" + maxGeoHint},
        {"-j two", "--jobs 'two' is not a whole number" + jobsHint},
        {"--jobs 1.5", "--jobs '1.5' is not a whole number" + jobsHint},
        {"-j 0", "--jobs '0' is out of range" + jobsHint},
        {"--jobs=-2", "--jobs '-2' is out of range" + jobsHint},
    };
    for (const auto& [options, message] : refused) {
        const Result r = RunKesh(options + " ship.opt", dir.path());
        EXPECT_EQ(r.status, 2) << options;
        EXPECT_EQ(r.output, "kesh-convert: " + message) << options;
    }
    // None of the refused runs wrote anything.
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"ship.opt"});

    // Numbers in any form the C library reads, blanks around them, a negative --max-geo.
    for (const char* options :
         {"--scale 1e-3", "--scale .5", "--scale +2", "--scale 0x1p-8", "--scale ' 0.25 '",
          "--max-geo=-1", "--max-geo ' 3'", "--max-geo +2", "-j 1", "--jobs ' 7'"}) {
        const Result r = RunKesh(std::string(options) + " --strict ship.opt", dir.path());
        EXPECT_EQ(r.status, 0) << options;
        EXPECT_EQ(r.output, "") << options;
    }
    // A hexadecimal scale is the number it stands for.
    ASSERT_EQ(RunKesh("--scale 0.0625 ship.opt", dir.path()).status, 0);
    const std::string decimal = test::ReadFileText(dir / "ship.3do");
    ASSERT_EQ(RunKesh("--scale 0x1p-4 ship.opt", dir.path()).status, 0);
    EXPECT_EQ(test::ReadFileText(dir / "ship.3do"), decimal);
}

TEST(KeshConvert, WarnsThatMaxGeoZeroWritesNoGeometrySet) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    const Result r = RunKesh("--max-geo 0 ship.opt", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "warning: --max-geo 0 writes no geometry set: each 3DO file has a hierarchy but no "
              "mesh; give 1 or more, or -1 for all\n");
    // --strict turns that warning into exit status 1.
    EXPECT_EQ(RunKesh("--max-geo 0 --strict ship.opt", dir.path()).status, 1);
}

// Root may write anywhere: as root, a copy of the program in the scratch folder (which the
// build folder may not be) runs as the user nobody, whom a folder's mode refuses.
TEST(KeshConvert, RefusesAMatFolderItCannotWriteBeforeWritingAnything) {
#ifdef _WIN32
    GTEST_SKIP() << "folder modes and the user nobody are POSIX's; a read-only file on Windows "
                    "is tested in test_core";
#else
    ScratchDir dir;
    // The scratch folder is opened to every user, so that the user nobody, under setpriv, can
    // reach the program and the inputs inside it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(test::MakeDir(dir / "bin"), 0);
    std::filesystem::copy_file(KESH_CONVERT_PATH, dir / "bin/kesh-convert");
    ASSERT_EQ(chmod((dir / "bin/kesh-convert").c_str(), 0755), 0);
    // Only as root does the program run under another identity. Otherwise it is the caller's own
    // lack of write permission that makes locked refuse.
    const std::string program =
        (geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
        Quote(dir / "bin/kesh-convert");
    const auto run = [&](const std::string& arguments, const std::string& workDir) {
        // RunShellCommand is used rather than RunProgram because the setpriv prefix needs the
        // shell to split it.
        return test::RunShellCommand("cd " + Quote(workDir) + " && " + program + " " + arguments);
    };
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "map.cmp", std::vector<uint8_t>(832, 7));
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);  // whatever the umask

    // A named --mat-dir that cannot be written fails with exit 2.
    const Result named =
        run("--textures --colour-map map.cmp --mat-dir locked ship.opt", dir.path());
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.output,
              "kesh-convert: --mat-dir locked: cannot write in the folder: Permission denied\n");
    // Run inside locked with no --mat-dir, the MAT files would go to the current folder. That is
    // refused, with a hint to name another folder.
    const Result here = run("--textures --colour-map ../map.cmp ../ship.opt", dir / "locked");
    EXPECT_EQ(here.status, 2);
    EXPECT_EQ(here.output,
              "kesh-convert: cannot write MAT files in the current folder: Permission denied; "
              "name another with --mat-dir\n");
    // Neither refused run wrote a 3DO beside ship.opt, and locked stays empty.
    EXPECT_EQ(test::ListDir(dir.path()),
              (std::vector<std::string>{"bin", "locked", "map.cmp", "ship.opt"}));
    EXPECT_TRUE(test::ListDir(dir / "locked").empty());

    // A folder that can be written is left as it was found, but for the MAT files.
    const Result open = run("--textures --colour-map map.cmp --mat-dir mats ship.opt", dir.path());
    EXPECT_EQ(open.status, 0) << open.output;
    EXPECT_EQ(test::ListDir(dir / "mats"), std::vector<std::string>{"ship_00000.mat"});
#endif
}

TEST(KeshConvert, WarnsOncePerFileAndKindOfEngineLimit) {
    ScratchDir dir;
    // Two meshes of 600 quads each have 1,202 vertices and 600 faces, past the 512 of each limit.
    // So one warning per kind counts both meshes and gives the largest, with thousands separators.
    test::WriteFileBytes(dir / "big.opt", test::GridOpt(2, 600));
    const Result r = RunKesh("big.opt", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "big.opt: warning: 2 meshes have more than 512 vertices (largest 1,202); "
              "--fit-engine makes them fit\n"
              "big.opt: warning: 2 meshes have more than 512 faces (largest 600); --fit-engine "
              "makes them fit\n");
    // Warnings fail a --strict run with 1, and -q hides them.
    EXPECT_EQ(RunKesh("--strict big.opt", dir.path()).status, 1);
    EXPECT_EQ(RunKesh("-q big.opt", dir.path()).output, "");
}

TEST(KeshConvert, SaysWhenAFileIsNotAnOptModel) {
    ScratchDir dir;
    // 24 bytes that begin no OPT. The message names the bad header, not the short file of the
    // empty.opt case.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                      'I',  'H', 'D', 'R', 0,    0,    1,    0,    0, 0, 1, 0};
    test::WriteFileBytes(dir / "picture.png", png);
    const Result r = RunKesh("picture.png", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "picture.png: not an OPT model: a header that no OPT has\n");
    // Nothing is written for a failed file.
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"picture.png"});
}

// A sound OPT whose meshes hold no face is converted, with a warning that --strict, -q and
// the report treat as any other; bytes that are no OPT still fail.
TEST(KeshConvert, ConvertsAnOptWithoutFacesAndWarnsThatItHoldsNone) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "empty.opt",
                         test::BuildOpt({.nodes = {test::NodeOfType(99), test::Group()}}).bytes);
    const Result r = RunKesh("empty.opt", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "empty.opt: warning: the model holds no faces; its 3DO file lists empty meshes\n");
    EXPECT_TRUE(test::FileExists(dir / "empty.3do"));
    EXPECT_EQ(RunKesh("--strict empty.opt", dir.path()).status, 1);
    EXPECT_EQ(RunKesh("-q empty.opt", dir.path()).output, "");

    // The report keeps the warning as a kind of its own and counts it in the summary.
    ASSERT_EQ(RunKesh("--report report.json empty.opt", dir.path()).status, 0);
    const nlohmann::json report = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    const nlohmann::json& file = report["files"][0];
    EXPECT_EQ(file["outcome"], "converted");
    ASSERT_EQ(file["warnings"].size(), 1u);
    EXPECT_EQ(file["warnings"][0]["kind"], "no-faces");
    EXPECT_EQ(report["summary"]["warnings"], 1);

    // A mesh 1,001 groups deep: cut at the reader's bound, and said so with the depth.
    test::NodeSpec mesh = test::Group(
        {test::Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), test::Faces({test::Tri(0, 1, 2)})});
    // 1,001 groups wrap the mesh, so its vertices and faces lie far below level 64 and are never
    // read; hence the second warning, that there are no faces.
    for (int level = 0; level < 1001; ++level) {
        std::vector<test::NodeSpec> children;
        // Moving each level in keeps the build from copying the whole tree below it at every
        // level.
        children.push_back(std::move(mesh));
        mesh = test::Group(std::move(children));
    }
    test::WriteFileBytes(dir / "deep.opt", test::BuildOpt({.nodes = {std::move(mesh)}}).bytes);
    const Result deep = RunKesh("--report deep.json deep.opt", dir.path());
    EXPECT_EQ(deep.status, 0) << deep.output;
    EXPECT_EQ(deep.output,
              "deep.opt: warning: the node tree nests more than 64 levels deep and was cut "
              "there; nodes below level 64 were not read\n"
              "deep.opt: warning: the model holds no faces; its 3DO file lists empty meshes\n");
    const nlohmann::json deepReport = nlohmann::json::parse(test::ReadFileText(dir / "deep.json"));
    EXPECT_EQ(deepReport["files"][0]["warnings"][0]["kind"], "tree-cut");
    // The cut warning comes first and records the depth of 64 at which the tree was cut.
    EXPECT_EQ(deepReport["files"][0]["warnings"][0]["depth"], 64);
}

TEST(KeshConvert, NamesOutputsByTheFileNameAndNeverReplacesTheInput) {
    ScratchDir dir;
    const std::vector<uint8_t> ship = test::SmallShipOpt();
    // noext has no extension and ships.v2 has a dot in its folder name. The 3DO is the file name
    // with .3do in place of any extension, in the input's own folder.
    for (const char* folder : {"imperial", "ships.v2"}) {
        ASSERT_EQ(test::MakeDir(dir / folder), 0);
        test::WriteFileBytes(dir / folder + "/noext", ship);
    }
    test::WriteFileBytes(dir / "weird.3do", ship);
    // weird.3do would be written over itself, so it fails with status 1 and is left unchanged.
    // Both noext files share the material prefix noex, the first four characters of their name.
    const Result r = RunKesh("imperial/noext ships.v2/noext weird.3do", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "ships.v2/noext: warning: its material names noex_*.mat are those of imperial/noext "
              "too; --unique-mat-names gives it names of its own\n"
              "weird.3do: the output would replace the input: nothing written\n");
    EXPECT_TRUE(test::FileExists(dir / "imperial/noext.3do"));
    EXPECT_TRUE(test::FileExists(dir / "ships.v2/noext.3do"));
    EXPECT_TRUE(test::ReadFileBytes(dir / "weird.3do") == ship);
    EXPECT_EQ(test::ListDir(dir.path()),
              (std::vector<std::string>{"imperial", "ships.v2", "weird.3do"}));
}

TEST(KeshConvert, WritesIntoFoldersItCreates) {
    ScratchDir dir;
    ASSERT_EQ(test::MakeDir(dir / "ships"), 0);
    test::WriteFileBytes(dir / "ships/tie.opt", test::SmallShipOpt());
    const std::string map = std::string(KESH_SOURCE_DIR) + "/samples/uicolorm.cmp";
    // -o and --mat-dir name folders that do not exist yet, parents included; both are made.
    const Result r = RunKesh(
        "ships/tie.opt -o game/3do --mat-dir game/mat --textures --colour-map " + Quote(map),
        dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{"game", "ships"}));
    EXPECT_EQ(test::ListDir(dir / "ships"), std::vector<std::string>{"tie.opt"});
    EXPECT_EQ(test::ListDir(dir / "game/3do"), std::vector<std::string>{"tie.3do"});
    // The MAT prefix is the first four characters of tie.opt, dot included.
    EXPECT_EQ(test::ListDir(dir / "game/mat"), std::vector<std::string>{"tie._00000.mat"});

    test::WriteFileText(dir / "file", "not a folder");
    // A file standing where a folder must be made is a usage-level failure, exit 2, worded in the
    // system's terms.
    const Result blocked = RunKesh("ships/tie.opt -o file/3do", dir.path());
    EXPECT_EQ(blocked.status, 2);
    EXPECT_EQ(blocked.output,
              "kesh-convert: --output-dir file/3do: cannot create the folder: Not a directory\n");
}

TEST(KeshConvert, WarnsWhenTwoInputsOfOneNameWriteOneOutput) {
    ScratchDir dir;
    ASSERT_EQ(test::MakeDir(dir / "a"), 0);
    ASSERT_EQ(test::MakeDir(dir / "b"), 0);
    test::WriteFileBytes(dir / "a/tie.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "b/tie.opt", test::GridOpt(1, 2));
    // a, then b, then a again, all write out/tie.3do. Each write over another input's file warns
    // and names the input whose file it replaced.
    const Result r = RunKesh("a/tie.opt b/tie.opt a/tie.opt -o out", dir.path());
    EXPECT_EQ(r.status, 0);
    // The same input given again replaces nothing of value, and says nothing.
    EXPECT_EQ(r.output,
              "b/tie.opt: warning: its 3DO file out/tie.3do replaced the one written for "
              "a/tie.opt\n"
              "a/tie.opt: warning: its 3DO file out/tie.3do replaced the one written for "
              "b/tie.opt\n");
    // The same input twice in a row replaces only its own file, so nothing is said.
    EXPECT_EQ(RunKesh("a/tie.opt a/tie.opt -o out", dir.path()).output, "");
}

TEST(KeshConvert, SaysThatRecursiveConvertsTheFilesOfAFolderGivenWithoutIt) {
    ScratchDir dir;
    ASSERT_EQ(test::MakeDir(dir / "ships"), 0);
    test::WriteFileBytes(dir / "ships/ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "tie.opt", test::SmallShipOpt());
    // A folder given without -r fails as a file would, with exit 1. The report keeps the error
    // without the path.
    const Result r = RunKesh("--report report.json ships tie.opt", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "ships: a folder, not an OPT file; -r converts the OPT files below it\n");
    EXPECT_TRUE(test::FileExists(dir / "tie.3do"));  // the rest of the batch still converts
    const nlohmann::json report = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    EXPECT_EQ(report["files"][0]["error"],
              "a folder, not an OPT file; -r converts the OPT files below it");
    // With -r the same folder converts.
    EXPECT_EQ(RunKesh("-r ships", dir.path()).status, 0);
}

TEST(KeshConvert, TakesEveryOptBelowAFolderWithRecursive) {
    ScratchDir dir;
    for (const char* folder : {"fleet", "fleet/b", "fleet/a", "empty"})
        ASSERT_EQ(test::MakeDir(dir / folder), 0);
    // The upper-case extension .OPT counts. notes.txt and the file named only .opt are skipped, as
    // the list of reads shows.
    for (const char* name : {"fleet/z.opt", "fleet/b/ship.OPT", "fleet/a/ship.opt"})
        test::WriteFileBytes(dir / name, test::SmallShipOpt());
    test::WriteFileText(dir / "fleet/notes.txt", "not a model");
    test::WriteFileText(dir / "fleet/a/.opt", "no name");

    // Without -r a folder fails even when it holds OPT files.
    const Result flat = RunKesh("fleet", dir.path());
    EXPECT_EQ(flat.status, 1);
    EXPECT_EQ(flat.output,
              "fleet: a folder, not an OPT file; -r converts the OPT files below it\n");

    const Result r = RunKesh("-r -v fleet empty", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> read;
    // Each match of ': read ' yields the text from the start of its line up to the match: the path
    // that -v line names.
    for (size_t at = 0; (at = r.output.find(": read ", at)) != std::string::npos; ++at) {
        const size_t start = r.output.rfind('\n', at);
        read.push_back(r.output.substr(start == std::string::npos ? 0 : start + 1,
                                       at - (start == std::string::npos ? 0 : start + 1)));
        // Windows names the files found with its own separator.
        std::replace(read.back().begin(), read.back().end(), '\\', '/');
    }
    // The files are taken in sorted path order, not in the order the folders were made.
    EXPECT_EQ(read,
              (std::vector<std::string>{"fleet/a/ship.opt", "fleet/b/ship.OPT", "fleet/z.opt"}));
    // The warning for the empty folder comes before any file's message, at position 0 of the
    // output.
    EXPECT_EQ(r.output.find("warning: empty: no .opt file in the folder\n"), 0u) << r.output;
    EXPECT_TRUE(test::FileExists(dir / "fleet/b/ship.3do"));
}

TEST(KeshConvert, WarnsAboutSharedMaterialNamesOrAvoidsThem) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "corvette.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "corvette2.opt", test::SmallShipOpt());
    // Both names start with corv, so their MAT names clash; the warning names the file given
    // second.
    const Result shared = RunKesh("corvette.opt corvette2.opt", dir.path());
    EXPECT_EQ(shared.status, 0);
    EXPECT_EQ(shared.output,
              "corvette2.opt: warning: its material names corv_*.mat are those of corvette.opt "
              "too; --unique-mat-names gives it names of its own\n");
    EXPECT_EQ(RunKesh("--strict corvette.opt corvette2.opt", dir.path()).status, 1);

    // --unique-mat-names keeps the first file's prefix, gives the second file cor0, and prints
    // nothing.
    const Result unique = RunKesh("--unique-mat-names corvette.opt corvette2.opt", dir.path());
    EXPECT_EQ(unique.status, 0);
    EXPECT_EQ(unique.output, "");
    EXPECT_NE(test::ReadFileText(dir / "corvette2.3do").find("   cor0_00000.mat    # 8x8"),
              std::string::npos);
    EXPECT_NE(test::ReadFileText(dir / "corvette.3do").find("   corv_00000.mat    # 8x8"),
              std::string::npos);
}

TEST(KeshConvert, TellsWhatWasDoneWithVerboseAndOnlyFailuresWithQuiet) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    const Result verbose = RunKesh("-v ship.opt missing.opt", dir.path());
    EXPECT_EQ(verbose.status, 1);
    // ship.opt's counts: one mesh, two faces (the quad and the triangle), one level of detail and
    // its one texture.
    const std::string start =
        "ship.opt: read 1 mesh, 2 faces, 1 level of detail, 1 texture; wrote ship.3do (";
    EXPECT_EQ(verbose.output.find(start), 0u) << verbose.output;
    const size_t bytes = test::ReadFileBytes(dir / "ship.3do").size();
    // The byte count is the 3DO's real size, with thousands separators.
    EXPECT_NE(verbose.output.find("(" + WithThousands(static_cast<int64_t>(bytes)) + " bytes) in "),
              std::string::npos)
        << verbose.output;
    // A failed file gets its error line and then a line saying it wrote nothing.
    EXPECT_NE(verbose.output.find("\nmissing.opt: cannot open input: " + kNoSuchFile +
                                  "\nmissing.opt: wrote nothing in "),
              std::string::npos)
        << verbose.output;
    // The summary counts the files given, those converted and those that failed.
    EXPECT_NE(verbose.output.find("\nConverted 1 of 2 files, 1 failed, 0 warnings, in "),
              std::string::npos)
        << verbose.output;

    test::WriteFileBytes(dir / "big.opt", test::GridOpt(1, 600));
    // -q shows only failures: the --max-geo 0 warning and big.opt's engine-limit warnings are
    // hidden.
    EXPECT_EQ(RunKesh("-q --max-geo 0 big.opt missing.opt", dir.path()).output,
              "missing.opt: cannot open input: " + kNoSuchFile + "\n");
    // -q and -v together are a usage error.
    EXPECT_EQ(RunKesh("-q -v ship.opt", dir.path()).status, 2);
}

TEST(KeshConvert, ShowsUnderQuietTheWarningsThatFailAStrictRun) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "big.opt", test::GridOpt(1, 600));
    // --strict makes warnings into failures, so -q shows them: first the option warning, then the
    // file's warnings, then the missing file's error. With one mesh the line says "it" and gives
    // the size without "largest".
    const Result strict = RunKesh("-q --strict --dither big.opt missing.opt", dir.path());
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.output,
              "warning: --dither has no effect without --textures\n"
              "big.opt: warning: 1 mesh has more than 512 vertices (1,202); --fit-engine makes it "
              "fit\n"
              "big.opt: warning: 1 mesh has more than 512 faces (600); --fit-engine makes it fit\n"
              "missing.opt: cannot open input: " +
                  kNoSuchFile + "\n");
    // Without --strict the warnings do not fail the run, and -q leaves them out.
    EXPECT_EQ(RunKesh("-q --dither big.opt", dir.path()).output, "");
    // What fitting changed is not a warning: -q --strict leaves it out.
    EXPECT_EQ(RunKesh("-q --strict --fit-engine big.opt", dir.path()).output, "");
}

TEST(KeshConvert, ReportsTheRunAsJson) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "big.opt", test::GridOpt(2, 600));
    // The report lists the run's option warning apart from the files, and lists the files in the
    // order given.
    const Result r =
        RunKesh("--report report.json --dither ship.opt big.opt missing.opt", dir.path());
    EXPECT_EQ(r.status, 1);
    const nlohmann::json report = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    EXPECT_EQ(report["warnings"][0]["message"], "--dither has no effect without --textures");
    ASSERT_EQ(report["files"].size(), 3u);
    const nlohmann::json& ship = report["files"][0];
    EXPECT_EQ(ship["input"], "ship.opt");
    EXPECT_EQ(ship["output"], "ship.3do");
    EXPECT_EQ(ship["outcome"], "converted");
    EXPECT_TRUE(ship["error"].is_null());
    EXPECT_EQ(ship["read"]["faces"], 2);
    const nlohmann::json& big = report["files"][1];
    // big.opt's warnings are vertices, then faces. The faces warning records how many meshes
    // exceed the limit, the largest and the limit itself.
    ASSERT_EQ(big["warnings"].size(), 2u);
    EXPECT_EQ(big["warnings"][1]["kind"], "engine-limit");
    EXPECT_EQ(big["warnings"][1]["limit"], "faces");
    EXPECT_EQ(big["warnings"][1]["exceeded"], 2);
    EXPECT_EQ(big["warnings"][1]["largest"], 600);
    EXPECT_EQ(big["warnings"][1]["most"], 512);
    const nlohmann::json& missing = report["files"][2];
    EXPECT_EQ(missing["outcome"], "failed");
    EXPECT_EQ(missing["error"], "cannot open input: " + kNoSuchFile);
    EXPECT_EQ(report["summary"]["converted"], 2);
    EXPECT_EQ(report["summary"]["failed"], 1);
    // Three warnings in all: --dither's and big.opt's two. ship.opt and big.opt convert.
    EXPECT_EQ(report["summary"]["warnings"], 3);

    // "-" puts the report on standard output, after the messages on standard error.
    const Result out = RunKesh("--report - ship.opt", dir.path());
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(nlohmann::json::parse(out.output)["files"][0]["outcome"], "converted");
}

TEST(KeshConvert, TheJsonReportListsTheMatFilesTheOptionsAndTheVersion) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "map.cmp", GreyColourMap(false));
    // Every option is set to something other than its default, so that each one is seen recorded.
    const Result r = RunKesh(
        "--report report.json --textures --colour-map map.cmp --mat-dir mats -o out --scale 1e-3 "
        "--group gold --max-geo=-1 --no-xwa --dither ship.opt",
        dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const nlohmann::json report = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    EXPECT_EQ(report["program"], "kesh-convert");
    EXPECT_EQ(report["version"], kVersion);
    const nlohmann::json expected = {
        {"scale", 0.001},     {"group", "gold"},    {"maxGeo", -1},
        {"xwa", false},       {"textures", true},   {"colourMap", "map.cmp"},
        {"outputDir", "out"}, {"matDir", "mats"},   {"recursive", false},
        {"dither", true},     {"fitEngine", false}, {"uniqueMatNames", false},
        {"strict", false}};
    // The options are recorded as given: the colour map and the folders as typed, the scale as a
    // number.
    EXPECT_EQ(report["options"], expected);
    const nlohmann::json& written = report["files"][0]["written"];
    EXPECT_EQ(written["matFiles"], 1);
    // matPaths lists each MAT file as a path under --mat-dir.
    EXPECT_EQ(written["matPaths"], std::vector<std::string>{"mats/ship_00000.mat"});
    EXPECT_TRUE(test::FileExists(dir / "mats/ship_00000.mat"));

    // Without textures: no colour map, no MAT file, and the defaults.
    ASSERT_EQ(RunKesh("--report report.json ship.opt", dir.path()).status, 0);
    const nlohmann::json plain = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    EXPECT_TRUE(plain["options"]["colourMap"].is_null());
    EXPECT_TRUE(plain["options"]["outputDir"].is_null());
    EXPECT_EQ(plain["options"]["scale"], 0.00243902);
    EXPECT_EQ(plain["options"]["group"], "red");
    EXPECT_EQ(plain["options"]["xwa"], true);
    EXPECT_TRUE(plain["files"][0]["written"]["matPaths"].empty());
}

// All that was written to `out`, which is then closed.
std::string ReadBack(std::FILE* out) {
    // tmpfile opens the file for update, so what was written can be read back from the start.
    // Closing removes the file, so `out` must not be used afterwards.
    std::rewind(out);
    std::string text;
    for (int c = 0; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// On a terminal the messages of each file come as it is done, above the bar; the bar counts
// files and names the current one.
TEST(TerminalProgress, PrintsMessagesAboveTheBarAsFilesAreDone) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const std::vector<std::string> files = {"a.opt", "b.opt"};
    {
        // The inner scope destroys progress before ReadBack, so all of its output, destruction
        // included, is in the text.
        TerminalProgress progress(out, files, true, Verbosity::Normal);
        // The counts 2, 3 and 6 fit files, stages per file and stages in all, as 20000, 4 and
        // 80000 do below. Each StageDone gives the file, the stage, the stages done so far and the
        // total.
        progress.BatchStarted({2, 3, 6});
        progress.FileStarted({0, "a.opt"});
        int64_t done = 0;
        for (const Stage stage : {Stage::Load, Stage::Geometry, Stage::Model3do})
            progress.StageDone({0, stage, ++done, 6});
        FileOutcome failed;
        failed.inputPath = "a.opt";
        // Fail records a could-not-open failure, with the system's error number, at the load
        // stage.
        failed.load = Fail(Failure::CannotOpen, test::kNoSuchFile);
        progress.FileDone(failed);
        progress.BatchDone();
        progress.Print("Converted 0 of 2 files, 1 failed, 0 warnings, in 0.00 s");
    }
    const std::string text = ReadBack(out);
    // The bar has thirty marks. Three of six stages is one whole file of two, so fifteen marks,
    // and the bar then names the next file, b.opt.
    const std::string bar0 = "\r\033[K[------------------------------] 0/2 a.opt";
    const std::string bar1 = "\r\033[K[###############---------------] 1/2 b.opt";
    // The file's message clears the bar's line and is printed with its newline, and the bar is
    // drawn again beneath it. The summary line then takes the bar's place.
    EXPECT_EQ(text, bar0 + bar0 + bar0 + bar1 + "\r\033[Ka.opt: cannot open input: " + kNoSuchFile +
                        "\n" + bar1 +
                        "\r\033[KConverted 0 of 2 files, 1 failed, 0 warnings, in 0.00 s\n");
}

// The bar counts whole files from the run's count of stages, however many: here more
// than a 16-bit bound holds.
TEST(TerminalProgress, CountsTheFilesOfABatchOfMoreThan65535Stages) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<std::string> files;
    for (int n = 0; n < 20000; ++n)
        files.push_back("f" + std::to_string(n) + ".opt");
    {
        TerminalProgress progress(out, files, true, Verbosity::Normal);
        progress.BatchStarted({20000, 4, 80000});
        // FileStarted names f9999, but the bar names the file at its count of whole files.
        progress.FileStarted({9999, files[9999]});
        progress.StageDone({9999, Stage::Model3do, 40000, 80000});
        progress.StageDone({19999, Stage::MatFiles, 79999, 80000});
        progress.StageDone({19999, Stage::Model3do, 80000, 80000});
        progress.BatchDone();
    }
    const std::string bar0 = "\r\033[K[------------------------------] 0/20000 f0.opt";
    // 40,000 of 80,000 stages is 10,000 files and 15 marks, naming files[10000].
    const std::string half = "\r\033[K[###############---------------] 10000/20000 f10000.opt";
    // 79,999 of 80,000 stages is 19,999.75 files, shown as 19,999 files and 29 marks: whole files
    // only, rounded down.
    const std::string last = "\r\033[K[#############################-] 19999/20000 f19999.opt";
    // When the count reaches 20,000, the name stays that of the last file, f19999.
    const std::string full = "\r\033[K[##############################] 20000/20000 f19999.opt";
    // BatchDone leaves the line cleared.
    EXPECT_EQ(ReadBack(out), bar0 + half + last + full + "\r\033[K");
}

TEST(KeshConvert, FitsToTheEngineWhenAskedAndSumsUpWhatItChangedInOneLine) {
    ScratchDir dir;
    test::WriteFileBytes(dir / "big.opt", test::GridOpt(1, 600));
    // Eighty meshes of two quads each: many small meshes, which fitting packs into fewer.
    test::WriteFileBytes(dir / "wide.opt", test::GridOpt(80, 2));
    const Result r = RunKesh("--fit-engine big.opt wide.opt", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    // Each file gets one summary line for what fitting changed. 1,202 vertices need three meshes
    // of at most 512 each. The grids have no texture, so their faces get material -1.
    EXPECT_EQ(r.output,
              "big.opt: fitted: split 1 mesh into 3, gave untextured faces material -1; -v lists "
              "each change\n"
              "wide.opt: fitted: packed 80 meshes into 63, gave untextured faces material -1; -v "
              "lists each change\n");

    const Result verbose = RunKesh("-v --fit-engine big.opt", dir.path());
    // -v lists each change, before the file's read line, in place of the summary.
    EXPECT_EQ(verbose.output.find("big.opt: faces written with material -1 (the model has no "
                                  "textures)\n"
                                  "big.opt: mesh 0 split into 3 parts\n"
                                  "big.opt: read 1 mesh"),
              0u)
        << verbose.output;

    ASSERT_EQ(RunKesh("--fit-engine --report report.json big.opt", dir.path()).status, 0);
    const nlohmann::json file =
        nlohmann::json::parse(test::ReadFileText(dir / "report.json"))["files"][0];
    // The report keeps both the list of changes and the one-line summary.
    EXPECT_EQ(file["fitChanges"], (std::vector<std::string>{
                                      "faces written with material -1 (the model has no textures)",
                                      "mesh 0 split into 3 parts"}));
    EXPECT_EQ(file["fitSummary"], "fitted: split 1 mesh into 3, gave untextured faces material -1");
}

TEST(KeshConvert, WarnsAboutANameLongerThanTheEngineStoresInBytesFittedOrNot) {
    ScratchDir dir;
    // 27 characters and 31 bytes: the name fits, just.
    const std::string fits = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9_ship_of_twenty_two.opt";
    // 39 characters, so the 3DO name, which has the same length, has 39 bytes.
    const std::string over = "a_ship_name_of_many_many_characters.opt";
    test::WriteFileBytes(dir / fits, test::SmallShipOpt());
    test::WriteFileBytes(dir / over, test::SmallShipOpt());
    const std::string warning =
        "a_ship_name_of_many_many_characters.opt: warning: its 3DO file name "
        "a_ship_name_of_many_many_characters.3do has 39 bytes, more than the 31 the engine "
        "stores; give the OPT file a shorter name\n";
    // Fitting leaves names as they are, so the warning is the same with --fit-engine. fits, whose
    // 3DO name has 31 bytes, draws none.
    for (const char* options : {"", "--fit-engine "}) {
        const Result r = RunKesh(std::string(options) + Quote(fits) + " " + over, dir.path());
        EXPECT_EQ(r.status, 0) << options;
        EXPECT_EQ(r.output, warning) << options;
    }
    EXPECT_EQ(RunKesh("--strict " + over, dir.path()).status, 1);
    ASSERT_EQ(RunKesh("--report report.json " + over, dir.path()).status, 0);
    const nlohmann::json report = nlohmann::json::parse(test::ReadFileText(dir / "report.json"));
    const nlohmann::json& limit = report["files"][0]["warnings"][0];
    EXPECT_EQ(limit["kind"], "engine-limit");
    EXPECT_EQ(limit["limit"], "name-bytes");
    // largest and most are counted in bytes: 39 against the 31 stored.
    EXPECT_EQ(limit["largest"], 39);
    EXPECT_EQ(limit["most"], 31);
}

// In a batch, kesh-convert builds the next model in the memory the last one released: the
// files must come out as the library writes them in a process of its own.
TEST(KeshConvert, ConvertsLargeModelsInABatchAsTheLibraryDoes) {
    ScratchDir dir;
    // Four meshes of 12,000 quads, with 24,002 vertices each. The check below makes sure the input
    // is larger than 4 MiB.
    const std::vector<uint8_t> big = test::GridOpt(4, 12000);
    ASSERT_GT(big.size(), size_t{4} << 20);
    test::WriteFileBytes(dir / "one.opt", big);
    test::WriteFileBytes(dir / "two.opt", big);
    // --max-geo 3 writes at most three geometry sets.
    const Result r = RunKesh("--max-geo 3 one.opt two.opt", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;

    ScratchDir libraryDir;
    test::WriteFileBytes(libraryDir / "one.opt", big);
    test::WriteFileBytes(libraryDir / "two.opt", big);
    RunSettings settings;
    settings.maxGeo = 3;
    NoEvents events;
    // The library, run in this process with the same setting, gives the expected bytes.
    const RunReport report =
        RunConversion(settings, {libraryDir / "one.opt", libraryDir / "two.opt"}, events);
    ASSERT_TRUE(report.allConverted());
    for (const char* name : {"one.3do", "two.3do"}) {
        const std::vector<uint8_t> expected = test::ReadFileBytes(libraryDir / name);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(test::ReadFileBytes(dir / name) == expected) << name;
    }
}

// The heap is prepared for the largest file of the batch, wherever it comes: a small model
// before and after large ones of different sizes, and a file that cannot be read, all come
// out as the library writes them.
TEST(KeshConvert, ConvertsAMixedBatchAsTheLibraryDoes) {
    // Small, large, larger and small again, after a missing file, so the largest file comes
    // neither first nor last.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"small.opt", test::SmallShipOpt()},
        {"large.opt", test::GridOpt(3, 9000)},
        {"larger.opt", test::GridOpt(5, 12000)},
        {"again.opt", test::SmallShipOpt()},
    };
    ScratchDir dir;
    ScratchDir libraryDir;
    std::string arguments = "--max-geo 3 missing.opt";
    std::vector<std::string> libraryPaths;
    for (const auto& [name, bytes] : inputs) {
        test::WriteFileBytes(dir / name, bytes);
        test::WriteFileBytes(libraryDir / name, bytes);
        arguments += " " + name;
        libraryPaths.push_back(libraryDir / name);
    }
    const Result r = RunKesh(arguments, dir.path());
    // Only the missing file fails; the other four are compared with the library's output.
    EXPECT_EQ(r.status, 1) << r.output;  // the missing file

    RunSettings settings;
    settings.maxGeo = 3;
    NoEvents events;
    ASSERT_TRUE(RunConversion(settings, libraryPaths, events).allConverted());
    for (const char* name : {"small.3do", "large.3do", "larger.3do", "again.3do"}) {
        const std::vector<uint8_t> expected = test::ReadFileBytes(libraryDir / name);
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_TRUE(test::ReadFileBytes(dir / name) == expected) << name;
    }
}

// The report without its timings, which alone may differ from run to run.
nlohmann::json WithoutTimings(nlohmann::json value) {
    if (value.is_object()) {
        // Every "seconds" key is removed, at any depth, in objects and in arrays alike.
        value.erase("seconds");
        for (auto& [key, item] : value.items())
            item = WithoutTimings(item);
    } else if (value.is_array()) {
        for (auto& item : value)
            item = WithoutTimings(item);
    }
    return value;
}

// The messages of -v without the timings of each file and of the run.
std::string WithoutSeconds(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        // A line ending in " s\n" loses everything from its last " in ", so "x.opt: wrote nothing
        // in 0.01 s" becomes "x.opt: wrote nothing". Other lines, and a last line without a
        // newline, are kept as they are.
        if (const size_t at = line.rfind(" in "); at != std::string::npos && line.ends_with(" s\n"))
            line = line.substr(0, at) + "\n";
        out += line;
        start = end;
    }
    return out;
}

// Material names shared by two files, one 3DO file written by two inputs, a file that is
// not an OPT, a truncated one and a missing one: what -j 4 writes and says is what -j 1
// does, whichever file is done first.
TEST(KeshConvert, TheFilesMessagesAndReportAreTheSameForAnyNumberOfJobs) {
    std::vector<uint8_t> cut = test::SmallShipOpt();
    // Removing the last 40 bytes leaves an OPT cut short.
    cut.resize(cut.size() - 40);
    // a/twin.opt is far larger than the rest, so with four jobs later files may finish before it.
    // shipyard and shipwreck share the prefix ship, and both twins write out/twin.3do.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"a/twin.opt", test::GridOpt(6, 6000)},       {"shipyard.opt", test::SmallShipOpt()},
        {"junk.opt", std::vector<uint8_t>(300, 'x')}, {"cut.opt", cut},
        {"shipwreck.opt", test::SmallShipOpt()},      {"b/twin.opt", test::SmallShipOpt()}};
    std::string arguments = "--textures --colour-map '" KESH_SOURCE_DIR
                            "/samples/uicolorm.cmp' -o out --mat-dir mats -v --report report.json";
    for (const auto& [name, bytes] : inputs)
        arguments += " " + name;
    arguments += " missing.opt";

    std::vector<Result> results;
    // Two scratch folders, one per run, each given the same inputs.
    std::vector<ScratchDir> dirs(2);
    for (size_t run = 0; run < 2; ++run) {
        for (const char* folder : {"a", "b"})
            std::filesystem::create_directories(dirs[run] / folder);
        for (const auto& [name, bytes] : inputs)
            test::WriteFileBytes(dirs[run] / name, bytes);
        results.push_back(RunKesh((run == 0 ? "-j 1 " : "-j 4 ") + arguments, dirs[run].path()));
        EXPECT_EQ(results[run].status, 1) << results[run].output;
    }
    // Once timings are cut the messages must match line for line, so they come out in argument
    // order whatever finishes first.
    EXPECT_EQ(WithoutSeconds(results[1].output), WithoutSeconds(results[0].output));
    EXPECT_NE(results[0].output.find("b/twin.opt: warning: "), std::string::npos)
        << results[0].output;
    EXPECT_NE(results[0].output.find("shipwreck.opt: warning: its material names ship_*.mat"),
              std::string::npos);
    EXPECT_EQ(WithoutTimings(nlohmann::json::parse(test::ReadFileText(dirs[1] / "report.json"))),
              WithoutTimings(nlohmann::json::parse(test::ReadFileText(dirs[0] / "report.json"))));
    for (const char* folder : {"out", "mats"}) {
        const std::vector<std::string> names = test::ListDir(dirs[0] / folder);
        EXPECT_EQ(test::ListDir(dirs[1] / folder), names);
        for (const std::string& name : names) {
            const std::string path = std::string(folder) + "/" + name;
            EXPECT_TRUE(test::ReadFileBytes(dirs[1] / path) == test::ReadFileBytes(dirs[0] / path))
                << path;
        }
    }
    // b/twin.opt, the later of the two twins, holds the one texture, and a/twin.opt's grid holds
    // none. One material shows that the later input's file is the one kept.
    EXPECT_NE(test::ReadFileText(dirs[0] / "out/twin.3do").find("MATERIALS 1\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kesh

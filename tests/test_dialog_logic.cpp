// The dialog logic both dialogs share, driven without any window: the command line, the
// fields read into settings, the list of input files, "Convert" with its colour map check,
// and each row's result, tooltip and the run's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "failure_words.h"
#include "frontend/command_line.h"
#include "frontend/converter_logic.h"
#include "frontend/dialog_texts.h"
#include "frontend/dropped_files.h"
#include "frontend/progress_bar.h"
#include "frontend/run_messages.h"
#include "model/platform.h"
#include "test_support/scratch_dir.h"
#include "test_support/test_models.h"

namespace kesh {
namespace {

using test::CurrentDir;
using test::ScratchDir;
using test::WriteColourMap;

// A path in the form the system's own calls give it back: on Windows with '\' throughout.
std::string SystemForm(const std::string& path) {
    // lexically_normal works on the text alone and never touches the disk. It drops "." segments
    // and doubled separators, and on Windows it turns every '/' into '\'. So an expected path
    // built with '/' compares equal to what the system returns: "d/fleet/Z.OPT" becomes
    // "d\fleet\Z.OPT" there, and stays as it is on Linux.
    return Utf8FromPath(PathFromUtf8(path).lexically_normal());
}

// Converts each path in turn and keeps the order, so two lists are compared entry by entry.
std::vector<std::string> SystemForm(const std::vector<std::string>& paths) {
    std::vector<std::string> forms;
    for (const std::string& path : paths)
        forms.push_back(SystemForm(path));
    return forms;
}

// The name column of the list, in row order, so a test can compare what a user would see with an
// expected vector.
std::vector<std::string> Names(const InputList& list) {
    std::vector<std::string> names;
    for (const InputRow& row : list.rows())
        names.push_back(row.name);
    return names;
}

// The result column in row order; a row that has not been through a run yet holds "".
std::vector<std::string> Results(const InputList& list) {
    std::vector<std::string> results;
    for (const InputRow& row : list.rows())
        results.push_back(row.result);
    return results;
}

using test::FailureWords;

// A report in which every file of the list did what `fill` makes of it.
RunReport ReportFor(const InputList& list, const std::function<void(FileOutcome&)>& fill) {
    // Builds one outcome per path of the list, in the list's order, so report.files[i] always
    // matches row i. A fill that changes nothing leaves a default outcome, which the dialog shows
    // as "Converted".
    RunReport report;
    for (const std::string& input : list.paths()) {
        FileOutcome file;
        file.inputPath = input;
        // Gives the output path the real run would use: "/ships/alfa.opt" gets "/ships/alfa.3do",
        // the path the converted row's tooltip then names.
        file.outputPath = OutputPathFor(input);
        fill(file);
        report.files.push_back(file);
    }
    return report;
}

// Records every operation of a progress control as text, in order; a step as "+".
class RecordingControl final : public ProgressControl {
  public:
    // One entry per call on the control, in the order the run made them, so whole sequences can be
    // compared with EXPECT_EQ.
    std::vector<std::string> calls;

    void SetStep(int step) override { calls.push_back("step " + std::to_string(step)); }
    // The bounds arrive already cut to 16 bits. A range that reaches 65536 or more shows here only
    // as its remainder.
    void SetRange(uint16_t lower, uint16_t upper) override {
        calls.push_back("range " + std::to_string(lower) + ".." + std::to_string(upper));
    }
    void Step() override { calls.push_back("+"); }
    void SetPosition(int position) override {
        calls.push_back("position " + std::to_string(position));
    }
};

// The calls a dialog's bar gets from a real run of `files`.
std::vector<std::string> BarCalls(const RunSettings& settings,
                                  const std::vector<std::string>& files) {
    // The real conversion drives a ProgressBarEvents over the recording control, so the calls are
    // exactly those a dialog's bar would get. The run's report is not used.
    RecordingControl control;
    ProgressBarEvents events(control);
    RunConversion(settings, files, events);
    return control.calls;
}

// The calls of a bar given a step of 1 and `range`, stepped `steps` times and emptied.
std::vector<std::string> SteppedBar(const std::string& range, size_t steps) {
    // The expected sequence: the step size, then the range, one "+" per stage, and a reset to
    // position 0 at the end. For example SteppedBar("range 0..9", 9) has 12 entries.
    std::vector<std::string> calls = {"step 1", range};
    calls.insert(calls.end(), steps, "+");
    calls.push_back("position 0");
    return calls;
}

// Converts through the real run and keeps its report and the settings it was given.
struct RealRun {
    // The runner captures this, so the RealRun must outlive every Convert that uses it. Each call
    // records the settings and the report, then counts itself in runs, which lets a test see
    // whether Convert reached the run at all.
    ConverterLogic::Runner Runner() {
        return [this](const RunSettings& runSettings, const std::vector<std::string>& files) {
            settings = runSettings;
            // No events object is attached, so the run reports no progress.
            NoEvents events;
            report = RunConversion(runSettings, files, events);
            ++runs;
            return report;
        };
    }

    RunSettings settings;
    RunReport report;
    int runs = 0;
};

// The report is captured by reference. It must outlive the runner, and a change made to it before
// a Convert is what that Convert returns.
ConverterLogic::Runner Returning(const RunReport& report) {
    return [&report](const RunSettings&, const std::vector<std::string>&) { return report; };
}

// With only the program name the result is empty. An argument that holds a blank stays as it is,
// so "a b" cannot be told apart from two arguments.
TEST(CommandLine, JoinsTheArgumentsAfterTheProgramNameWithSingleBlanks) {
    const char* none[] = {"kesh"};
    EXPECT_EQ(JoinArguments(1, none), "");
    const char* some[] = {"kesh", "allow", "textures", "a b"};
    EXPECT_EQ(JoinArguments(4, some), "allow textures a b");
}

// A plain search for "allow_textures" anywhere in the text. Any prefix, suffix or surrounding text
// still matches, but a change of case or a missing character does not.
TEST(CommandLine, FindsTheSwitchAsACaseSensitiveSubstring) {
    EXPECT_FALSE(HasTextureSwitch(""));
    EXPECT_TRUE(HasTextureSwitch("allow_textures"));
    EXPECT_TRUE(HasTextureSwitch("-allow_textures"));
    EXPECT_TRUE(HasTextureSwitch("/allow_textures"));
    EXPECT_TRUE(HasTextureSwitch("xallow_texturesx"));
    EXPECT_TRUE(HasTextureSwitch("ship.opt allow_textures other.opt"));
    EXPECT_FALSE(HasTextureSwitch("ALLOW_TEXTURES"));
    EXPECT_FALSE(HasTextureSwitch("Allow_Textures"));
    EXPECT_FALSE(HasTextureSwitch("allow textures"));
    EXPECT_FALSE(HasTextureSwitch("allow_texture"));
    // Joined arguments never glue two words into the switch.
    const char* split[] = {"kesh", "allow_", "textures"};
    // The join puts a blank between the two pieces, giving "allow_ textures", which does not
    // contain the switch.
    EXPECT_FALSE(HasTextureSwitch(JoinArguments(3, split)));
}

// Only an argument that is exactly "--version" or "--help" counts. Scanning goes left to right and
// the first one found wins, so whatever follows it is ignored.
TEST(CommandLine, VersionAndHelpAreWholeArgumentsAndTheFirstOneCounts) {
    const char* none[] = {"kesh", "allow_textures", "-version", "--versions", "help"};
    EXPECT_EQ(FindInfoRequest(5, none), InfoRequest::None);
    const char* version[] = {"kesh", "ship.opt", "--version", "--help"};
    EXPECT_EQ(FindInfoRequest(4, version), InfoRequest::Version);
    const char* help[] = {"kesh", "--help", "--version"};
    EXPECT_EQ(FindInfoRequest(3, help), InfoRequest::Help);
    EXPECT_EQ(InfoText(InfoRequest::Version), "Kesh Version 1.0\n");
    const std::string usage = InfoText(InfoRequest::Help);
    // Only the first line of the help text and its final line end are pinned, so the rest of the
    // usage text can change without breaking this test.
    EXPECT_TRUE(usage.starts_with("Usage: kesh [allow_textures]\n"));
    EXPECT_TRUE(usage.ends_with("\n"));
}

TEST(DialogLogic, TheTitleNamesTextureSupport) {
    EXPECT_EQ(ConverterLogic(false).Title(), "Kesh - OPT to 3DO Converter");
    EXPECT_EQ(ConverterLogic(true).Title(), "Kesh - OPT to 3DO Converter - Tex Support");
}

// Default fields give a scale of 0.00243902f, a palette offset of 3584 and one geometry set. The
// numbers are read from the front of each text as atoi and atof would read them.
TEST(DialogLogic, TheFieldsBecomeTheRunsSettingsAsAtoiAndAtofReadThem) {
    const DialogFields initial;
    const RunSettings defaults = SettingsFromFields(false, initial);
    EXPECT_FALSE(defaults.allowTextures);
    EXPECT_EQ(defaults.textureGroup, 0);
    EXPECT_EQ(defaults.maxGeo, 1);
    EXPECT_EQ(defaults.scale, 0.00243902f);
    EXPECT_EQ(defaults.paletteOffset, 3584);
    EXPECT_FALSE(defaults.fitEngine);

    // Without texture support the colour map field is not read.
    DialogFields fields;
    fields.colourMap = "maps/alt.cmp";
    // A run without texture support always uses the default map name, whatever the field holds.
    EXPECT_EQ(SettingsFromFields(false, fields).colourMapFile, "uicolorm.cmp");

    fields.groupPosition = 3;
    fields.maxGeo = "  -2x";
    fields.scale = "0,5";
    fields.xwaChecked = false;
    fields.fitEngineChecked = true;
    const RunSettings settings = SettingsFromFields(true, fields);
    EXPECT_TRUE(settings.allowTextures);
    EXPECT_EQ(settings.textureGroup, 3);
    // "  -2x" gives -2: the leading blanks are skipped and reading stops at the 'x'.
    EXPECT_EQ(settings.maxGeo, -2);
    EXPECT_EQ(settings.scale, 0.0f);  // a comma ends the number, whatever the user's locale
    EXPECT_EQ(settings.colourMapFile, "maps/alt.cmp");
    // The unchecked XWA box gives 7680, where the default fields give 3584.
    EXPECT_EQ(settings.paletteOffset, 7680);
    EXPECT_TRUE(settings.fitEngine);

    fields.scale = "not a number";
    fields.maxGeo = "none";
    // Text with no number at its front reads as 0 in both fields, and the run goes ahead with
    // those values.
    EXPECT_EQ(SettingsFromFields(true, fields).scale, 0.0f);
    EXPECT_EQ(SettingsFromFields(true, fields).maxGeo, 0);
    fields.scale = "1e-3";
    EXPECT_EQ(SettingsFromFields(true, fields).scale, 0.001f);
}

TEST(DialogLogic, FieldsThatAreNotWhollyNumbersAreReadAsAtofAndAtoiDoAndWarnedAbout) {
    // Default fields produce no warnings.
    EXPECT_TRUE(FieldWarnings({}).empty());
    DialogFields fields;
    fields.scale = "2,5";
    fields.maxGeo = "x";
    // Each warning repeats what was typed and the value the run really used: "2,5" gives 2. A
    // MaxGeo that reads as 0 also gets a second warning, because no geometry set would be written.
    EXPECT_EQ(FieldWarnings(fields),
              (std::vector<std::string>{
                  "warning: Scale \"2,5\" is not a number; the run used 2",
                  "warning: MaxGeo \"x\" is not a whole number; the run used 0",
                  "warning: MaxGeo 0 writes no geometry set: each 3DO file has a hierarchy but "
                  "no mesh; give 1 or more, or -1 for all"}));
    fields.scale = "abc";
    // " 3 " is a whole number with blanks around it, so only the scale warns here.
    fields.maxGeo = " 3 ";
    EXPECT_EQ(FieldWarnings(fields),
              (std::vector<std::string>{"warning: Scale \"abc\" is not a number; the run used 0"}));

    // They call for the message even when every file converted, before the run's own lines.
    ConverterLogic logic(false);
    logic.files().Add({"/ships/alfa.opt"});
    const RunReport report = ReportFor(logic.files(), [](FileOutcome&) {});
    // Each warning goes after the count line, ending in a full stop. One file gives the singular
    // "file".
    const ConvertOutcome outcome = logic.Convert(fields, Returning(report));
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted"}));
    EXPECT_EQ(outcome.message,
              "1 of 1 file converted.\nwarning: Scale \"abc\" is not a number; the run used 0.");
}

// Both kinds of slash count on every platform. A path that ends in a slash gives an empty name.
TEST(DisplayName, IsTheTextAfterTheLastSlashOrBackslash) {
    EXPECT_EQ(DisplayName("/home/me/ships/shuttle.opt"), "shuttle.opt");
    EXPECT_EQ(DisplayName("C:\\ships\\probe.opt"), "probe.opt");
    EXPECT_EQ(DisplayName("mixed\\dir/name.opt"), "name.opt");
    EXPECT_EQ(DisplayName("bare.opt"), "bare.opt");
    EXPECT_EQ(DisplayName("folder/"), "");
}

// Add keeps duplicates and keeps the names, paths and tooltips in step. It moves the process's
// current directory to the folder of the first path added, even when that file does not exist.
TEST(InputList, AddingKeepsRowsAndPathsInStepWithDuplicatesAndMovesToTheFirstsFolder) {
    ScratchDir dir;
    ScratchDir other;
    const CurrentDir restore(std::filesystem::current_path().string());
    InputList list;
    // Add returns the row count from before the call, which is the index of the first new row: 0
    // here, and 2 for both later calls.
    EXPECT_EQ(list.Add({dir / "shuttle.opt", dir / "probe.opt"}), 0u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"shuttle.opt", "probe.opt"}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));

    // Nothing added: the current directory stays.
    std::filesystem::current_path(other.path());
    EXPECT_EQ(list.Add({}), 2u);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(other.path()));

    // The first path of this call lies in dir, so the current directory goes back from other to
    // dir.
    EXPECT_EQ(list.Add({dir / "shuttle.opt", "C:\\ships\\corvette.opt"}), 2u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"shuttle.opt", "probe.opt", "shuttle.opt",
                                                     "corvette.opt"}));
    EXPECT_EQ(list.paths(),
              (std::vector<std::string>{dir / "shuttle.opt", dir / "probe.opt", dir / "shuttle.opt",
                                        "C:\\ships\\corvette.opt"}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
    // Before a run a row shows no result, and its tooltip is the full path.
    EXPECT_EQ(list.rows()[1].result, "");
    EXPECT_EQ(list.rows()[1].tip, dir / "probe.opt");
}

// Remove takes indexes of the rows as they were before the call. Here {3, 0, 3, 17} on five rows
// removes d and a only: the repeated 3 and the unknown 17 are ignored.
TEST(InputList, RemovesTheRowsNamedInAnyOrderAndIgnoresRepeatsAndUnknownRows) {
    InputList list;
    list.Add({"/s/a.opt", "/s/b.opt", "/s/c.opt", "/s/d.opt", "/s/e.opt"});
    list.Remove({3, 0, 3, 17});
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b.opt", "c.opt", "e.opt"}));
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"/s/b.opt", "/s/c.opt", "/s/e.opt"}));
    list.Remove({});
    EXPECT_EQ(list.size(), 3u);
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.rows().empty());
}

// Each Convert reads the fields afresh and passes the list's paths unchanged. Converting never
// shrinks the list.
TEST(DialogLogic, ConvertHandsTheListAndTheFieldsToTheRunAndLeavesTheListAsItWas) {
    ConverterLogic logic(false);
    logic.files().Add({"/none/a.opt", "/none/b.opt"});
    std::vector<RunSettings> runs;
    const auto runner = [&](const RunSettings& settings, const std::vector<std::string>& files) {
        EXPECT_EQ(files, logic.files().paths());
        runs.push_back(settings);
        return ReportFor(logic.files(), [](FileOutcome&) {});
    };
    DialogFields fields;
    EXPECT_TRUE(logic.Convert(fields, runner).ran);
    fields.xwaChecked = false;
    fields.groupPosition = 1;
    logic.Convert(fields, runner);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].paletteOffset, 3584);
    EXPECT_EQ(runs[1].paletteOffset, 7680);
    EXPECT_EQ(runs[1].textureGroup, 1);
    EXPECT_EQ(logic.files().size(), 2u);
}

// The real run converts the good model and fails on the text file. The failed row's result is the
// run's own failure words for it.
TEST(DialogLogic, ARunGivesEachRowItsResultAndSumsUpAFailureInTheMessage) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    test::WriteFileBytes(dir / "good.opt", test::SmallShipOpt());
    test::WriteFileText(dir / "broken.opt", "These bytes are no OPT model at all.");
    ConverterLogic logic(false);
    RealRun run;
    logic.files().Add({dir / "good.opt", dir / "broken.opt"});

    const ConvertOutcome outcome = logic.Convert({}, run.Runner());
    ASSERT_EQ(run.report.files.size(), 2u);
    const std::string failure = FailureWords(run.report.files[1]);
    ASSERT_FALSE(failure.empty());
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted", failure}));
    // The message counts the files, then names each failure by its display name, ending in a full
    // stop.
    EXPECT_EQ(outcome.message, "1 of 2 files converted.\nbroken.opt: " + failure + ".");
    // A converted row's tooltip adds the 3DO path. A failed row's tooltip gives the failure
    // instead and no 3DO line.
    EXPECT_EQ(logic.files().rows()[0].tip, dir / "good.opt" + "\n3DO file: " + dir / "good.3do");
    EXPECT_TRUE(logic.files().rows()[1].tip.starts_with(dir / "broken.opt" + "\n"));
    EXPECT_NE(logic.files().rows()[1].tip.find(failure), std::string::npos);
    EXPECT_EQ(logic.files().rows()[1].tip.find("3DO file:"), std::string::npos);

    // A preview is there only for a file that was converted.
    EXPECT_EQ(logic.PreviewModel(0), dir / "good.3do");
    EXPECT_EQ(logic.PreviewModel(1), "");
    EXPECT_EQ(logic.PreviewModel(2), "");

    // A file added since shows no result until the next run; a run without a failure gives
    // results and no message.
    logic.files().Add({dir / "good.opt"});
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted", failure, ""}));
    // Removing the broken row leaves two good ones, so the second run has no failure and an empty
    // message.
    logic.files().Remove({1});
    const ConvertOutcome second = logic.Convert({}, run.Runner());
    EXPECT_TRUE(second.ran);
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted", "Converted"}));
    EXPECT_EQ(second.message, "");
}

// The colour map is written into dir and the current directory is set there, so the check before
// the run finds it.
TEST(DialogLogic, ResultsCountWarningsAndTheMessageNamesRunWideOnes) {
    ScratchDir dir;
    const CurrentDir here(dir.path());
    WriteColourMap(dir / "uicolorm.cmp");
    ConverterLogic logic(true);
    logic.files().Add({"/ships/alfa.opt", "/ships/damaged.opt"});
    std::filesystem::current_path(dir.path());
    RunReport report = ReportFor(logic.files(), [](FileOutcome&) {});
    // Two textures with the prefix "alfa" make the tooltip name the MAT files in the current
    // directory, from alfa_00000.mat to alfa_00001.mat.
    report.files[0].materialPrefix = "alfa";
    report.files[0].stats.textures = 2;
    report.files[0].stats.matFiles = 2;
    // A damaged model and one limit warning count as 2 warnings in the result.
    report.files[1].load.damaged = true;
    report.files[1].limitWarnings = {LimitWarning{}};

    // A file's own warnings are counted in its result and listed in its tooltip, without a
    // message.
    ConvertOutcome outcome = logic.Convert({}, Returning(report));
    EXPECT_EQ(Results(logic.files()),
              (std::vector<std::string>{"Converted", "Converted, 2 warnings"}));
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(logic.files().rows()[0].tip,
              "/ships/alfa.opt\n3DO file: /ships/alfa.3do\nMAT files: 2 in " +
                  Utf8FromPath(std::filesystem::current_path()) +
                  " (alfa_00000.mat to alfa_00001.mat)");
    // Each line of DescribeFile starts with the input path and two more characters. The rest of
    // the line must appear in the row's tooltip.
    for (const std::string& line : DescribeFile(report.files[1])) {
        EXPECT_NE(
            logic.files().rows()[1].tip.find(line.substr(report.files[1].inputPath.size() + 2)),
            std::string::npos)
            << line;
    }

    // What fitting to the engine changed shows in the result, and the tooltip says what.
    report.files[0].fitChanges = {"mesh 2 split into 3 parts"};
    outcome = logic.Convert({}, Returning(report));
    EXPECT_EQ(Results(logic.files()),
              (std::vector<std::string>{"Converted, fitted", "Converted, 2 warnings"}));
    EXPECT_NE(logic.files().rows()[0].tip.find(")\nmesh 2 split into 3 parts"), std::string::npos);
    EXPECT_EQ(outcome.message, "");

    // A tree cut at the reader's depth bound and a model without faces are warnings too.
    report.files[1].load.treeCutAtDepth = 64;
    report.files[1].load.noFaces = true;
    outcome = logic.Convert({}, Returning(report));
    EXPECT_EQ(Results(logic.files()),
              (std::vector<std::string>{"Converted, fitted", "Converted, 4 warnings"}));
    EXPECT_NE(
        logic.files().rows()[1].tip.find("warning: the node tree nests more than 64 levels deep"),
        std::string::npos);
    EXPECT_NE(logic.files().rows()[1].tip.find("warning: the model holds no faces"),
              std::string::npos);
    EXPECT_EQ(outcome.message, "");

    // A colour map that stopped loading after the check is the run's warning, in the message.
    report.colourMap = Fail(Failure::CannotOpen, ENOENT);
    outcome = logic.Convert({}, Returning(report));
    EXPECT_EQ(outcome.message, "2 of 2 files converted.\n" +
                                   DescribeRun(SettingsFromFields(true, {}), report).lines.at(0) +
                                   ".");
}

TEST(DialogLogic, MatNamesAnEarlierFileUsedCallForTheMessageButOneFileTwiceDoesNot) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    test::WriteFileBytes(dir / "alfa.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "alfa2.opt", test::SmallShipOpt());
    WriteColourMap(dir / "uicolorm.cmp");
    ConverterLogic logic(true);
    RealRun run;

    // The same model listed twice reuses its own MAT names, which gives no warning.
    logic.files().Add({dir / "alfa.opt", dir / "alfa.opt"});
    EXPECT_EQ(logic.Convert({}, run.Runner()).message, "");
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted", "Converted"}));

    // alfa2.3do's MAT files are named alfa_00000.mat too.
    logic.files().Add({dir / "alfa2.opt"});
    // alfa2 gets the prefix "alfa" too, so its MAT names collide with those of the earlier file.
    // That gives one warning in its row and in the message.
    const ConvertOutcome outcome = logic.Convert({}, run.Runner());
    EXPECT_EQ(Results(logic.files()),
              (std::vector<std::string>{"Converted", "Converted", "Converted, 1 warning"}));
    const std::vector<FileWarning> warnings = WarningsOf(run.report.files[2]);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(outcome.message,
              "3 of 3 files converted.\nalfa2.opt: warning: " + Describe(warnings[0]) + ".");
}

// Twelve failures give a count line, ten named failures and a closing "And 2 more" line: 12 lines,
// so 11 line ends.
TEST(DialogLogic, ALongMessageListsTenProblemsAndCountsTheRest) {
    ConverterLogic logic(false);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back("/s/gone" + std::to_string(i) + ".opt");
    logic.files().Add(files);
    const RunReport report =
        ReportFor(logic.files(), [](FileOutcome& file) { file.load = Fail(Failure::CannotOpen); });
    const std::string message = logic.Convert({}, Returning(report)).message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 11);
    EXPECT_TRUE(message.starts_with("0 of 12 files converted.\ngone0.opt: "));
    EXPECT_NE(message.find("gone9.opt"), std::string::npos);
    EXPECT_EQ(message.find("gone10.opt"), std::string::npos);
    EXPECT_TRUE(message.ends_with("\nAnd 2 more: the tooltips of the list say which."));
}

TEST(DialogLogic, AColourMapThatIsMissingOrShortIsReportedAndNothingIsConverted) {
    ScratchDir dir;
    const CurrentDir here(dir.path());
    test::WriteFileBytes(dir / "ship.opt", test::SmallShipOpt());
    ConverterLogic logic(true);
    RealRun run;
    logic.files().Add({dir / "ship.opt"});
    const RunSettings settings = SettingsFromFields(true, {});

    // No map exists in dir, where Add moved the current directory. Convert stops before the
    // runner, so runs stays 0 and every result stays "".
    ConvertOutcome outcome = logic.Convert({}, run.Runner());
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(run.runs, 0);
    EXPECT_TRUE(outcome.message.starts_with(DescribeColourMap(settings, CheckColourMap(settings)) +
                                            ".\nThe name stands for " +
                                            SystemForm(dir / "uicolorm.cmp") + "."));
    EXPECT_NE(outcome.message.find("Nothing was converted"), std::string::npos);
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{""}));

    // An 831-byte map is one byte short of the 832 that are needed. The message says so, and no
    // output file appears in dir.
    WriteColourMap(dir / "uicolorm.cmp", 831);
    outcome = logic.Convert({}, run.Runner());
    EXPECT_FALSE(outcome.ran);
    EXPECT_TRUE(
        outcome.message.starts_with(DescribeColourMap(settings, CheckColourMap(settings)) + "."));
    EXPECT_NE(outcome.message.find("832 bytes"), std::string::npos);
    EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{"ship.opt", "uicolorm.cmp"}));

    // Without texture support the colour map is not looked at.
    ConverterLogic plain(false);
    plain.files().Add({dir / "ship.opt"});
    // A plain dialog never checks the map, so it converts even while the map is short.
    EXPECT_TRUE(plain.Convert({}, run.Runner()).ran);
    EXPECT_EQ(run.runs, 1);

    WriteColourMap(dir / "uicolorm.cmp");
    outcome = logic.Convert({}, run.Runner());
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(run.runs, 2);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(Results(logic.files()), (std::vector<std::string>{"Converted"}));
}

// The colour map name is resolved against the current directory at the time of the call: first the
// empty folder, where it is missing.
TEST(DialogLogic, TheColourMapTipSaysWhichFileTheNameResolvesToNow) {
    ScratchDir empty;
    ScratchDir ships;
    const CurrentDir here(empty.path());
    WriteColourMap(ships / "uicolorm.cmp");
    WriteColourMap(ships / "short.cmp", 100);
    ConverterLogic logic(true);
    EXPECT_EQ(logic.ColourMapTipFor("uicolorm.cmp"),
              "uicolorm.cmp \u2192 " + SystemForm(empty / "uicolorm.cmp") + ", not found");
    // Adding a path moves the current directory to ships, so the same name now resolves to the map
    // there.
    logic.files().Add({ships / "a.opt"});
    EXPECT_EQ(logic.ColourMapTipFor("uicolorm.cmp"),
              "uicolorm.cmp \u2192 " + SystemForm(ships / "uicolorm.cmp"));
    EXPECT_EQ(
        logic.ColourMapTipFor("short.cmp"),
        "short.cmp \u2192 " + SystemForm(ships / "short.cmp") + ", too short: 100 of 832 bytes");
}

// An empty list still sets up the bar and resets it, but never steps it.
TEST(ProgressBar, AnEmptyListOnlySetsUpAndResetsTheBar) {
    EXPECT_EQ(BarCalls(RunSettings{}, {}),
              (std::vector<std::string>{"step 1", "range 0..0", "position 0"}));
}

TEST(ProgressBar, StepsOncePerStageOfEveryFileEvenWhenNothingOpens) {
    ScratchDir dir;
    const std::vector<std::string> files = {dir / "a.opt", dir / "b.opt", dir / "c.opt"};
    // Each file takes three stages without textures, so three missing files give 9 steps. With
    // textures each file takes four, giving 12.
    EXPECT_EQ(BarCalls(RunSettings{}, files), SteppedBar("range 0..9", 9));
    RunSettings textures;
    textures.allowTextures = true;
    textures.colourMapFile = dir / "missing.cmp";
    EXPECT_EQ(BarCalls(textures, files), SteppedBar("range 0..12", 12));
}

// The control's bounds are 16 bits wide: 65540 stages give the range 0 .. 4, and each of
// them is still a step.
TEST(ProgressBar, TakesTheRangeModulo65536) {
    // 16385 files at four stages each make 65540 stages, and 65540 mod 65536 is 4. Comparing with
    // == inside EXPECT_TRUE keeps a failure from printing both 65540-entry vectors.
    const std::vector<std::string> files(16385, "/nonexistent/x.opt");
    RunSettings textures;
    textures.allowTextures = true;
    textures.colourMapFile = "/nonexistent/map.cmp";
    EXPECT_TRUE(BarCalls(textures, files) == SteppedBar("range 0..4", 65540));
}

TEST(DroppedFiles, FilesAndFoldersStandForTheirOptFilesInOrderWithEveryOptBelowAFolder) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "fleet/deeper");
    for (const char* name : {"b.opt", "a.opt", "notes.txt", "fleet/y.opt", "fleet/Z.OPT",
                             "fleet/deeper/x.Opt", "fleet/readme.txt"}) {
        test::WriteFileText(dir / name, "");
    }
    // A folder or a name ending in .opt in any case may hold models; a .txt file may not.
    EXPECT_TRUE(MayHoldOptFiles(dir / "fleet"));
    EXPECT_TRUE(MayHoldOptFiles(dir / "b.opt"));
    EXPECT_FALSE(MayHoldOptFiles(dir / "notes.txt"));
    // Given files keep their order and non-OPT files drop out. A folder becomes every OPT file
    // below it, at any depth, sorted by byte value: "Z.OPT" comes before "deeper" and "y.opt",
    // because capitals sort first.
    EXPECT_EQ(
        SystemForm(OptFilesIn({dir / "b.opt", dir / "notes.txt", dir / "a.opt", dir / "fleet"})),
        SystemForm(std::vector<std::string>{dir / "b.opt", dir / "a.opt", dir / "fleet/Z.OPT",
                                            dir / "fleet/deeper/x.Opt", dir / "fleet/y.opt"}));
}

}  // namespace
}  // namespace kesh

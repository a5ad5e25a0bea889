// kesh-convert: converts OPT models to 3DO files (and, with --textures, MAT files) from the
// command line, with the same settings and the same conversion run as the dialog.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/colour_map_search.h"
#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "frontend/run_messages.h"
#include "model/number_text.h"
#include "model/platform.h"
#include "model/version.h"
#include "run/run.h"

namespace {

// Exit 1 means a conversion failed, --strict met a warning, or the report could not be written.
// Exit 2 covers bad options, the colour map, and output folders that cannot be made or written.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Writes the JSON report to `path`, or to standard output for "-"; false when it cannot.
bool WriteReport(const std::string& path, const std::string& text) {
    // Flushing makes a failed write to standard output show up here rather than at exit.
    if (path == "-") {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
               std::fflush(stdout) == 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and both the write and the close must succeed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    // Forces '.' as the decimal point for the C library's number formatting and parsing, whatever
    // the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    kesh::UseUtf8Console();

    CLI::App app{
        "Converts OPT ship models into 3DO 2.2 models, each written next to its input\n"
        "(ship.opt gives ship.3do) or into --output-dir. With --textures every texture is\n"
        "also written as a MAT file, quantised to the colour map, in the current directory\n"
        "or --mat-dir.",
        "kesh-convert"};
    app.set_version_flag("--version", std::string("kesh-convert ") + kesh::kVersion);

    // These options are kept as text so they can be checked after parsing. --scale is also copied
    // into the report exactly as given.
    std::string scaleText = kesh::kDefaultScaleText;
    std::string groupText = "red";
    std::string maxGeoText = kesh::kDefaultMaxGeoText;
    std::string jobsText = std::to_string(kesh::DefaultJobs());
    bool noXwa = false;
    bool textures = false;
    bool fitEngine = false;
    bool dither = false;
    std::string colourMap = kesh::kDefaultColourMapFile;
    std::string outputDir;
    std::string matDir;
    bool recursive = false;
    bool uniqueMatNames = false;
    bool quiet = false;
    bool verbose = false;
    bool strict = false;
    std::string reportPath;
    std::vector<std::string> arguments;

    app.add_option("--scale", scaleText, "Scale factor of the vertices (a decimal number)")
        ->capture_default_str();
    app.add_option("--group", groupText, "Texture group: red, gold, blue, green or 0..3")
        ->capture_default_str();
    app.add_option("--max-geo", maxGeoText,
                   "Most geometry sets to write (a whole number; negative writes all)")
        ->capture_default_str();
    app.add_flag("--no-xwa", noXwa,
                 "The OPTs are not XW-Alliance models: read the 16th palette, not the 8th");
    app.add_flag("--textures", textures, "Also write every texture as a MAT file");
    CLI::Option* colourMapOption = app.add_option(
        "--colour-map", colourMap,
        std::string("CMP colour map for the MAT files (") + kesh::kColourMapSearchHelp + ")");
    app.add_option("-o,--output-dir", outputDir,
                   "Folder of the 3DO files (created when missing); default: beside each input");
    app.add_option("--mat-dir", matDir,
                   "Folder of the MAT files (created when missing); default: the current one");
    app.add_flag("-r,--recursive", recursive,
                 "A folder among the FILEs stands for every .opt file below it");
    app.add_flag("--unique-mat-names", uniqueMatNames,
                 "Give a file whose MAT names an earlier file of the batch uses a prefix of "
                 "its own");
    app.add_flag("--dither", dither, "Quantise the MAT images by error diffusion");
    app.add_flag("--fit-engine", fitEngine,
                 "Split, pack and simplify every model to fit the game engine's limits");
    CLI::Option* quietOption = app.add_flag("-q,--quiet", quiet,
                                            "Show failures only (and, with --strict, "
                                            "the warnings that fail the run)");
    app.add_flag("-v,--verbose", verbose,
                 "Also show what was read and written for each file, every change "
                 "--fit-engine made, and the summary")
        ->excludes(quietOption);
    app.add_flag("--strict", strict, "Any warning makes the exit status 1");
    app.add_option("-j,--jobs", jobsText,
                   "Files to convert at once, each on one thread (default: one per processor)");
    app.add_option("--report", reportPath,
                   "Write a JSON report of the run to this file ('-': standard output)");
    app.add_option("FILE", arguments, "OPT files to convert (and folders, with -r)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the parse error. Help and version return 0;
        // every other parse error is reported as a usage error.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    kesh::RunSettings settings;
    const std::optional<int32_t> group = kesh::ParseGroup(groupText);
    if (!group) {
        std::fprintf(stderr, "kesh-convert: --group: '%s' is not red, gold, blue, green or 0..3\n",
                     groupText.c_str());
        return kExitUsage;
    }
    settings.textureGroup = *group;
    // All three checks are computed, but only the first non-empty problem, in the order scale,
    // max-geo, jobs, is printed before exiting.
    for (const std::string& problem :
         {kesh::ScaleProblem(scaleText), kesh::MaxGeoProblem(maxGeoText),
          kesh::JobsProblem(jobsText)}) {
        if (problem.empty()) continue;
        std::fprintf(stderr, "kesh-convert: %s\n", problem.c_str());
        return kExitUsage;
    }
    // Converted only after the checks above have accepted the text.
    settings.scale = kesh::ScaleFromText(scaleText);
    settings.maxGeo = kesh::TextToInt(maxGeoText);
    settings.paletteOffset = noXwa ? kesh::kPlainPaletteOffset : kesh::kXwaPaletteOffset;
    settings.allowTextures = textures;
    settings.fitEngine = fitEngine;
    settings.dither = dither;
    settings.colourMapFile = colourMap;
    settings.outputDir = outputDir;
    // Cleared without --textures, so the folder loop below neither creates nor checks a MAT
    // folder.
    settings.matDir = textures ? matDir : std::string();
    settings.uniqueMatNames = uniqueMatNames;
    settings.jobs = kesh::TextToInt(jobsText);

    std::vector<std::string> runWarnings;
    // count() tells an option given on the command line from its default value.
    if (colourMapOption->count() > 0 && !textures) {
        runWarnings.push_back("--colour-map has no effect without --textures");
    }
    if (!matDir.empty() && !textures) {
        runWarnings.push_back("--mat-dir has no effect without --textures");
    }
    if (dither && !textures) runWarnings.push_back("--dither has no effect without --textures");
    if (const std::string warning = kesh::MaxGeoWarning(settings.maxGeo); !warning.empty()) {
        runWarnings.push_back(warning);
    }
    kesh::InputList inputs = kesh::ExpandInputs(arguments, recursive);
    // Warnings from expanding folders and files join the run warnings, so they are printed,
    // counted and reported like the others.
    runWarnings.insert(runWarnings.end(), inputs.warnings.begin(), inputs.warnings.end());

    // Nothing is written when the colour map is not whole: every MAT file would be wrong.
    if (textures) {
        const kesh::ColourMapChoice choice = kesh::ChooseColourMap(
            colourMapOption->count() > 0 ? colourMap : std::string(), inputs.files);
        if (choice.path.empty()) {
            std::fprintf(stderr, "kesh-convert: %s\n",
                         kesh::DescribeMissingColourMap(choice).c_str());
            return kExitUsage;
        }
        // The file actually found replaces the default name, so both the check and the report use
        // it.
        settings.colourMapFile = choice.path;
        const kesh::StageResult check = kesh::CheckColourMap(settings);
        // Any problem stops the run before a single file is converted.
        if (const std::string problem = kesh::DescribeColourMap(settings, check);
            !problem.empty()) {
            std::fprintf(stderr, "kesh-convert: %s; name another with --colour-map FILE\n",
                         problem.c_str());
            return kExitUsage;
        }
    }

    for (const auto& [option, folder] :
         {std::pair{"--output-dir", settings.outputDir}, std::pair{"--mat-dir", settings.matDir}}) {
        // A folder that was not given is skipped. Otherwise a failure to create it stops the run
        // with its message.
        if (folder.empty()) continue;
        if (const std::string error = kesh::MakeFolder(option, folder); !error.empty()) {
            std::fprintf(stderr, "kesh-convert: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    // MAT files go into one folder: prove it writable now, rather than fail once per texture
    // after 3DO files that list them were written.
    if (textures) {
        // An empty MAT folder means the current folder, and the message names whichever one
        // failed.
        if (const std::string why = kesh::WhyNotWritable(settings.matDir); !why.empty()) {
            if (settings.matDir.empty()) {
                std::fprintf(stderr,
                             "kesh-convert: cannot write MAT files in the current folder: %s; "
                             "name another with --mat-dir\n",
                             why.c_str());
            } else {
                std::fprintf(stderr, "kesh-convert: --mat-dir %s: cannot write in the folder: %s\n",
                             settings.matDir.c_str(), why.c_str());
            }
            return kExitUsage;
        }
    }

    // Under --strict a warning fails the run, so -q still shows the warnings.
    const kesh::Verbosity verbosity = quiet && strict ? kesh::Verbosity::Problems
                                      : quiet         ? kesh::Verbosity::Quiet
                                      : verbose       ? kesh::Verbosity::Verbose
                                                      : kesh::Verbosity::Normal;
    // Live progress is shown only when standard error is a terminal and -q is off.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    kesh::TerminalProgress progress(stderr, inputs.files, terminal && !quiet, verbosity);
    // Run warnings are printed only at Problems or a level after it in the enum's order.
    if (verbosity >= kesh::Verbosity::Problems) {
        for (const std::string& warning : runWarnings)
            progress.Print("warning: " + warning);
    }

    // steady_clock measures the elapsed time without being affected by changes to the system
    // clock.
    const auto start = std::chrono::steady_clock::now();
    const kesh::RunReport report = kesh::RunConversion(settings, inputs.files, progress);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The per-file warnings plus the run's own warnings make up the total that --strict and the
    // summary use.
    const int warnings = kesh::CountWarnings(report) + static_cast<int>(runWarnings.size());
    // The summary is printed with -v, or on a terminal unless -q is given.
    if (verbosity == kesh::Verbosity::Verbose || (terminal && !quiet)) {
        progress.Print(kesh::DescribeSummary(report, warnings, seconds));
    }

    // Status 0 requires every file converted and, under --strict, no warnings at all. For example,
    // all files converted with 2 warnings under --strict gives 1.
    int status = report.allConverted() && !(strict && warnings > 0) ? 0 : kExitFailed;
    // The report is written after the status is settled, and failing to write it turns even a
    // clean run into status 1. errno comes from the failed open or write.
    if (!reportPath.empty() &&
        !WriteReport(reportPath, kesh::ReportJson(report, {settings, scaleText, recursive, strict},
                                                  runWarnings, seconds))) {
        std::fprintf(stderr, "kesh-convert: --report %s: cannot write the report: %s\n",
                     reportPath.c_str(), std::strerror(errno));
        status = kExitFailed;
    }
    return status;
}

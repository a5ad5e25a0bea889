/*
 * Builds what the dialog shows after a run: each row's result text and tooltip, and a message only
 * when something went wrong. The per-file lines come from WarningsOf, FailuresOf and Describe;
 * RunWideLines recovers the run-wide lines by taking the files' lines out of DescribeRun's output.
 * The message lists at most a fixed number of problems and counts the rest, and the tooltips carry
 * the full details.
 */
#include "frontend/run_summary.h"

#include <map>
#include <string_view>

#include "frontend/run_messages.h"
#include "model/paths.h"
#include "writer3do/material_name.h"

namespace kesh {
namespace {

constexpr std::string_view kWarning = "warning: ";
// Failures and warnings the message lists before it only counts the rest: a message box
// taller than the screen hides its own button.
constexpr size_t kMessageLines = 10;

// A file's failures and warnings in the command line's words, without the file's path.
struct FileLines {
    std::vector<std::string> failures;
    std::vector<std::string> warnings;  // each starting with "warning: "
};

// The warnings keep their "warning: " start, as in the command line's lines, but unlike
// DescribeFile no path is put before them.
FileLines LinesOf(const FileOutcome& file) {
    FileLines lines;
    lines.failures = FailuresOf(file);
    for (const FileWarning& warning : WarningsOf(file))
        lines.warnings.push_back(std::string(kWarning) + Describe(warning));
    return lines;
}

std::string FileName(const std::string& path) {
    return std::string(BaseName(path));
}

// Adds a full stop only when the line has text and does not already end in one.
std::string Sentence(std::string line) {
    if (!line.empty() && line.back() != '.') line += '.';
    return line;
}

// Empty parts in the middle are still joined, but a leading empty part adds no separator.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string ResultText(const FileOutcome& file, const FileLines& lines) {
    // A failed file shows its failures joined by "; ", or "not converted" when it has none listed.
    if (!file.converted()) {
        return lines.failures.empty() ? "not converted" : Join(lines.failures, "; ");
    }
    // "Fit engine limits" changed the model: say so, and the tooltip says how.
    std::string text = file.fitChanges.empty() ? "Converted" : "Converted, fitted";
    const size_t warnings = lines.warnings.size();
    if (warnings == 0) return text;
    return text + ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

std::string Tip(const FileOutcome& file, const FileLines& lines, const std::string& matFolder) {
    std::vector<std::string> tip{file.inputPath};
    if (file.model3do.ok()) tip.push_back("3DO file: " + file.outputPath);
    const int64_t mats = file.stats.matFiles;
    // The MAT line needs both a count and a prefix; the range runs from index 0 to textures - 1,
    // so 5 textures show the names for 0 and 4.
    if (mats > 0 && !file.materialPrefix.empty()) {
        const std::string first = MaterialName(file.materialPrefix, 0);
        const std::string last =
            MaterialName(file.materialPrefix, static_cast<int32_t>(file.stats.textures - 1));
        // The short form is used only when there is exactly one MAT file and one texture;
        // otherwise the count and the first and last names are shown.
        tip.push_back(mats == 1 && file.stats.textures == 1
                          ? "MAT file: " + matFolder + "/" + first
                          : "MAT files: " + std::to_string(mats) + " in " + matFolder + " (" +
                                first + " to " + last + ")");
    }
    // Order of the tooltip's lines: input path, 3DO file, MAT files, fitting changes, failures,
    // warnings.
    tip.insert(tip.end(), file.fitChanges.begin(), file.fitChanges.end());
    tip.insert(tip.end(), lines.failures.begin(), lines.failures.end());
    tip.insert(tip.end(), lines.warnings.begin(), lines.warnings.end());
    return Join(tip, "\n");
}

// DescribeRun's lines that belong to no single file: the colour map's, and any other
// warning about the run as a whole.
std::vector<std::string> RunWideLines(const RunSettings& settings, const RunReport& report) {
    // Counts how often each file line occurs, so a line repeated by two files with the same input
    // path is taken out once per occurrence rather than once in all.
    std::map<std::string, int> fileLines;
    for (const FileOutcome& file : report.files) {
        for (const std::string& line : DescribeFile(file))
            ++fileLines[line];
    }
    std::vector<std::string> lines;
    for (std::string& line : DescribeRun(settings, report).lines) {
        const auto known = fileLines.find(line);
        // A line matches a file line only while its count lasts; whatever DescribeRun adds beyond
        // the files' lines, such as the colour map warning, is kept.
        if (known != fileLines.end() && known->second > 0) {
            --known->second;
        } else {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace

RunSummary SummariseRun(const RunSettings& settings, const RunReport& report,
                        const std::string& matFolder,
                        const std::vector<std::string>& fieldWarnings) {
    // Run-wide lines first, then each failed file's failures, then the files whose MAT names
    // an earlier file had.
    std::vector<std::string> problems = fieldWarnings;
    for (std::string& line : RunWideLines(settings, report))
        problems.push_back(std::move(line));
    // The field warnings count as run-wide too, so a bad Scale or MaxGeo text alone brings up the
    // message.
    const bool runWide = !problems.empty();
    std::vector<std::string> shared;

    RunSummary summary;
    size_t converted = 0;
    // A MAT directory in the settings overrides the folder given by the caller in the tooltips.
    const std::string folder = settings.matDir.empty() ? matFolder : settings.matDir;
    for (const FileOutcome& file : report.files) {
        const FileLines lines = LinesOf(file);
        if (file.converted()) {
            ++converted;
        } else {
            // Only unconverted files put their failures in the message, named by file name rather
            // than full path; other warnings stay in the tooltips.
            for (const std::string& failure : lines.failures)
                problems.push_back(FileName(file.inputPath) + ": " + failure);
        }
        for (const FileWarning& warning : WarningsOf(file)) {
            if (warning.kind != WarningKind::SharedMaterialNames) continue;
            shared.push_back(FileName(file.inputPath) + ": " + std::string(kWarning) +
                             Describe(warning));
        }
        summary.files.push_back({ResultText(file, lines), Tip(file, lines, folder)});
    }
    // Shared-name warnings go after every failure, so when the list is cut they are the first to
    // be left out.
    problems.insert(problems.end(), shared.begin(), shared.end());

    const size_t total = report.files.size();
    // With every file converted, no run-wide line and no shared names, the message stays empty;
    // other warnings alone show no message.
    if (converted == total && !runWide && shared.empty()) return summary;
    std::vector<std::string> message{std::to_string(converted) + " of " + std::to_string(total) +
                                     (total == 1 ? " file converted." : " files converted.")};
    // Shows at most kMessageLines problems: 13 problems show 10, then "And 3 more".
    for (size_t i = 0; i < problems.size() && i < kMessageLines; ++i)
        message.push_back(Sentence(problems[i]));
    if (problems.size() > kMessageLines) {
        message.push_back("And " + std::to_string(problems.size() - kMessageLines) +
                          " more: the tooltips of the list say which.");
    }
    summary.message = Join(message, "\n");
    return summary;
}

}  // namespace kesh

/*
 * Words every line the front ends show about a run. Each file's outcome is turned into FileWarning
 * values and failure texts, which DescribeFile prefixes with the input path, and DescribeRun puts
 * the colour map's warning before all files' lines. DescribeWork and DescribeSummary give the
 * counts and timings, and the run summary reuses WarningsOf, FailuresOf and DescribeFile to build
 * its own message and tooltips.
 */
#include "frontend/run_messages.h"

#include <algorithm>
#include <cmath>

#include "model/with_thousands.h"
#include "textures/colour_map.h"
#include "writer3do/material_name.h"

namespace kesh {

namespace {

// The singular is used only for exactly 1, so 0 takes the plural: "0 meshes".
std::string Count(int64_t count, const char* one, const char* many) {
    return WithThousands(count) + " " + (count == 1 ? one : many);
}

// Three shapes of sentence: the 3DO file name's length, a per-model count (geometry sets,
// hierarchy nodes) giving the model's total, or a per-mesh count giving how many meshes exceed it
// and the largest.
std::string DescribeLimit(const LimitSummary& limit, const std::string& output) {
    const std::string noun = LimitNoun(limit.kind);
    if (limit.kind == LimitKind::NameBytes) {
        return "its 3DO file name " + std::string(BaseName(output)) + " has " +
               WithThousands(limit.largest) + " bytes, more than the " +
               WithThousands(limit.limit) + " the engine stores; give the OPT file a shorter name";
    }
    if (limit.kind == LimitKind::GeometrySets || limit.kind == LimitKind::HierarchyNodes) {
        return "the model has " + WithThousands(limit.largest) + " " + noun + ", more than " +
               WithThousands(limit.limit) + "; --fit-engine makes it fit";
    }
    // A single mesh over the limit gets a singular sentence; the count is then the largest too.
    if (limit.exceeded == 1) {
        return "1 mesh has more than " + WithThousands(limit.limit) + " " + noun + " (" +
               WithThousands(limit.largest) + "); --fit-engine makes it fit";
    }
    return WithThousands(limit.exceeded) + " meshes have more than " + WithThousands(limit.limit) +
           " " + noun + " (largest " + WithThousands(limit.largest) +
           "); --fit-engine makes them fit";
}

// `seconds` with `decimals` decimals and a '.', whatever the process locale.
std::string Seconds(double seconds, int decimals) {
    // Builds the fraction from integer units instead of formatting the double, so the separator is
    // always '.'.
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Negative times count as 0. With 3 decimals, 0.0125 s becomes llround(12.5) = 13 units, which
    // prints as "0.013" after the padding below.
    const auto units = static_cast<int64_t>(std::llround(std::max(seconds, 0.0) * scale));
    std::string fraction = std::to_string(units % scale);
    // Pads the fraction with leading zeros to `decimals` digits: 13 units of a thousandth gives
    // "13", padded to "013".
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    return std::to_string(units / scale) + "." + fraction;
}

}  // namespace

std::vector<FileWarning> WarningsOf(const FileOutcome& file) {
    std::vector<FileWarning> warnings;
    // A file that did not load has only its failure; no warning is built on a model that was not
    // read.
    if (!file.load.ok()) return warnings;
    // A default FileWarning is of kind Damaged, so no field needs setting.
    if (file.load.damaged) warnings.push_back({});
    if (file.load.treeCutAtDepth > 0) {
        FileWarning cut;
        cut.kind = WarningKind::TreeCut;
        cut.depth = file.load.treeCutAtDepth;
        warnings.push_back(cut);
    }
    if (file.load.noFaces) {
        FileWarning empty;
        empty.kind = WarningKind::NoFaces;
        warnings.push_back(empty);
    }
    // When the prefix was changed to avoid the clash there is nothing to warn about; DescribeWork
    // tells of the changed names instead.
    if (!file.materialNamesClashWith.empty() && !file.materialPrefixChanged) {
        FileWarning shared;
        shared.kind = WarningKind::SharedMaterialNames;
        shared.prefix = file.materialPrefix;
        shared.otherFile = file.materialNamesClashWith;
        warnings.push_back(shared);
    }
    if (!file.outputClashWith.empty()) {
        FileWarning replaced;
        replaced.kind = WarningKind::ReplacedOutput;
        replaced.otherFile = file.outputClashWith;
        replaced.output = file.outputPath;
        warnings.push_back(replaced);
    }
    // SummariseLimits yields one summary per kind of limit, giving one warning per kind however
    // many meshes exceed it.
    for (const LimitSummary& limit : SummariseLimits(file.limitWarnings)) {
        FileWarning warning;
        warning.kind = WarningKind::EngineLimit;
        warning.limit = limit;
        // Only the name-length limit needs the output path, for its file name in the text.
        if (limit.kind == LimitKind::NameBytes) warning.output = file.outputPath;
        warnings.push_back(warning);
    }
    return warnings;
}

// Every kind but Damaged returns from its case; Damaged, and any value outside the listed kinds,
// ends at the text after the switch.
std::string Describe(const FileWarning& warning) {
    switch (warning.kind) {
        case WarningKind::Damaged:
            break;
        case WarningKind::EngineLimit:
            return DescribeLimit(warning.limit, warning.output);
        case WarningKind::SharedMaterialNames:
            return "its material names " + warning.prefix + "_*.mat are those of " +
                   warning.otherFile + " too; --unique-mat-names gives it names of its own";
        case WarningKind::ReplacedOutput:
            return "its 3DO file " + warning.output + " replaced the one written for " +
                   warning.otherFile;
        case WarningKind::TreeCut:
            return "the node tree nests more than " + std::to_string(warning.depth) +
                   " levels deep and was cut there; nodes below level " +
                   std::to_string(warning.depth) + " were not read";
        case WarningKind::NoFaces:
            return "the model holds no faces; its 3DO file lists empty meshes";
    }
    return "the file is damaged or truncated; converted what it holds";
}

std::vector<std::string> FailuresOf(const FileOutcome& file) {
    std::vector<std::string> failures;
    // A load failure is the only failure reported: the missing outputs follow from it.
    if (!file.load.ok()) {
        failures.push_back(Describe(file.load));
        return failures;
    }
    for (const OutputFailure& mat : file.matFailures) {
        failures.push_back("MAT file " + mat.path + ": " + Describe(mat.result));
    }
    if (!file.model3do.ok()) {
        // These two failures are about the model or the paths rather than about writing the output
        // file, so they are not prefixed with the output path.
        if (file.model3do.failure == Failure::NoGeometry ||
            file.model3do.failure == Failure::OutputIsInput) {
            failures.push_back(Describe(file.model3do));
        } else {
            failures.push_back(file.outputPath + ": " + Describe(file.model3do));
        }
    }
    return failures;
}

// Each nonzero tally adds one clause, in a fixed order, joined by ", " after "fitted: "; a tally
// with nothing set gives an empty string, which DescribeFile skips.
std::string DescribeFit(const FitTally& tally) {
    std::vector<std::string> parts;
    if (tally.meshesSplit > 0) {
        parts.push_back("split " + Count(tally.meshesSplit, "mesh", "meshes") + " into " +
                        WithThousands(tally.splitInto));
    }
    if (tally.packedFrom > 0) {
        parts.push_back("packed " + Count(tally.packedFrom, "mesh", "meshes") + " into " +
                        WithThousands(tally.packedInto));
    }
    if (tally.setsSimplified > 0) {
        parts.push_back("simplified " +
                        Count(tally.setsSimplified, "geometry set", "geometry sets"));
    }
    if (tally.setsLeftOut > 0) {
        parts.push_back("left out " + Count(tally.setsLeftOut, "geometry set", "geometry sets") +
                        " beyond the fourth");
    }
    if (tally.texturesResampled > 0) {
        parts.push_back("resampled " + Count(tally.texturesResampled, "texture", "textures") +
                        " to sides that are powers of two");
    }
    if (tally.strayFaces > 0) {
        parts.push_back("wrote " + Count(tally.strayFaces, "face", "faces") +
                        " with a texture the model does not hold untextured");
    }
    // A flag, not a count, so it adds a clause without a number.
    if (tally.untexturedMinusOne) parts.push_back("gave untextured faces material -1");
    if (parts.empty()) return {};
    std::string text = "fitted: " + parts[0];
    for (size_t i = 1; i < parts.size(); ++i)
        text += ", " + parts[i];
    return text;
}

std::vector<std::string> DescribeFile(const FileOutcome& file) {
    std::vector<std::string> lines;
    // Every line starts with the full input path, so identical inputs added twice give identical
    // lines, which RunWideLines relies on when it counts them.
    const std::string prefix = file.inputPath + ": ";
    for (const std::string& failure : FailuresOf(file))
        lines.push_back(prefix + failure);
    if (const std::string fitted = DescribeFit(file.fitTally); !fitted.empty())
        lines.push_back(prefix + fitted);
    for (const FileWarning& warning : WarningsOf(file))
        lines.push_back(prefix + "warning: " + Describe(warning));
    return lines;
}

std::string DescribeColourMap(const RunSettings& settings, const StageResult& check) {
    const std::string prefix = "colour map " + settings.colourMapFile + ": ";
    // A load failure of the map wins over its being short.
    if (!check.ok()) return prefix + Describe(check);
    if (check.damaged) {
        return prefix + "shorter than " + std::to_string(kColourMapFileBytes) + " bytes";
    }
    return {};
}

RunMessages DescribeRun(const RunSettings& settings, const RunReport& report) {
    RunMessages messages;
    // Without texture support no MAT files are written, so the colour map's state is not reported
    // at all.
    if (settings.allowTextures) {
        const std::string prefix = "warning: colour map " + settings.colourMapFile + ": ";
        if (!report.colourMap.ok()) {
            // A map that did not load still lets the run go on, with every entry black.
            messages.lines.push_back(prefix + Describe(report.colourMap) +
                                     "; MAT files use an all-black map");
        } else if (report.colourMap.damaged) {
            messages.lines.push_back(prefix + "shorter than " +
                                     std::to_string(kColourMapFileBytes) +
                                     " bytes; the missing entries are black");
        }
    }
    for (const FileOutcome& file : report.files) {
        for (std::string& line : DescribeFile(file))
            messages.lines.push_back(std::move(line));
    }
    return messages;
}

std::vector<std::string> DescribeWork(const FileOutcome& file) {
    std::vector<std::string> lines;
    const std::string prefix = file.inputPath + ": ";
    const FileStats& stats = file.stats;
    std::string line = prefix;
    // The read clause appears only when the input loaded; a failed file's line starts straight
    // with "wrote".
    if (file.load.ok()) {
        line += "read " + Count(stats.meshes, "mesh", "meshes") + ", " +
                Count(stats.faces, "face", "faces") + ", " +
                Count(stats.levels, "level of detail", "levels of detail") + ", " +
                Count(stats.textures, "texture", "textures") + "; ";
    }
    // The written part names the 3DO file only when it was written, then the MAT count: a run that
    // wrote 2 MAT files but no 3DO file reads "wrote 2 MAT files (… bytes)".
    std::string written;
    if (file.model3do.ok()) written = file.outputPath;
    if (stats.matFiles > 0) {
        if (!written.empty()) written += " and ";
        written += Count(stats.matFiles, "MAT file", "MAT files");
    }
    line += written.empty()
                ? std::string("wrote nothing")
                : "wrote " + written + " (" + Count(stats.bytesWritten, "byte", "bytes") + ")";
    lines.push_back(line + " in " + Seconds(stats.seconds, 3) + " s");
    // Tells which names were used instead and which ones they would have repeated; WarningsOf
    // gives no shared-names warning in this case.
    if (file.materialPrefixChanged) {
        lines.push_back(prefix + "its material names are " + file.materialPrefix + "_*.mat, as " +
                        MaterialPrefix(BaseName(file.outputPath)) +
                        "_*.mat would repeat those of " + file.materialNamesClashWith);
    }
    return lines;
}

// Counts only the files' warnings; DescribeSummary takes the run's own warnings added to this by
// the caller.
int CountWarnings(const RunReport& report) {
    int warnings = 0;
    for (const FileOutcome& file : report.files)
        warnings += static_cast<int>(WarningsOf(file).size());
    return warnings;
}

std::string DescribeSummary(const RunReport& report, int warnings, double seconds) {
    int64_t converted = 0;
    for (const FileOutcome& file : report.files)
        converted += file.converted() ? 1 : 0;
    const auto total = static_cast<int64_t>(report.files.size());
    return "Converted " + WithThousands(converted) + " of " + Count(total, "file", "files") + ", " +
           WithThousands(total - converted) + " failed, " + Count(warnings, "warning", "warnings") +
           ", in " + Seconds(seconds, 2) + " s";
}

}  // namespace kesh

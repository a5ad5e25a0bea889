/*
 * Builds the --report JSON with an ordered_json, so keys appear in the order they are set.
 * ReportJson assembles the root from the program, the version, OptionsJson, the run warnings, one
 * FileJson per outcome (each containing WarningJson objects) and the summary totals. It then dumps
 * the result with two-space indentation.
 */
#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "frontend/run_messages.h"
#include "model/number_text.h"
#include "model/version.h"

namespace kesh {

namespace {

using json = nlohmann::ordered_json;

const char* LimitName(LimitKind kind) {
    switch (kind) {
        case LimitKind::Vertices:
            return "vertices";
        case LimitKind::TextureVertices:
            return "texture-vertices";
        case LimitKind::Faces:
            return "faces";
        case LimitKind::GeometrySets:
            return "geometry-sets";
        case LimitKind::HierarchyNodes:
            return "hierarchy-nodes";
        case LimitKind::NameBytes:
            return "name-bytes";
    }
    // Reached only for a value that no case above names.
    return "other";
}

json WarningJson(const FileWarning& warning) {
    // Adds the fields for the warning's kind. Damaged and no-faces warnings carry only their kind.
    // Every kind ends with the message Describe produces.
    json object;
    switch (warning.kind) {
        case WarningKind::Damaged:
            object["kind"] = "damaged";
            break;
        case WarningKind::EngineLimit:
            object["kind"] = "engine-limit";
            object["limit"] = LimitName(warning.limit.kind);
            object["exceeded"] = warning.limit.exceeded;
            object["largest"] = warning.limit.largest;
            object["most"] = warning.limit.limit;
            break;
        case WarningKind::SharedMaterialNames:
            object["kind"] = "shared-material-names";
            object["prefix"] = warning.prefix;
            object["otherFile"] = warning.otherFile;
            break;
        case WarningKind::ReplacedOutput:
            object["kind"] = "replaced-output";
            object["output"] = warning.output;
            object["otherFile"] = warning.otherFile;
            break;
        case WarningKind::TreeCut:
            object["kind"] = "tree-cut";
            object["depth"] = warning.depth;
            break;
        case WarningKind::NoFaces:
            object["kind"] = "no-faces";
            break;
    }
    object["message"] = Describe(warning);
    return object;
}

json FileJson(const FileOutcome& file) {
    json object;
    object["input"] = file.inputPath;
    object["output"] = file.outputPath;
    object["outcome"] = file.converted() ? "converted" : "failed";
    // All failures are joined into one string with "; ", so ["a", "b"] gives "a; b". With no
    // failures the key is still present, set to null.
    const std::vector<std::string> failures = FailuresOnCommandLine(file);
    if (failures.empty()) {
        object["error"] = nullptr;
    } else {
        std::string error = failures[0];
        for (size_t i = 1; i < failures.size(); ++i)
            error += "; " + failures[i];
        object["error"] = error;
    }
    // Both prefix keys are written only when the file has a material prefix.
    if (!file.materialPrefix.empty()) {
        object["materialPrefix"] = file.materialPrefix;
        object["materialPrefixChanged"] = file.materialPrefixChanged;
    }
    const FileStats& stats = file.stats;
    // Counts as read from the input, kept apart from the counts written below.
    object["read"] = {{"meshes", stats.meshes},
                      {"faces", stats.faces},
                      {"levelsOfDetail", stats.levels},
                      {"textures", stats.textures}};
    object["written"] = {
        {"matFiles", stats.matFiles}, {"matPaths", stats.matPaths}, {"bytes", stats.bytesWritten}};
    object["seconds"] = stats.seconds;
    // With --fit-engine: what fitting changed, one sentence each.
    object["fitChanges"] = file.fitChanges;
    const std::string fitted = DescribeFit(file.fitTally);
    // Null rather than an empty string when DescribeFit has nothing to say.
    object["fitSummary"] = fitted.empty() ? json(nullptr) : json(fitted);
    json warnings = json::array();
    for (const FileWarning& warning : WarningsOf(file))
        warnings.push_back(WarningJson(warning));
    object["warnings"] = std::move(warnings);
    return object;
}

// A path option: null when not given.
json PathOrNull(const std::string& path) {
    return path.empty() ? json(nullptr) : json(path);
}

json OptionsJson(const RunOptions& options) {
    static constexpr const char* kGroups[] = {"red", "gold", "blue", "green"};
    const RunSettings& settings = options.settings;
    json object;
    object["scale"] = TextToDouble(options.scaleText);
    // Groups 0 to 3 are written by name, so 2 becomes "blue". Any other number, such as 7, is
    // written as the number itself.
    object["group"] = settings.textureGroup >= 0 && settings.textureGroup < 4
                          ? json(kGroups[settings.textureGroup])
                          : json(settings.textureGroup);
    object["maxGeo"] = settings.maxGeo;
    // True exactly when the palette offset is the XWA one, which is what --no-xwa turns off.
    object["xwa"] = settings.paletteOffset == kXwaPaletteOffset;
    object["textures"] = settings.allowTextures;
    // Null without textures, because the colour map is then not used.
    object["colourMap"] = settings.allowTextures ? json(settings.colourMapFile) : json(nullptr);
    object["outputDir"] = PathOrNull(settings.outputDir);
    object["matDir"] = PathOrNull(settings.matDir);
    object["recursive"] = options.recursive;
    object["dither"] = settings.dither;
    object["fitEngine"] = settings.fitEngine;
    object["uniqueMatNames"] = settings.uniqueMatNames;
    object["strict"] = options.strict;
    return object;
}

}  // namespace

std::string ReportJson(const RunReport& report, const RunOptions& options,
                       const std::vector<std::string>& runWarnings, double seconds) {
    json root;
    root["program"] = "kesh-convert";
    root["version"] = kVersion;
    root["options"] = OptionsJson(options);
    json warnings = json::array();
    for (const std::string& warning : runWarnings)
        warnings.push_back({{"kind", "run"}, {"message", warning}});
    root["warnings"] = std::move(warnings);
    json files = json::array();
    int64_t converted = 0;
    for (const FileOutcome& file : report.files) {
        files.push_back(FileJson(file));
        // The failed count in the summary is the total minus this converted count.
        converted += file.converted() ? 1 : 0;
    }
    root["files"] = std::move(files);
    const auto total = static_cast<int64_t>(report.files.size());
    // The warning total adds the run's own warnings to the warnings counted across the files,
    // matching the count the command line uses for --strict.
    root["summary"] = {
        {"files", total},
        {"converted", converted},
        {"failed", total - converted},
        {"warnings", CountWarnings(report) + static_cast<int64_t>(runWarnings.size())},
        {"seconds", seconds}};
    // Paths are bytes, not always UTF-8: replace what is not, rather than throw.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace kesh

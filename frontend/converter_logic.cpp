/*
 * Sits between the dialog and a conversion run. It turns the field texts into run settings and
 * lists warnings for fields that did not parse. A run is refused while textures are on and the
 * colour map is not usable. The report goes back to the file list, and the output path of a row
 * can be offered for preview.
 */
#include "frontend/converter_logic.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "frontend/colour_map_check.h"
#include "frontend/dialog_texts.h"
#include "model/number_text.h"
#include "model/paths.h"
#include "model/platform.h"

namespace kesh {
namespace {

std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : Utf8FromPath(folder);
}

}  // namespace

RunSettings SettingsFromFields(bool allowTextures, const DialogFields& fields) {
    RunSettings settings;
    settings.allowTextures = allowTextures;
    // The colour map is only read when textures are on, so a stale field has no effect otherwise.
    if (allowTextures) settings.colourMapFile = fields.colourMap;
    settings.textureGroup = fields.groupPosition;
    settings.maxGeo = TextToInt(fields.maxGeo);
    settings.scale = ScaleFromText(fields.scale);
    // The palette offset follows the checkbox alone. Every run uses one of the two fixed offsets.
    settings.paletteOffset = fields.xwaChecked ? kXwaPaletteOffset : kPlainPaletteOffset;
    settings.fitEngine = fields.fitEngineChecked;
    return settings;
}

std::vector<std::string> FieldWarnings(const DialogFields& fields) {
    std::vector<std::string> warnings;
    if (!IsWholeNumberText(fields.scale, false)) {
        // The shortest text that reads back as the float the run holds, in any locale.
        char value[32] = {};
        // One byte is held back, so the call can never write past the buffer. Only end.ptr bounds
        // the text.
        const auto end =
            std::to_chars(value, value + sizeof value - 1, ScaleFromText(fields.scale));
        warnings.push_back("warning: Scale \"" + fields.scale +
                           "\" is not a number; the run used " + std::string(value, end.ptr));
    }
    const int32_t maxGeo = TextToInt(fields.maxGeo);
    if (!IsWholeNumberText(fields.maxGeo, true)) {
        warnings.push_back("warning: MaxGeo \"" + fields.maxGeo +
                           "\" is not a whole number; the run used " + std::to_string(maxGeo));
    }
    // Checked on the parsed value, so "0" and any text that parses to 0 both give this warning.
    if (maxGeo == 0) {
        warnings.push_back(
            "warning: MaxGeo 0 writes no geometry set: each 3DO file has a hierarchy but no mesh; "
            "give 1 or more, or -1 for all");
    }
    return warnings;
}

std::string ConverterLogic::Title() const {
    return DialogTitle(allowTextures_);
}

ConvertOutcome ConverterLogic::Convert(const DialogFields& fields, const Runner& runner) {
    const RunSettings settings = SettingsFromFields(allowTextures_, fields);
    ConvertOutcome outcome;
    if (settings.allowTextures) {
        // Every MAT file of a batch indexes the colour map: without a whole one they would
        // all come out wrong, so nothing is converted until the field names one.
        outcome.message = ColourMapProblem(settings);
        if (!outcome.message.empty()) return outcome;
    }
    // Read before the runner is called, so the summary names the folder that was current when the
    // run began. It is "." when the folder cannot be read.
    const std::string matFolder = CurrentFolder();
    // Without a runner an empty report is summarised, and the outcome still counts as ran.
    const RunReport report = runner ? runner(settings, files_.paths()) : RunReport{};
    outcome.ran = true;
    const RunSummary summary = SummariseRun(settings, report, matFolder, FieldWarnings(fields));
    files_.ShowResults(summary);
    outcome.message = summary.message;
    return outcome;
}

std::string ConverterLogic::ColourMapTipFor(const std::string& name) const {
    return ColourMapTip(LookUpColourMap(name));
}

std::string ConverterLogic::PreviewModel(size_t row) const {
    if (row >= files_.size()) return {};
    const std::string modelPath = OutputPathFor(files_.paths()[row]);
    std::error_code error;
    // Empty for a row out of range, for a missing output file, for a folder, or when the check
    // fails.
    if (!std::filesystem::is_regular_file(PathFromUtf8(modelPath), error)) return {};
    return modelPath;
}

}  // namespace kesh

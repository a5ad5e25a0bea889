/*
 * Checks the file that the colour map field names by loading it with the colour map's own loader,
 * then turns the result into the field's tooltip and into the message that stops a run. A relative
 * name is resolved against the current directory at the moment of the call, so the same field text
 * can point elsewhere after the directory changes.
 */
#include "frontend/colour_map_check.h"

#include <filesystem>
#include <system_error>

#include "frontend/run_messages.h"
#include "model/platform.h"
#include "run/run.h"
#include "textures/colour_map.h"

namespace kesh {
namespace {

constexpr const char* kArrow = "\xe2\x86\x92";  // U+2192, in UTF-8

// When the absolute path cannot be formed, the name is shown as typed. lexically_normal only
// tidies "." and ".." in the text and does not touch the disk.
std::string Resolve(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(name), error);
    if (error) return name;
    return Utf8FromPath(absolute.lexically_normal());
}

}  // namespace

ColourMapCheck LookUpColourMap(const std::string& name) {
    ColourMapCheck check;
    check.name = name;
    check.resolved = Resolve(name);
    ColourMap map;
    const StageResult loaded = map.Load(name.c_str());
    // State stays Usable only when the load succeeds and reports no damage. A missing file is told
    // apart from any other failure through its system error code.
    if (!loaded) {
        check.systemError = loaded.systemError;
        const bool missing = IsNoSuchFile(loaded.systemError);
        check.state = missing ? ColourMapCheck::State::NotFound : ColourMapCheck::State::CannotOpen;
    } else if (loaded.damaged) {
        check.state = ColourMapCheck::State::TooShort;
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(PathFromUtf8(name), error);
        // When the size cannot be read, 0 bytes is shown.
        check.bytes = error ? 0 : size;
    }
    return check;
}

std::string ColourMapTip(const ColourMapCheck& check) {
    std::string tip = check.name + " " + kArrow + " " + check.resolved;
    switch (check.state) {
        case ColourMapCheck::State::Usable:
            break;
        case ColourMapCheck::State::NotFound:
            tip += ", not found";
            break;
        case ColourMapCheck::State::CannotOpen:
            tip += ", does not open: ";
            tip += SystemErrorText(check.systemError);
            break;
        case ColourMapCheck::State::TooShort:
            tip += ", too short: " + std::to_string(check.bytes) + " of " +
                   std::to_string(kColourMapFileBytes) + " bytes";
            break;
    }
    return tip;
}

std::string ColourMapProblem(const RunSettings& settings) {
    const std::string problem = DescribeColourMap(settings, CheckColourMap(settings));
    // An empty description means the map can be used, or textures are off, so there is nothing to
    // report.
    if (problem.empty()) return {};
    std::string text = problem + ".\nThe name stands for " + Resolve(settings.colourMapFile) + ".";
    // Every MAT file of the run would index the map: the user fixes the field first.
    return text +
           "\nNothing was converted. Correct the colour map's name in its field and press "
           "\"Convert\" again.";
}

}  // namespace kesh

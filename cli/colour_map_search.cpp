/*
 * Picks the colour map file for a run. A named file is used as given. Otherwise the default file
 * name is tried in the current folder, then in the folder of each input, with each folder tried
 * once. The folders tried are recorded in the choice, so that DescribeMissingColourMap can list
 * them when nothing was found.
 */
#include "cli/colour_map_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/platform.h"
#include "run/settings.h"

namespace kesh {

namespace {

constexpr size_t kFoldersNamed = 3;  // a batch from many folders names the first few

// Returns the text before the last slash. "ships/a.opt" gives "ships", "/a.opt" gives "/", and
// "a.opt" gives "", which matches the current folder already in the list.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string InFolder(const std::string& folder) {
    if (folder.empty()) return kDefaultColourMapFile;
    // Adds a slash only when the folder lacks one, so "/" becomes "/" plus the file name rather
    // than a double slash.
    return folder + (folder.back() == '/' ? "" : "/") + kDefaultColourMapFile;
}

}  // namespace

ColourMapChoice ChooseColourMap(const std::string& named, const std::vector<std::string>& inputs) {
    ColourMapChoice choice;
    if (!named.empty()) {
        choice.path = named;
        return choice;
    }
    choice.folders.push_back("");
    for (const std::string& input : inputs) {
        const std::string folder = FolderOf(input);
        if (std::find(choice.folders.begin(), choice.folders.end(), folder) ==
            choice.folders.end()) {
            choice.folders.push_back(folder);
        }
    }
    for (const std::string& folder : choice.folders) {
        std::error_code error;
        if (std::filesystem::exists(PathFromUtf8(InFolder(folder)), error)) {
            choice.path = InFolder(folder);
            break;
        }
    }
    return choice;
}

std::string DescribeMissingColourMap(const ColourMapChoice& choice) {
    std::string text =
        std::string("no colour map: found no ") + kDefaultColourMapFile + " in the current folder";
    // The leading "" entry is the current folder, named separately. Of the other folders at most
    // three are named: with five, three are listed followed by "and 2 more folders".
    const size_t others = choice.folders.empty() ? 0 : choice.folders.size() - 1;
    for (size_t i = 1; i <= std::min(others, kFoldersNamed); ++i)
        text += (i == 1 ? " or in " : ", ") + choice.folders[i];
    if (others > kFoldersNamed) {
        text += " and " + std::to_string(others - kFoldersNamed) + " more folders";
    }
    return text + "; name one with --colour-map FILE";
}

}  // namespace kesh

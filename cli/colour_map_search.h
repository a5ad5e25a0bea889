// Where kesh-convert and kesh-png find the colour map when none is named on the command line.
#pragma once

#include <string>
#include <vector>

namespace kesh {

// The colour map a program uses, and where it looked for one.
struct ColourMapChoice {
    std::string path;  // the file to load; empty when no default file was found
    // Without a named file: the folders looked in, in order ("" for the current folder).
    std::vector<std::string> folders;
};

// `named` when it is not empty. Otherwise the default file, uicolorm.cmp, from the first
// folder that holds it: the current folder, then the folder of each of `inputs` in their
// order, each folder once. The current folder comes first so that a batch converted where
// its colour map lies keeps using that one.
ColourMapChoice ChooseColourMap(const std::string& named, const std::vector<std::string>& inputs);

// Why no default colour map was found, and what to do: "no colour map: found no
// uicolorm.cmp in the current folder or in ships; name one with --colour-map FILE".
std::string DescribeMissingColourMap(const ColourMapChoice& choice);

// The search in words, for --help.
inline constexpr const char* kColourMapSearchHelp =
    "default: uicolorm.cmp in the current folder, else beside the first input that has one";

}  // namespace kesh

// The words both dialogs show, so that the Linux and the Windows dialog say the same.
#pragma once

#include <string>

#include "model/version.h"

namespace kesh {

inline constexpr const char* kDialogTitle = "Kesh - OPT to 3DO Converter";
inline constexpr const char* kTextureTitleSuffix = " - Tex Support";
inline constexpr const char* kAboutTitle = "About Kesh";
inline const std::string kVersionLine = std::string("Kesh Version ") + kVersion;
inline constexpr const char* kCreditLine = "Converts OPT models to 3DO.";
inline constexpr const char* kCreditText =
    "Written and drawn by the Kesh team.\nFree to use, share and change.";
inline constexpr const char* kAboutMenuText = "&About Kesh...";
inline constexpr const char* kGroupNames[] = {"Red (default)", "Gold", "Blue", "Green"};
inline constexpr const char* kFitEngineText = "Fit engine limits";
inline constexpr const char* kFileColumnText = "Filename";
inline constexpr const char* kResultColumnText = "Result";
inline constexpr int kFileColumnWidth = 200;  // pixels
inline constexpr const char* kPreviewText = "Preview";
inline constexpr const char* kRemoveText = "Remove";
inline constexpr const char* kRemoveAllText = "Remove all";

// The main dialog's title: texture support is named in it.
inline std::string DialogTitle(bool allowTextures) {
    return std::string(kDialogTitle) + (allowTextures ? kTextureTitleSuffix : "");
}

}  // namespace kesh

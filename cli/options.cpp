/*
 * Turns kesh-convert's option texts and FILE arguments into checked values, and prepares output
 * folders. Each value check returns an empty string on success and a full message naming the
 * option on failure, so callers only test for emptiness. ExpandInputs, FailuresOnCommandLine,
 * MakeFolder and WhyNotWritable go through PathFromUtf8 or OutputFile, so UTF-8 names reach the
 * file system.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <thread>

#include "frontend/opt_files.h"
#include "frontend/run_messages.h"
#include "model/number_text.h"
#include "model/output_file.h"
#include "model/platform.h"

namespace kesh {

namespace {

std::string Lower(std::string text) {
    // Each char goes through unsigned char, because tolower of a negative char value is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<int32_t> ParseGroup(const std::string& text) {
    static constexpr std::array<const char*, 4> kNames = {"red", "gold", "blue", "green"};
    const std::string lower = Lower(text);
    for (size_t i = 0; i < kNames.size(); ++i) {
        // The position in kNames is the group number, so "GOLD" gives 1 and "2" gives 2. Digits
        // are compared as text, so "02" is refused.
        if (lower == kNames[i] || lower == std::to_string(i)) return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

std::string ScaleProblem(const std::string& text) {
    const std::string example = ": give one such as 0.00243902 or 2.5e-3";
    if (!IsWholeNumberText(text, false)) return "--scale '" + text + "' is not a number" + example;
    // Runs only after the text proved to be a number, so it refuses values such as 1e39 that
    // overflow a 32-bit float.
    if (!std::isfinite(ScaleFromText(text))) {
        return "--scale '" + text + "' is not a finite 32-bit number" + example;
    }
    return {};
}

std::string MaxGeoProblem(const std::string& text) {
    const std::string example = ": give the most geometry sets to write, such as 3, or -1 for all";
    if (!IsWholeNumberText(text, true))
        return "--max-geo '" + text + "' is not a whole number" + example;
    // The C locale is set by main before any option is read.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return "--max-geo '" + text + "' is out of range" + example;
    }
    return {};
}

std::string JobsProblem(const std::string& text) {
    const std::string example = ": give the number of files to convert at once, such as 2";
    if (!IsWholeNumberText(text, true))
        return "--jobs '" + text + "' is not a whole number" + example;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Zero and negative job counts are refused along with overflow, so at least one file is always
    // converted at a time.
    if (errno == ERANGE || value < 1 || value > std::numeric_limits<int32_t>::max()) {
        return "--jobs '" + text + "' is out of range" + example;
    }
    return {};
}

int DefaultJobs() {
    // 0 when the number of processors is not known.
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

std::string MaxGeoWarning(int32_t maxGeo) {
    // Only 0 gets a warning; a negative value means every geometry set.
    if (maxGeo != 0) return {};
    return "--max-geo 0 writes no geometry set: each 3DO file has a hierarchy but no mesh; give "
           "1 or more, or -1 for all";
}

InputList ExpandInputs(const std::vector<std::string>& arguments, bool recursive) {
    namespace fs = std::filesystem;
    InputList list;
    for (const std::string& argument : arguments) {
        std::error_code error;
        // When is_directory fails, error is set and the argument is kept as a file, so the run
        // reports it.
        if (!recursive || !fs::is_directory(PathFromUtf8(argument), error)) {
            list.files.push_back(argument);
            continue;
        }
        const std::vector<std::string> found = OptFilesBelow(argument, error);
        // Files found are kept even when an error is reported. The "no .opt file" warning appears
        // only without an error, so a folder gets at most one warning.
        if (error) {
            list.warnings.push_back(argument + ": cannot read the folder: " + error.message());
        }
        if (found.empty() && !error) {
            list.warnings.push_back(argument + ": no .opt file in the folder");
        }
        list.files.insert(list.files.end(), found.begin(), found.end());
    }
    return list;
}

std::vector<std::string> FailuresOnCommandLine(const FileOutcome& file) {
    std::error_code error;
    // The folder test runs only for a file that could not be opened, so ordinary failures cost no
    // extra file-system call.
    if (file.load.failure == Failure::CannotOpen &&
        std::filesystem::is_directory(PathFromUtf8(file.inputPath), error)) {
        return {"a folder, not an OPT file; -r converts the OPT files below it"};
    }
    return FailuresOf(file);
}

std::string MakeFolder(const std::string& option, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = PathFromUtf8(folder);
    std::filesystem::create_directories(path, error);
    // create_directories also succeeds when the folder already exists. A path that exists as a
    // file may come back with no error code, so is_directory confirms the result and ENOTDIR
    // supplies the reason.
    if (!error && std::filesystem::is_directory(path, error)) return {};
    const std::string reason = error ? error.message() : std::strerror(ENOTDIR);
    return option + " " + folder + ": cannot create the folder: " + reason;
}

std::string WhyNotWritable(const std::string& folder) {
    // A name of the clock and a random number, whose hidden temporary the output file makes
    // and drops again: the check never touches a file of the user's.
    std::random_device random;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string prefix = folder;
    // An empty folder gets no prefix, so the probe is made in the current folder.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    const std::string path =
        prefix + ".kesh-write-check-" + std::to_string(ticks) + "-" + std::to_string(random());
    OutputFile probe;
    const StageResult opened = probe.Open(path);
    if (!opened) return SystemErrorText(opened.systemError);
    // The probe is discarded, never committed, so a successful check leaves nothing behind.
    probe.Discard();
    return {};
}

}  // namespace kesh

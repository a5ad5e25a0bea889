/*
 * Window-free string rules behind the Win32 dialog: splitting NUL-separated lists from the file
 * picker and from WM_COPYDATA, finding a command line's arguments, and turning progress-bar calls
 * into messages. Parts does the splitting for both PickedPaths and SplitPaths, so both stop at the
 * first empty part.
 */
#include "ui/win32/dialog_rules.h"

namespace kesh {
namespace {

// The parts of a NUL-separated list, up to the first empty one.
std::vector<std::wstring> Parts(std::wstring_view data) {
    std::vector<std::wstring> parts;
    while (!data.empty()) {
        const size_t end = data.find(L'\0');
        const std::wstring_view part = data.substr(0, end);
        if (part.empty()) break;
        parts.emplace_back(part);
        // A last part with no NUL after it is still kept, so a list without its final terminator
        // loses nothing.
        if (end == std::wstring_view::npos) break;
        data.remove_prefix(end + 1);
    }
    return parts;
}

}  // namespace

std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
    size_t end = 0;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        end = commandLine.find(L'"', 1);
        end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(L" \t");
        if (end == std::wstring_view::npos) end = commandLine.size();
    }
    // The result keeps its separator: a quoted program name followed by a.opt, or kesh.exe a.opt,
    // both give " a.opt". A quote that is never closed leaves nothing.
    return commandLine.substr(end);
}

std::vector<std::wstring> PickedPaths(std::wstring_view buffer) {
    std::vector<std::wstring> parts = Parts(buffer);
    // One part is already a full path; no parts means nothing was chosen.
    if (parts.size() <= 1) return parts;
    std::wstring folder = parts.front();
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    std::vector<std::wstring> paths;
    for (size_t i = 1; i < parts.size(); ++i)
        paths.push_back(folder + parts[i]);
    return paths;
}

std::wstring JoinPaths(const std::vector<std::wstring>& paths) {
    std::wstring data;
    for (const std::wstring& path : paths) {
        data += path;
        // An empty path in the list would end the list there when it is split again.
        data += L'\0';
    }
    return data;
}

std::vector<std::wstring> SplitPaths(std::wstring_view data) {
    return Parts(data);
}

void ProgressMessages::SetStep(int step) {
    send_(kSetStep, static_cast<uintptr_t>(step), 0);
}

void ProgressMessages::SetRange(uint16_t lower, uint16_t upper) {
    // For 0 to 100 the lParam is 100 << 16, that is 0x640000.
    send_(kSetRange, 0,
          static_cast<intptr_t>(static_cast<uint32_t>(lower) | (uint32_t{upper} << 16)));
}

void ProgressMessages::Step() {
    send_(kStepIt, 0, 0);
    if (repaint_) repaint_();
}

void ProgressMessages::SetPosition(int position) {
    send_(kSetPos, static_cast<uintptr_t>(position), 0);
    if (repaint_) repaint_();
}

}  // namespace kesh

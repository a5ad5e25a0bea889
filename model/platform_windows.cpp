/*
 * Converts text between UTF-8 and the UTF-16 wide strings that Windows calls take, and builds on
 * that for paths, file-name keys, console output and system error messages. Paths are built from
 * the wide form, so names outside the local code page survive the trip. NameTheSameFile compares
 * two names through EntryKey and FileNameKey. SystemErrorText gives the words that result.cpp
 * appends to a failure.
 */
#include "model/platform.h"

#include <windows.h>

#include <cwctype>

namespace kesh {

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Two passes: the first, with no buffer, returns how many wide characters the text needs; the
    // second writes them into a string of exactly that size.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The same two passes as WideFromUtf8, counting UTF-8 bytes instead.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return Utf8FromWide(path.native());
}

// Separators are made alike and letters upper-cased, so "out/a.obj" and "OUT\A.OBJ" give one key.
std::string FileNameKey(std::string_view name) {
    std::wstring wide = WideFromUtf8(name);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    // The system's own upper-case mapping, the one its file systems compare names with.
    if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8FromWide(wide);
}

void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

std::string SystemErrorText(int systemError) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(systemError), 0, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    // With the allocate flag, the system owns the buffer and `length` leaves out the terminator; a
    // failed lookup leaves `message` null and `length` 0, which gives an empty text.
    std::wstring text(message != nullptr ? message : L"", length);
    LocalFree(message);
    // Trailing line breaks and the final period are dropped so the text reads well after "cannot
    // open input: ".
    while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.'))
        text.pop_back();
    if (!text.empty()) return Utf8FromWide(text);
    // Windows' own words for the codes the core sets itself, for a system (as Wine) that
    // has no message for them.
    switch (systemError) {
        case ERROR_FILE_READ_ONLY:
            return "The specified file is read only";
        case kErrorIsDirectory:
            return "An operation is not supported on a directory";
    }
    // The last resort for a code that has no words at all, for example "system error 1234".
    return "system error " + std::to_string(systemError);
}

bool IsNoSuchFile(int systemError) {
    return systemError == ERROR_FILE_NOT_FOUND || systemError == ERROR_PATH_NOT_FOUND ||
           systemError == ERROR_INVALID_NAME;
}

namespace {

// The name in its folder, the folder resolved (which opens only the folder).
std::string EntryKey(const std::string& name) {
    const std::filesystem::path path = PathFromUtf8(name);
    std::error_code error;
    // Only the folder is resolved, so the file itself need not exist. If resolving fails, the name
    // as given is used for the key.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(
        path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error);
    return FileNameKey(error ? name : Utf8FromPath(folder / path.filename()));
}

}  // namespace

// True when both names lead to one key, for example "in.opt" and ".\IN.OPT" run from the same
// folder.
bool NameTheSameFile(const std::string& a, const std::string& b) {
    return EntryKey(a) == EntryKey(b);
}

}  // namespace kesh

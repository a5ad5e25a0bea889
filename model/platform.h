// What differs between Linux and Windows at the edge of the model layer: file names as
// UTF-8, the key under which a file name is compared, the console, and the words of a
// system error. The stages never see these differences; they pass UTF-8 names along.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kesh {

// The file system path for a UTF-8 name, and back. On Linux the bytes pass unchanged
// (a name that is not UTF-8 still names its file); on Windows they are UTF-16, which a
// std::filesystem::path made from a plain string would read in the ANSI code page.
std::filesystem::path PathFromUtf8(std::string_view name);
std::string Utf8FromPath(const std::filesystem::path& path);

// The form in which two names of files in one folder compare equal exactly when they name
// the same file: the name itself on Linux; on Windows, whose file names ignore case, the
// name in upper case with '\\' for '/'.
std::string FileNameKey(std::string_view name);

// Whether two names name one file, found without opening either: on Windows a file opened to
// ask would make another thread's replace of it fail. On Linux the same device and file
// number; on Windows the same name in the same folder, compared as FileNameKey compares.
bool NameTheSameFile(const std::string& a, const std::string& b);

// Makes the console show UTF-8 text as it is written (Windows); nothing on Linux, whose
// terminals take the bytes as they are.
void UseUtf8Console();

// The words for a system error code as StageResult::systemError holds it: errno's
// strerror text on Linux; on Windows the system's message for the code (GetLastError's
// numbering), without its final full stop.
std::string SystemErrorText(int systemError);

// Whether a system error says that the file or a folder on its path does not exist.
bool IsNoSuchFile(int systemError);

#ifdef _WIN32
// ERROR_DIRECTORY_NOT_SUPPORTED, which not every mingw-w64 header names: a folder where a
// file was expected.
inline constexpr int kErrorIsDirectory = 336;

// UTF-8 and Windows' UTF-16, for the wide-character calls at the edges.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
#endif

}  // namespace kesh

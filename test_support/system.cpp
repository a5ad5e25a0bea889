/*
 * Gives the tests one interface over POSIX and Windows: the system error numbers the core reports,
 * a read-only switch, folder creation, and running a child program with its standard output and
 * error captured together. On Linux the program runs through popen under the shell. On Windows the
 * argument line is split into words the way the shell would split it, and each word is quoted
 * again for CreateProcessW. The child writes into an inherited pipe, which the parent drains
 * before waiting for the child to exit.
 */
#include "test_support/system.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "model/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#endif

namespace kesh::test {

#ifdef _WIN32

const int kNoSuchFile = ERROR_FILE_NOT_FOUND;
const int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
const int kIsDirectory = kErrorIsDirectory;
const int kReadOnly = ERROR_FILE_READ_ONLY;
const int kNotRegular = ERROR_NOT_SUPPORTED;

int SetReadOnly(const std::string& path, bool readOnly) {
    const std::wstring name = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A missing path fails here, before any attribute is written.
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    // Only the read-only bit changes; the file's other attributes are kept.
    const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                  : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(name.c_str(), wanted) ? 0 : -1;
}

namespace {

// The words of a shell command line: white space separates them, single quotes group.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        // Inside quotes every character, spaces included, joins the word until the closing quote.
        // There is no escape character.
        if (quoted) {
            if (c == '\'') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '\'') {
            // An opening quote starts a word even with nothing in it, so a pair of quotes alone
            // yields one empty word, as the shell passes it. a'b c'd yields the single word ab cd.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring QuotedArgument(const std::wstring& argument) {
    // A word with no space, tab or double quote passes unquoted. An empty word is always quoted so
    // that it survives as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a double quote. There each one is doubled and one more
        // escapes the quote, so two backslashes and a quote become five backslashes and the quote.
        // Elsewhere backslashes are copied as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::string& arguments,
                         const std::string& workDir) {
    ProgramResult result;
    std::wstring commandLine = QuotedArgument(WideFromUtf8(program));
    for (const std::string& word : Words(arguments))
        commandLine += L" " + QuotedArgument(WideFromUtf8(word));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // If the pipe cannot be made, the result keeps status -1 and empty output.
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    // The read end stays with the parent; the child inherits only the write end and the input.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The NUL device, opened inheritable, is standard input, so the child reads end of file at
    // once.
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const std::wstring folder = WideFromUtf8(workDir);
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, folder.c_str(), &startup, &process);
    // The parent's copies of the write end and the input are closed right after creation. Once the
    // child exits no write end is left open, and ReadFile reports the end of the pipe.
    CloseHandle(writeEnd);
    CloseHandle(input);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    std::array<char, 4096> chunk{};
    DWORD got = 0;
    // The pipe is read to its end before the wait. Otherwise a child that filled the pipe would
    // block while the parent waited for it.
    while (ReadFile(readEnd, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
           got > 0)
        result.output.append(chunk.data(), got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    // status stays -1 if the exit code cannot be read.
    if (GetExitCodeProcess(process.hProcess, &status)) result.status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Standard output and error are text streams on Windows, whose lines end in CR LF; the
    // tests compare the lines.
    std::string lines;
    for (size_t i = 0; i < result.output.size(); ++i) {
        // A CR is dropped only when an LF follows it, so a lone CR, as a progress line uses to
        // redraw itself, survives. The last byte is kept whatever it is.
        if (result.output[i] != '\r' || i + 1 == result.output.size() ||
            result.output[i + 1] != '\n')
            lines += result.output[i];
    }
    result.output = lines;
    return result;
}

#else

const int kNoSuchFile = ENOENT;
const int kNoSuchFolder = ENOENT;
const int kIsDirectory = EISDIR;
const int kReadOnly = EACCES;
const int kNotRegular = EINVAL;

int SetReadOnly(const std::string& path, bool readOnly) {
    // The path goes to chmod as given; 0640 makes the file writable again for its owner.
    return chmod(path.c_str(), readOnly ? 0444 : 0640);
}

ProgramResult RunProgram(const std::string& program, const std::string& arguments,
                         const std::string& workDir) {
    // The work folder and the program are single-quoted for the shell. The arguments are passed as
    // they are, so the shell splits and unquotes them.
    return RunShellCommand("cd '" + workDir + "' && '" + program + "' " + arguments);
}

ProgramResult RunShellCommand(const std::string& command) {
    ProgramResult result;
    // Standard error joins standard output, and standard input reads from /dev/null.
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk{};
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // A child ended by a signal rather than by exit gives -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

#endif

int MakeDir(const std::string& path) {
    std::error_code error;
    // create_directory returns false, and so -1, when the folder already exists as well as on
    // error.
    return std::filesystem::create_directory(PathFromUtf8(path), error) ? 0 : -1;
}

}  // namespace kesh::test

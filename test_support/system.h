// What the tests need from the system on both Linux and Windows: folders, read-only files,
// the error codes the core reports, and running a program to read what it prints.
#pragma once

#include <string>

namespace kesh::test {

// The system error codes StageResult::systemError holds for these cases (errno on Linux,
// GetLastError's numbering on Windows).
extern const int kNoSuchFile;    // the file is not there
extern const int kNoSuchFolder;  // a folder on the file's path is not there
extern const int kIsDirectory;   // a folder where a file was expected
extern const int kReadOnly;      // a read-only file that is not replaced
extern const int kNotRegular;    // neither a file nor a folder (a FIFO, a device)

// Makes the folder `path`; 0 on success, as mkdir returns.
int MakeDir(const std::string& path);

// Makes a file read-only (mode 0444 on Linux, the read-only attribute on Windows), or
// writable again (0640, the attribute cleared); 0 on success.
int SetReadOnly(const std::string& path, bool readOnly);

struct ProgramResult {
    int status = -1;     // the exit status, -1 when the program did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs `program` with `arguments` in `workDir`, standard input empty and standard error
// not a terminal. `arguments` is a command line as a POSIX shell reads it, words quoted
// with single quotes where they hold spaces; on Linux the shell runs it, on Windows it is
// split into the words and passed to CreateProcessW, and the CR LF that ends its text lines
// is read as LF.
ProgramResult RunProgram(const std::string& program, const std::string& arguments,
                         const std::string& workDir = ".");

#ifndef _WIN32
// Runs a POSIX shell command line, standard error into standard output and no standard
// input, for tests that need the shell itself.
ProgramResult RunShellCommand(const std::string& command);
#endif

}  // namespace kesh::test

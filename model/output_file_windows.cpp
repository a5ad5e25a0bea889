// The Windows side of OutputFile; TemporaryNameFor is shared with Linux in output_file.cpp.
#define _CRT_RAND_S  // rand_s, the system's random numbers, from stdlib.h
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "model/output_file.h"
#include "model/platform.h"

namespace kesh {

namespace {

constexpr size_t kUniqueChars = 6;
constexpr int kAttempts = 100;

// Six characters from [0-9a-z], random where the system gives randomness.
std::string UniqueChars(int attempt) {
    std::string text(kUniqueChars, '0');
    for (size_t i = 0; i < kUniqueChars; ++i) {
        unsigned random = 0;
        if (rand_s(&random) != 0) {
            random = (GetCurrentProcessId() * 31u + static_cast<unsigned>(attempt)) >> (4 * i);
        }
        text[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[random % 36];
    }
    return text;
}

StageResult LastError(Failure failure) {
    return Fail(failure, static_cast<int>(GetLastError()));
}

// Whether another program holds `target` open without letting it be deleted, which is what
// keeps a file from being replaced; Windows reports that to MoveFileEx as "Access is
// denied", which would send the user looking at permissions.
bool HeldOpenByAnotherProgram(const std::wstring& target) {
    const HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

StageResult OutputFile::Open(const std::string& path) {
    Discard();
    error_ = {};
    target_ = path;
    attributes_ = 0;

    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            return error_ = Fail(Failure::CannotCreate, kErrorIsDirectory);
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            return error_ = Fail(Failure::CannotCreate, ERROR_FILE_READ_ONLY);
        }
        attributes_ = attributes;
    }

    DWORD error = ERROR_FILE_EXISTS;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        temp_ = TemporaryNameFor(path, UniqueChars(attempt));
        handle = CreateFileW(WideFromUtf8(temp_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
        error = handle != INVALID_HANDLE_VALUE ? 0 : GetLastError();
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        temp_.clear();
        return error_ = Fail(Failure::CannotCreate, static_cast<int>(error));
    }
    // Handles are not inherited unless asked for: a program the caller starts meanwhile
    // does not keep the temporary open.
    handle_ = handle;
    return {};
}

StageResult OutputFile::Write(const void* data, size_t size) {
    if (!error_.ok()) return error_;
    if (handle_ == nullptr) return error_ = Fail(Failure::CannotWrite, ERROR_INVALID_HANDLE);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_, p, chunk, &written, nullptr)) {
            return error_ = LastError(Failure::CannotWrite);
        }
        if (written == 0) return error_ = Fail(Failure::CannotWrite, ERROR_DISK_FULL);
        p += written;
        size -= written;
    }
    return {};
}

StageResult OutputFile::Commit() {
    if (!error_.ok()) {
        Discard();
        return error_;
    }
    if (handle_ == nullptr) return error_ = Fail(Failure::CannotWrite, ERROR_INVALID_HANDLE);
    const HANDLE handle = handle_;
    handle_ = nullptr;
    if (!CloseHandle(handle)) {
        error_ = LastError(Failure::CannotWrite);
        Discard();
        return error_;
    }
    const std::wstring temp = WideFromUtf8(temp_);
    // The file shows as the one it replaces did (or as a plain new file) once it is there.
    SetFileAttributesW(temp.c_str(), attributes_ != 0 ? attributes_ : FILE_ATTRIBUTE_NORMAL);
    const std::wstring target = WideFromUtf8(target_);
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = LastError(Failure::CannotCreate);
        if (error_.systemError == ERROR_ACCESS_DENIED && HeldOpenByAnotherProgram(target)) {
            error_.systemError = ERROR_SHARING_VIOLATION;
        }
        Discard();
        return error_;
    }
    temp_.clear();
    return {};
}

void OutputFile::Discard() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (!temp_.empty()) {
        const std::wstring temp = WideFromUtf8(temp_);
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temp.c_str());
        temp_.clear();
    }
}

}  // namespace kesh

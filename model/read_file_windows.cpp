#include <windows.h>

#include <algorithm>

#include "model/platform.h"
#include "model/read_file.h"

namespace kesh {

namespace {

StageResult LastError() {
    return Fail(Failure::CannotOpen, static_cast<int>(GetLastError()));
}

StageResult ReadOpenFile(HANDLE handle, FileBytes& file, size_t limit) {
    // A pipe or a device is refused without waiting for it, as on Linux.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return Fail(Failure::CannotOpen, ERROR_NOT_SUPPORTED);
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle, &length)) return LastError();
    const size_t size = std::min(static_cast<size_t>(length.QuadPart), limit);
    file.data = std::make_unique_for_overwrite<uint8_t[]>(size);
    while (file.size < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - file.size, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, file.data.get() + file.size, chunk, &got, nullptr))
            return LastError();
        if (got == 0) break;  // the file shrank since it was measured
        file.size += got;
    }
    return {};
}

}  // namespace

// The bytes as they are on the disk: the file is read as binary, never as text.
StageResult ReadFile(const char* path, FileBytes& file, size_t limit) {
    file = {};
    if (path == nullptr) return Fail(Failure::CannotOpen, ERROR_INVALID_PARAMETER);
    const std::wstring name = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(Failure::CannotOpen, kErrorIsDirectory);
    }
    // Other programs may go on reading and writing the file meanwhile, as on Linux.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    const StageResult result = ReadOpenFile(handle, file, limit);
    CloseHandle(handle);
    if (!result) file = {};
    return result;
}

}  // namespace kesh

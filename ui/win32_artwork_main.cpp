// Writes the Windows dialog's pictures, kesh.ico and about.bmp, into the folder given as the
// only argument (the target regenerate-win32-artwork: ui/win32/, beside kesh.rc).
#include <cstdio>
#include <string>
#include <vector>

#include "ui/win32_artwork.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesh-win32-artwork OUTPUT-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!Write(folder + "/kesh.ico", kesh::Win32IconFile()) ||
        !Write(folder + "/about.bmp", kesh::Win32AboutBitmapFile())) {
        std::fprintf(stderr, "kesh-win32-artwork: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

/*
 * Makes and removes per-test scratch folders, switches the current folder for a scope, and reads,
 * writes and lists files for tests. Paths pass between strings and std::filesystem paths through
 * PathFromUtf8 and Utf8FromPath.
 */
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "model/platform.h"

namespace kesh::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // mkdtemp's pattern, made by hand because Windows has no mkdtemp.
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    // Up to 100 tries. create_directory returns false without an error for a name already taken,
    // so a clash just draws a new name. path_ is set only by a successful creation, which ends the
    // loop.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string name = "kesh-test-";
        for (int i = 0; i < 6; ++i)
            name += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
        std::error_code error;
        if (fs::create_directory(base / name, error)) path_ = Utf8FromPath(base / name);
    }
    if (path_.empty()) throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests may make parts of the tree read-only; give write access back before removing.
    const fs::path path = PathFromUtf8(path_);
    // The error_code overloads keep the destructor from throwing, and the walk stops at the first
    // error. Permission is added to an entry before increment opens it, so the walk can go down
    // into a folder whose mode refused reading.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// previous_ is taken in the initializer, before the change. If current_path throws, the object is
// never made and nothing is restored.
CurrentDir::CurrentDir(const std::string& path) : previous_(Utf8FromPath(fs::current_path())) {
    fs::current_path(PathFromUtf8(path));
}

CurrentDir::~CurrentDir() {
    std::error_code ec;
    // Errors are reported through ec, so the destructor does not throw when the old folder is
    // gone.
    fs::current_path(PathFromUtf8(previous_), ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Binary mode keeps every byte, CR included; an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The check comes after writing: a stream that failed to open also fails the write, so one
    // check covers both.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool FileExists(const std::string& path) {
    return fs::exists(PathFromUtf8(path));
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    // Throws when the folder cannot be read. The sort is by byte value, so upper case sorts before
    // lower case.
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(path))) {
        names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteColourMap(const std::string& path, size_t bytes) {
    std::vector<uint8_t> cmp(bytes, 0);
    // Byte i from 64 on holds (i - 64) / 3, so each three-byte entry is one grey. Bytes 64-66 hold
    // 0 and 67-69 hold 1; with 832 bytes the last entry, 829-831, holds 255. The first 64 bytes
    // stay zero.
    for (size_t i = 64; i < bytes; ++i)
        cmp[i] = static_cast<uint8_t>((i - 64) / 3);
    WriteFileBytes(path, cmp);
}

}  // namespace kesh::test

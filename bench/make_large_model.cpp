// Writes the large benchmark model as an OPT file (its folder created when missing):
//   make_large_model OUT.opt [FACES [MESHES [LODS]]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "test_support/large_model.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: make_large_model OUT.opt [FACES [MESHES [LODS]]]\n");
        return 2;
    }
    kesh::bench::LargeModelShape shape;
    // FACES is taken as parsed, so text that is not a number gives 0. MESHES and LODS are raised
    // to at least 1.
    if (argc >= 3) shape.faces = std::atoi(argv[2]);
    if (argc >= 4) shape.meshes = std::max(1, std::atoi(argv[3]));
    if (argc >= 5) shape.lods = std::max(1, std::atoi(argv[4]));
    // Every mesh in every level needs at least one face. For example, 40 meshes and 3 levels need
    // a FACES of at least 120.
    if (shape.faces < shape.meshes * shape.lods) {
        std::fprintf(stderr, "make_large_model: FACES must be at least %d\n",
                     shape.meshes * shape.lods);
        return 2;
    }
    const std::vector<uint8_t> bytes = kesh::bench::MakeLargeOpt(shape);
    const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
    std::error_code error;
    // A bare file name has an empty parent path, so no folder is created and `error` stays clear.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_large_model: %s: cannot create the folder: %s\n",
                     folder.string().c_str(), error.message().c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    // A failed open, a short write or a failing close each report through perror and give exit
    // status 1.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

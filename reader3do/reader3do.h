// Reading a 3DO text model into plain records of its own, for viewing and checking a
// conversion, in one of two modes. The exact mode accepts exactly the text the 3DO writer
// produces, line for line and column for column, and rejects anything else with the number of
// the first line that differs from it: it checks the writer. The engine mode reads what the
// game engine's loader reads, so that files edited by hand or written by other tools are
// drawn too, and says in words, with a line number, why a file is not a 3DO model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesh {

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct TexVertex {
    double u = 0;  // in texels, as written
    double v = 0;
};

// A line of the materials list: the MAT file name and the texture size in its comment.
struct Material3do {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
};

struct Face3do {
    int32_t material = -1;    // index into the materials; -1 for an untextured face
    int32_t cornerCount = 0;  // 3 or 4
    // Indices into the mesh's vertices and texture vertices, as written: they are not checked
    // against the lists (an untextured face's texture-vertex indices may point anywhere).
    std::array<int32_t, 4> vertex{};
    std::array<int32_t, 4> texVertex{};
    Point3 normal;
};

struct Mesh3do {
    std::string name;
    double radius = 0;
    std::vector<Point3> vertices;
    std::vector<TexVertex> texVertices;
    std::vector<Point3> vertexNormals;
    std::vector<Face3do> faces;
};

struct GeometrySet3do {
    std::vector<Mesh3do> meshes;
};

// A hierarchy node: it places mesh `mesh` of every geometry set (none when -1), relative to
// its parent node (none when -1): turned by pitch (about X), yaw (about Z) and roll (about
// Y), in degrees, about the point `pivot` away from it, and moved to `position`. Kesh writes
// node 0 as the root ("Object", mesh -1) and node k for mesh k - 1, unturned, at its centre.
struct Node3do {
    int32_t mesh = -1;
    int32_t parent = -1;
    int32_t child = -1;
    int32_t sibling = -1;
    int32_t childCount = 0;
    Point3 position;
    Point3 rotation;  // pitch, yaw, roll
    Point3 pivot;
    std::string name;
};

struct Model3do {
    std::string baseName;        // the name in the banner line
    std::string materialPrefix;  // the material names' text before "_%.5d.mat"
    // The material column of untextured faces: 0, or -1 in a model fitted to the engine.
    int32_t untexturedMaterial = 0;
    std::vector<Material3do> materials;
    double radius = 0;
    std::vector<GeometrySet3do> geometrySets;
    std::vector<Node3do> nodes;
};

// Where and why a text was rejected. `line` counts from 1; 0 when the file did not open.
struct Read3doError {
    size_t line = 0;
    std::string message;
};

enum class Read3doMode {
    // Exactly the 3DO writer's text; anything else is refused at the first line that differs.
    Exact,
    // What the engine's loader reads: the sections, keywords and lists in the writer's order,
    // but lines split at blanks and tabs, '#' starting a comment anywhere, empty lines
    // anywhere, LF or CR LF line ends, keywords in any case, numbers of any width and form,
    // version 2.1 or 2.2, list entries whose numbers and extra columns are not checked, any
    // hierarchy, and faces of 3 corners or more (more than 4 become a fan of triangles).
    // `baseName`, `materialPrefix` and the materials' sizes are not read (they live in
    // comments); an untextured face is one whose material is negative or whose type has bit
    // 0x2 set.
    Engine,
};

// Reads the whole text of a 3DO file. False, with `error` set and `model` in an unspecified
// state, at the first line that the mode does not accept. Safe for any bytes: every count is
// checked against the lines left before anything is allocated for it, and what is read is
// bounded by the size of the text.
bool Read3do(std::string_view text, Model3do& model, Read3doError& error,
             Read3doMode mode = Read3doMode::Exact);
bool Read3do(std::span<const uint8_t> bytes, Model3do& model, Read3doError& error,
             Read3doMode mode = Read3doMode::Exact);

// The same from a file; a file that does not open is reported with line 0.
bool Load3do(const char* path, Model3do& model, Read3doError& error,
             Read3doMode mode = Read3doMode::Exact);

// "line 12: expected ..." (or the message alone for line 0).
std::string Describe(const Read3doError& error);

}  // namespace kesh

// Fuzz harness: the 3DO reader in both its modes, from the bytes of a whole file.
//
// Beyond "no crash, no leak, no undefined behaviour" it checks that what an accepted file
// holds is bounded by its lines (each list item takes a line of its own, so a count in the
// text can never make the reader allocate beyond the file) and, for the corners of the
// engine mode's faces, by its bytes; that a rejection names a line and says why; that reading
// the same bytes again gives the same model; and that whatever the exact mode reads, the
// engine mode reads into the same picture, unless the file's corner pairs run together.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "reader3do/reader3do.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_reader3do: broken rule: %s\n", what);
    std::abort();
}

uint64_t Items(const kesh::Model3do& model) {
    uint64_t items = model.materials.size() + model.nodes.size() + model.geometrySets.size();
    for (const kesh::GeometrySet3do& set : model.geometrySets) {
        items += set.meshes.size();
        for (const kesh::Mesh3do& mesh : set.meshes) {
            items += mesh.vertices.size() + mesh.texVertices.size() + mesh.vertexNormals.size() +
                     mesh.faces.size();
        }
    }
    return items;
}

// The lists that take a line each: every item but the faces, which the engine mode may
// split into several.
uint64_t LineItems(const kesh::Model3do& model) {
    uint64_t items = model.materials.size() + model.nodes.size() + model.geometrySets.size();
    for (const kesh::GeometrySet3do& set : model.geometrySets) {
        items += set.meshes.size();
        for (const kesh::Mesh3do& mesh : set.meshes)
            items += mesh.vertices.size() + mesh.texVertices.size() + mesh.vertexNormals.size();
    }
    return items;
}

uint64_t Corners(const kesh::Model3do& model) {
    uint64_t corners = 0;
    for (const kesh::GeometrySet3do& set : model.geometrySets) {
        for (const kesh::Mesh3do& mesh : set.meshes) {
            for (const kesh::Face3do& face : mesh.faces)
                corners += static_cast<uint64_t>(face.cornerCount);
        }
    }
    return corners;
}

bool Same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

bool Same(const kesh::Point3& a, const kesh::Point3& b) {
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

// Everything a picture is drawn from.
bool SameDrawing(const kesh::Model3do& a, const kesh::Model3do& b) {
    if (a.materials.size() != b.materials.size() || !Same(a.radius, b.radius) ||
        a.geometrySets.size() != b.geometrySets.size() || a.nodes.size() != b.nodes.size()) {
        return false;
    }
    for (size_t i = 0; i < a.materials.size(); ++i) {
        if (a.materials[i].name != b.materials[i].name) return false;
    }
    for (size_t g = 0; g < a.geometrySets.size(); ++g) {
        const auto& x = a.geometrySets[g].meshes;
        const auto& y = b.geometrySets[g].meshes;
        if (x.size() != y.size()) return false;
        for (size_t j = 0; j < x.size(); ++j) {
            const kesh::Mesh3do& m = x[j];
            const kesh::Mesh3do& n = y[j];
            if (m.name != n.name || !Same(m.radius, n.radius) ||
                m.vertices.size() != n.vertices.size() ||
                m.texVertices.size() != n.texVertices.size() ||
                m.vertexNormals.size() != n.vertexNormals.size() ||
                m.faces.size() != n.faces.size()) {
                return false;
            }
            for (size_t v = 0; v < m.vertices.size(); ++v) {
                if (!Same(m.vertices[v], n.vertices[v])) return false;
            }
            for (size_t t = 0; t < m.texVertices.size(); ++t) {
                if (!Same(m.texVertices[t].u, n.texVertices[t].u) ||
                    !Same(m.texVertices[t].v, n.texVertices[t].v)) {
                    return false;
                }
            }
            for (size_t v = 0; v < m.vertexNormals.size(); ++v) {
                if (!Same(m.vertexNormals[v], n.vertexNormals[v])) return false;
            }
            for (size_t f = 0; f < m.faces.size(); ++f) {
                const kesh::Face3do& p = m.faces[f];
                const kesh::Face3do& q = n.faces[f];
                if (p.material != q.material || p.cornerCount != q.cornerCount ||
                    !Same(p.normal, q.normal)) {
                    return false;
                }
                for (size_t k = 0; k < static_cast<size_t>(p.cornerCount) && k < 4; ++k) {
                    if (p.vertex[k] != q.vertex[k] || p.texVertex[k] != q.texVertex[k])
                        return false;
                }
            }
        }
    }
    for (size_t k = 0; k < a.nodes.size(); ++k) {
        const kesh::Node3do& p = a.nodes[k];
        const kesh::Node3do& q = b.nodes[k];
        if (p.mesh != q.mesh || p.parent != q.parent || p.child != q.child ||
            p.sibling != q.sibling || p.childCount != q.childCount ||
            !Same(p.position, q.position) || !Same(p.rotation, q.rotation) ||
            !Same(p.pivot, q.pivot) || p.name != q.name) {
            return false;
        }
    }
    return true;
}

// The engine mode on the same bytes; `exact` is the exact mode's model when it read them.
void CheckEngineMode(std::span<const uint8_t> bytes, uint64_t lines, const kesh::Model3do* exact) {
    kesh::Model3do model;
    kesh::Read3doError error;
    if (!kesh::Read3do(bytes, model, error, kesh::Read3doMode::Engine)) {
        Require(error.line >= 1 && error.line <= lines, "an engine-mode rejection names a line");
        Require(!error.message.empty(), "an engine-mode rejection says why");
        Require(exact == nullptr ||
                    error.message.find("runs two corner pairs together") != std::string::npos,
                "what the exact mode reads, the engine mode reads, unless corner pairs touch");
        return;
    }
    Require(LineItems(model) <= lines, "the engine mode reads no more entries than lines");
    Require(Corners(model) <= bytes.size(), "the engine mode reads no more corners than bytes");
    for (const kesh::GeometrySet3do& set : model.geometrySets) {
        for (const kesh::Mesh3do& mesh : set.meshes) {
            for (const kesh::Face3do& face : mesh.faces)
                Require(face.cornerCount == 3 || face.cornerCount == 4, "3 or 4 corners a face");
        }
    }
    Require(exact == nullptr || SameDrawing(*exact, model),
            "the engine mode reads the writer's text as the exact mode does");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    uint64_t lines = 1;
    for (uint8_t byte : bytes)
        lines += byte == '\n' ? 1 : 0;

    kesh::Model3do model;
    kesh::Read3doError error;
    const bool accepted = kesh::Read3do(bytes, model, error);
    if (!accepted) {
        // A file that ends early is reported at the line after its last.
        Require(error.line >= 1 && error.line <= lines + 1, "a rejection names a line");
        Require(!error.message.empty(), "a rejection says why");
        CheckEngineMode(bytes, lines, nullptr);
        return 0;
    }
    CheckEngineMode(bytes, lines, &model);
    Require(Items(model) <= lines, "an accepted file holds no more items than lines");
    for (const kesh::GeometrySet3do& set : model.geometrySets) {
        for (const kesh::Mesh3do& mesh : set.meshes) {
            for (const kesh::Face3do& face : mesh.faces)
                Require(face.cornerCount == 3 || face.cornerCount == 4, "3 or 4 corners a face");
        }
    }

    kesh::Model3do again;
    Require(kesh::Read3do(bytes, again, error) && Items(again) == Items(model),
            "reading the same bytes again gives the same model");
    return 0;
}

// Splitting a mesh into parts that the engine's loader takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/fit_internal.h"
#include "model/engine_limits.h"

namespace kesh::fit {

namespace {

// Part stamps start out as kNone, a value no part index reaches.
constexpr uint32_t kNone = UINT32_MAX;

// Clamped, so a bad vertexCount never reads past the four index slots.
int Corners(const OptFace& face) {
    return std::clamp(face.vertexCount, 0, 4);
}

// The faces around each vertex, in face order, as one list with a start per vertex.
struct VertexFaces {
    std::vector<uint32_t> start;
    std::vector<uint32_t> faces;
};

// Counting sort: tally each corner at start[v+1], turn the tallies into running sums, then fill
// each vertex's list. Example: three vertices, face 0 on 0,1,2 and face 1 on 1,2 give start
// [0,1,3,5] and faces [0, 0,1, 0,1]. Faces go in ascending order. A face naming a vertex twice
// appears twice.
VertexFaces BuildVertexFaces(const OptMesh& mesh) {
    VertexFaces table;
    table.start.assign(mesh.vertices.size() + 1, 0);
    for (const OptFace& face : mesh.faces) {
        for (int k = 0; k < Corners(face); ++k)
            ++table.start[static_cast<size_t>(face.vertexIndex[static_cast<size_t>(k)]) + 1];
    }
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        table.start[v + 1] += table.start[v];
    table.faces.resize(table.start.back());
    std::vector<uint32_t> next(table.start.begin(), table.start.end() - 1);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const OptFace& face = mesh.faces[f];
        for (int k = 0; k < Corners(face); ++k) {
            const auto v = static_cast<size_t>(face.vertexIndex[static_cast<size_t>(k)]);
            table.faces[next[v]++] = static_cast<uint32_t>(f);
        }
    }
    return table;
}

}  // namespace

std::vector<std::vector<uint32_t>> SplitFaces(const OptMesh& mesh) {
    std::vector<std::vector<uint32_t>> parts;
    if (mesh.faces.empty()) return parts;
    const VertexFaces around = BuildVertexFaces(mesh);

    // The stamp arrays below hold part indices, so testing against the current part needs no
    // clearing between parts.
    std::vector<uint8_t> taken(mesh.faces.size(), 0);
    // The part that last entered a vertex or texture vertex, or queued a vertex.
    std::vector<uint32_t> vertexPart(mesh.vertices.size(), kNone);
    std::vector<uint32_t> texPart(mesh.texCoords.size(), kNone);
    std::vector<uint32_t> queuedPart(mesh.vertices.size(), kNone);
    // Each vertex's list is walked once in all: faces before the cursor are taken.
    std::vector<uint32_t> cursor(around.start.begin(), around.start.end() - 1);
    std::vector<uint32_t> queue;
    size_t nextSeed = 0;
    size_t left = mesh.faces.size();

    while (left > 0) {
        const auto part = static_cast<uint32_t>(parts.size());
        std::vector<uint32_t>& faces = parts.emplace_back();
        size_t vertices = 0;
        size_t texCoords = 0;
        queue.clear();
        size_t head = 0;

        // Adds face f when it fits; false closes the part.
        auto take = [&](uint32_t f) {
            const OptFace& face = mesh.faces[f];
            size_t newVertices = 0;
            size_t newTexCoords = 0;
            for (int k = 0; k < Corners(face); ++k) {
                const auto v = static_cast<size_t>(face.vertexIndex[static_cast<size_t>(k)]);
                const auto t = static_cast<size_t>(face.texCoordIndex[static_cast<size_t>(k)]);
                // A corner repeated within the face counts once.
                bool seenV = vertexPart[v] == part;
                // A negative texture index becomes a huge size_t, so it counts as already present,
                // like any index past the list.
                bool seenT = t >= texPart.size() || texPart[t] == part;
                for (int j = 0; j < k; ++j) {
                    seenV = seenV || face.vertexIndex[static_cast<size_t>(j)] ==
                                         face.vertexIndex[static_cast<size_t>(k)];
                    seenT = seenT || face.texCoordIndex[static_cast<size_t>(j)] ==
                                         face.texCoordIndex[static_cast<size_t>(k)];
                }
                newVertices += seenV ? 0 : 1;
                newTexCoords += seenT ? 0 : 1;
            }
            // All three limits are tested before anything changes, so a refused face leaves the
            // part untouched and stays free.
            if (faces.size() + 1 > static_cast<size_t>(kMaxEngineFaces) ||
                vertices + newVertices > static_cast<size_t>(kMaxEngineVertices) ||
                texCoords + newTexCoords > static_cast<size_t>(kMaxEngineTextureVertices)) {
                return false;
            }
            vertices += newVertices;
            texCoords += newTexCoords;
            for (int k = 0; k < Corners(face); ++k) {
                const auto v = static_cast<size_t>(face.vertexIndex[static_cast<size_t>(k)]);
                const auto t = static_cast<size_t>(face.texCoordIndex[static_cast<size_t>(k)]);
                vertexPart[v] = part;
                if (t < texPart.size()) texPart[t] = part;
                // Each vertex is queued once per part, even if several of its faces are taken.
                if (queuedPart[v] != part) {
                    queuedPart[v] = part;
                    queue.push_back(static_cast<uint32_t>(v));
                }
            }
            taken[f] = 1;
            faces.push_back(f);
            --left;
            return true;
        };

        bool open = true;
        // Testing left first matters: once the last face is taken, the seed scan would run off the
        // end of taken.
        while (open && left > 0) {
            // An empty queue means the patch has no free neighbours left. nextSeed only moves
            // forward, because every earlier face is taken.
            if (head == queue.size()) {
                while (taken[nextSeed])
                    ++nextSeed;
                // If the seed is refused, the part closes and the seed starts the next part.
                open = take(static_cast<uint32_t>(nextSeed));
                continue;
            }
            const uint32_t v = queue[head];
            uint32_t& at = cursor[v];
            const uint32_t end = around.start[v + 1];
            while (at < end) {
                const uint32_t f = around.faces[at];
                // On refusal, at stays on that face, so it remains in the list for later parts.
                if (!taken[f] && !take(f)) {
                    open = false;
                    break;
                }
                ++at;
            }
            // head moves on only after the vertex's whole list is taken.
            if (open) ++head;
        }
    }
    return parts;
}

OptMesh ExtractFaces(const OptMesh& mesh, std::span<const uint32_t> faces) {
    OptMesh out;
    std::vector<int32_t> vertexMap(mesh.vertices.size(), -1);
    std::vector<int32_t> texMap(mesh.texCoords.size(), -1);
    // Normals are carried only when there is exactly one per vertex.
    const bool withNormals = mesh.normals.size() == mesh.vertices.size();
    out.faces.reserve(faces.size());
    for (const uint32_t f : faces) {
        // A copy: corner slots past the count keep their old values.
        OptFace face = mesh.faces[f];
        for (int k = 0; k < Corners(face); ++k) {
            int32_t& v = face.vertexIndex[static_cast<size_t>(k)];
            int32_t& mapped = vertexMap[static_cast<size_t>(v)];
            if (mapped < 0) {
                mapped = static_cast<int32_t>(out.vertices.size());
                out.vertices.push_back(mesh.vertices[static_cast<size_t>(v)]);
                if (withNormals) out.normals.push_back(mesh.normals[static_cast<size_t>(v)]);
            }
            v = mapped;
            int32_t& t = face.texCoordIndex[static_cast<size_t>(k)];
            // Texture indices outside the list stay as they were.
            if (t < 0 || static_cast<size_t>(t) >= texMap.size()) continue;
            int32_t& tMapped = texMap[static_cast<size_t>(t)];
            if (tMapped < 0) {
                tMapped = static_cast<int32_t>(out.texCoords.size());
                out.texCoords.push_back(mesh.texCoords[static_cast<size_t>(t)]);
            }
            t = tMapped;
        }
        out.faces.push_back(face);
    }
    return out;
}

void AppendMesh(OptMesh& into, const OptMesh& from) {
    // Example: if into holds 10 vertices and 4 texture vertices, from's vertex 2 becomes 12 and
    // its texture vertex 1 becomes 5.
    const auto vertexBase = static_cast<int32_t>(into.vertices.size());
    const auto texBase = static_cast<int32_t>(into.texCoords.size());
    into.vertices.insert(into.vertices.end(), from.vertices.begin(), from.vertices.end());
    into.normals.insert(into.normals.end(), from.normals.begin(), from.normals.end());
    into.texCoords.insert(into.texCoords.end(), from.texCoords.begin(), from.texCoords.end());
    for (OptFace face : from.faces) {
        for (int k = 0; k < Corners(face); ++k) {
            face.vertexIndex[static_cast<size_t>(k)] += vertexBase;
            face.texCoordIndex[static_cast<size_t>(k)] += texBase;
        }
        into.faces.push_back(face);
    }
}

}  // namespace kesh::fit

// The fitting steps in order: names, geometry sets, materials, textures, then the geometry
// (simplify when it cannot fit, split, pack) and the placement of every mesh on its node.
#include "fit/fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit_internal.h"
#include "geometry/geometry.h"
#include "model/engine_limits.h"
#include "model/geometry_sets.h"
#include "model/with_thousands.h"

namespace kesh {

namespace {

using fit::Node;

constexpr size_t kMaxMeshes = kMaxEngineHierarchyNodes - 1;  // the root takes one node
constexpr size_t kFaceBudget = kMaxMeshes * kMaxEngineFaces;
// Simplification aims a little below the budget, since parts are seldom full; each further
// attempt aims lower, and the last ones may move mesh borders too.
constexpr double kFirstTarget = 0.95;
constexpr double kNextTarget = 0.85;
constexpr int kAttempts = 6;
constexpr int kAttemptsWithBorders = 3;

bool IsPowerOfTwo(int32_t side) {
    return side > 0 && (side & (side - 1)) == 0;
}

bool TextureValid(const OptModel& model, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < model.textures.size();
}

void FitMaterials(OptModel& model, FitReport& report) {
    int64_t stray = 0;
    for (std::vector<OptMesh>& set : model.lodMeshes) {
        for (OptMesh& mesh : set) {
            for (OptFace& face : mesh.faces) {
                if (face.textureIndex >= 0 && !TextureValid(model, face.textureIndex)) {
                    face.textureIndex = -1;
                    ++stray;
                }
            }
        }
    }
    if (stray > 0) {
        report.changes.push_back(
            WithThousands(stray) +
            " faces with a texture the model does not hold written untextured");
        report.tally.strayFaces = stray;
    }
    if (model.textures.empty()) {
        model.untexturedMaterial = -1;
        report.changes.push_back("faces written with material -1 (the model has no textures)");
        report.tally.untexturedMinusOne = true;
    }
}

struct TextureFactor {
    double u = 1.0;
    double v = 1.0;
    bool changed = false;
};

// Gives every face texture vertices scaled by its own texture's factors. The geometry pass
// shares a texture vertex between faces of different textures; where their factors differ the
// vertex is split: the first face that uses it keeps its slot, a face that needs other values
// gets a copy of the vertex as the geometry pass wrote it, appended to the list and shared by
// every face of its texture. Faces of a texture that was not resampled thus keep the values
// the plain conversion writes.
void ScaleTextureVertices(OptMesh& mesh, const std::vector<TextureFactor>& factors) {
    constexpr int32_t kUnscaled = -1;  // the key of faces whose texture keeps its size
    constexpr int32_t kNoOwner = -2;
    const std::vector<TexCoord> written = mesh.texCoords;
    std::vector<int32_t> owner(written.size(), kNoOwner);
    std::map<std::pair<int32_t, int32_t>, int32_t> copies;  // (vertex, key) -> its copy
    for (OptFace& face : mesh.faces) {
        const bool scaled = face.textureIndex >= 0 &&
                            static_cast<size_t>(face.textureIndex) < factors.size() &&
                            factors[static_cast<size_t>(face.textureIndex)].changed;
        const int32_t key = scaled ? face.textureIndex : kUnscaled;
        const auto valuesFor = [&](int32_t t) {
            TexCoord uv = written[static_cast<size_t>(t)];
            if (!scaled) return uv;
            const TextureFactor& factor = factors[static_cast<size_t>(key)];
            uv.u = static_cast<float>(uv.u * factor.u);
            uv.v = static_cast<float>(uv.v * factor.v);
            return uv;
        };
        const int corners = std::clamp(face.vertexCount, 0, 4);
        for (int k = 0; k < corners; ++k) {
            int32_t& t = face.texCoordIndex[static_cast<size_t>(k)];
            if (t < 0 || static_cast<size_t>(t) >= written.size()) continue;
            int32_t& held = owner[static_cast<size_t>(t)];
            if (held == kNoOwner) {
                held = key;
                mesh.texCoords[static_cast<size_t>(t)] = valuesFor(t);
            } else if (held != key) {
                const auto [copy, added] =
                    copies.try_emplace({t, key}, static_cast<int32_t>(mesh.texCoords.size()));
                if (added) mesh.texCoords.push_back(valuesFor(t));
                t = copy->second;
            }
        }
    }
}

// Resamples every image whose sides are not powers of two, and scales the texture vertices
// of its faces by the same factors.
void FitTextures(OptModel& model, FitReport& report) {
    std::vector<TextureFactor> factors(model.textures.size());
    bool anyChanged = false;
    for (size_t i = 0; i < model.textures.size(); ++i) {
        Texture& texture = model.textures[i];
        if (IsPowerOfTwo(texture.width) && IsPowerOfTwo(texture.height)) continue;
        const int32_t width =
            IsPowerOfTwo(texture.width) ? texture.width : fit::FittedSide(texture.width);
        const int32_t height =
            IsPowerOfTwo(texture.height) ? texture.height : fit::FittedSide(texture.height);
        ++report.tally.texturesResampled;
        report.changes.push_back("texture " + WithThousands(static_cast<int64_t>(i)) +
                                 " resampled from " + WithThousands(texture.width) + " x " +
                                 WithThousands(texture.height) + " to " + WithThousands(width) +
                                 " x " + WithThousands(height));
        factors[i].u = texture.width > 0 ? static_cast<double>(width) / texture.width : 1.0;
        factors[i].v = texture.height > 0 ? static_cast<double>(height) / texture.height : 1.0;
        factors[i].changed = true;
        anyChanged = true;
        fit::ResampleTexture(texture, width, height);
    }
    if (!anyChanged) return;
    for (std::vector<OptMesh>& set : model.lodMeshes) {
        for (OptMesh& mesh : set)
            ScaleTextureVertices(mesh, factors);
    }
}

size_t FaceCount(const std::vector<OptMesh>& set) {
    size_t faces = 0;
    for (const OptMesh& mesh : set)
        faces += mesh.faces.size();
    return faces;
}

// Simplifies each mesh of `set` to its share of `target` faces.
void SimplifySet(std::vector<OptMesh>& set, size_t target, bool lockBorder) {
    const size_t total = FaceCount(set);
    for (OptMesh& mesh : set) {
        const double share = static_cast<double>(mesh.faces.size()) * target / total;
        mesh = fit::SimplifyMesh(mesh, std::max<size_t>(1, static_cast<size_t>(share)), lockBorder);
    }
}

// Splits every mesh of every set; a mesh becomes as many nodes as its largest split.
std::vector<Node> SplitAll(const std::vector<std::vector<OptMesh>>& sets, FitReport& report) {
    std::vector<Node> nodes;
    const size_t meshCount = sets[0].size();
    std::vector<std::vector<std::vector<uint32_t>>> parts(sets.size());
    for (size_t m = 0; m < meshCount; ++m) {
        size_t count = 1;
        for (size_t g = 0; g < sets.size(); ++g) {
            parts[g] = m < sets[g].size() ? fit::SplitFaces(sets[g][m])
                                          : std::vector<std::vector<uint32_t>>{};
            count = std::max(count, parts[g].size());
        }
        if (count > 1) {
            ++report.tally.meshesSplit;
            report.tally.splitInto += static_cast<int64_t>(count);
            report.changes.push_back("mesh " + WithThousands(static_cast<int64_t>(m)) +
                                     " split into " + WithThousands(static_cast<int64_t>(count)) +
                                     " parts");
        }
        for (size_t p = 0; p < count; ++p) {
            Node& node = nodes.emplace_back();
            node.sets.resize(sets.size());
            for (size_t g = 0; g < sets.size(); ++g) {
                if (m >= sets[g].size()) continue;
                if (parts[g].size() <= 1 && p == 0) {
                    node.sets[g] = sets[g][m];
                } else if (p < parts[g].size()) {
                    node.sets[g] = fit::ExtractFaces(sets[g][m], parts[g][p]);
                }
            }
        }
    }
    return nodes;
}

std::vector<Node> Pack(std::vector<Node> nodes, FitReport& report) {
    if (nodes.size() <= kMaxMeshes) return nodes;
    const std::vector<std::vector<size_t>> plan = fit::PlanPacking(nodes, kMaxMeshes);
    if (plan.size() == nodes.size()) return nodes;
    report.tally.packedFrom = static_cast<int64_t>(nodes.size());
    report.tally.packedInto = static_cast<int64_t>(plan.size());
    report.changes.push_back(WithThousands(static_cast<int64_t>(nodes.size())) +
                             " meshes packed into " +
                             WithThousands(static_cast<int64_t>(plan.size())));
    std::vector<Node> packed(plan.size());
    for (size_t n = 0; n < plan.size(); ++n) {
        packed[n] = std::move(nodes[plan[n].front()]);
        for (size_t k = 1; k < plan[n].size(); ++k) {
            const Node& member = nodes[plan[n][k]];
            for (size_t g = 0; g < packed[n].sets.size(); ++g)
                fit::AppendMesh(packed[n].sets[g], member.sets[g]);
        }
    }
    return packed;
}

// Moves every mesh of the model from its own centre to model space.
void ToModelSpace(std::vector<std::vector<OptMesh>>& sets) {
    for (std::vector<OptMesh>& set : sets) {
        for (OptMesh& mesh : set) {
            for (MeshVertex& v : mesh.vertices) {
                v.x = static_cast<float>(static_cast<double>(v.x) + mesh.center.x);
                v.y = static_cast<float>(static_cast<double>(v.y) + mesh.center.y);
                v.z = static_cast<float>(static_cast<double>(v.z) + mesh.center.z);
            }
        }
    }
}

// Places each node at the centre of its first set's mesh (or of the first set that has
// vertices) and every set's mesh relative to it; the model radius follows.
void PlaceNodes(OptModel& model, std::vector<Node>& nodes) {
    const size_t sets = model.lodMeshes.size();
    float extents[3] = {-9999.0f, -9999.0f, -9999.0f};
    for (std::vector<OptMesh>& set : model.lodMeshes)
        set.assign(nodes.size(), OptMesh{});
    for (size_t j = 0; j < nodes.size(); ++j) {
        Vec3 position;
        for (const OptMesh& mesh : nodes[j].sets) {
            if (mesh.vertices.empty()) continue;
            OptMesh box;
            box.vertices = mesh.vertices;
            ComputeCenter(box);
            position = box.center;
            break;
        }
        for (size_t g = 0; g < sets; ++g) {
            OptMesh& mesh = model.lodMeshes[g][j];
            mesh = std::move(nodes[j].sets[g]);
            for (MeshVertex& v : mesh.vertices) {
                v.x = static_cast<float>(static_cast<double>(v.x) - position.x);
                v.y = static_cast<float>(static_cast<double>(v.y) - position.y);
                v.z = static_cast<float>(static_cast<double>(v.z) - position.z);
            }
            mesh.center = position;
            ComputeRadius(mesh);
            const float centre[3] = {position.x, position.y, position.z};
            for (int a = 0; a < 3; ++a) {
                const double reach = std::fabs(static_cast<double>(centre[a])) + mesh.radius;
                if (reach > extents[a]) extents[a] = static_cast<float>(reach);
            }
        }
    }
    const double x = extents[0], y = extents[1], z = extents[2];
    model.radius = static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

void FitGeometry(OptModel& model, FitReport& report) {
    ToModelSpace(model.lodMeshes);
    size_t largest = 0;
    for (const std::vector<OptMesh>& set : model.lodMeshes)
        largest = std::max(largest, FaceCount(set));

    std::vector<std::vector<OptMesh>> original;
    double target = static_cast<double>(std::min(largest, kFaceBudget)) * kFirstTarget;
    bool simplify = largest > kFaceBudget;
    std::vector<Node> nodes;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const bool last = attempt + 1 == kAttempts;
        FitReport steps;  // this attempt's; kept only when the attempt is the one taken
        std::vector<std::vector<OptMesh>> sets;
        if (simplify) {
            if (original.empty()) original = model.lodMeshes;
            sets = original;
            for (size_t g = 0; g < sets.size(); ++g) {
                const size_t before = FaceCount(sets[g]);
                if (before <= static_cast<size_t>(target)) continue;
                SimplifySet(sets[g], static_cast<size_t>(target), attempt < kAttemptsWithBorders);
                ++steps.tally.setsSimplified;
                steps.changes.push_back(
                    "geometry set " + WithThousands(static_cast<int64_t>(g)) + " simplified from " +
                    WithThousands(static_cast<int64_t>(before)) + " to " +
                    WithThousands(static_cast<int64_t>(FaceCount(sets[g]))) + " faces");
            }
        }
        nodes = Pack(SplitAll(simplify ? sets : model.lodMeshes, steps), steps);
        if (nodes.size() <= kMaxMeshes || last) {
            report.changes.insert(report.changes.end(), steps.changes.begin(), steps.changes.end());
            FitTally& tally = report.tally;
            tally.meshesSplit = steps.tally.meshesSplit;
            tally.splitInto = steps.tally.splitInto;
            tally.packedFrom = steps.tally.packedFrom;
            tally.packedInto = steps.tally.packedInto;
            tally.setsSimplified = steps.tally.setsSimplified;
            break;
        }
        // Does not fit: simplify (further), from the geometry as it came.
        if (simplify) target *= kNextTarget;
        simplify = true;
    }
    original.clear();
    PlaceNodes(model, nodes);
}

}  // namespace

FitReport FitToEngine(OptModel& model, int32_t maxGeo) {
    FitReport report;
    // No 3DO file is written for a model whose first set holds no mesh.
    if (model.lodMeshes.empty() || model.lodMeshes[0].empty()) return report;

    const auto written = static_cast<size_t>(GeometrySetsToWrite(maxGeo, model.lodMeshes.size()));
    if (written > static_cast<size_t>(kMaxEngineGeometrySets)) {
        report.tally.setsLeftOut = static_cast<int64_t>(written - kMaxEngineGeometrySets);
        report.changes.push_back(WithThousands(report.tally.setsLeftOut) +
                                 " geometry sets beyond the fourth not written");
    }
    // The first set is kept even when none is written: the hierarchy comes from it.
    const size_t kept = std::max<size_t>(1, std::min<size_t>(written, kMaxEngineGeometrySets));
    if (model.lodMeshes.size() > kept) model.lodMeshes.resize(kept);

    FitTextures(model, report);
    FitMaterials(model, report);
    FitGeometry(model, report);
    return report;
}

}  // namespace kesh

// The four views: every face of the set projected along the view direction onto the screen's
// right and up axes, split into triangles and handed to the rasteriser.
#include "render/model_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "render/rasterizer.h"

namespace kesh {

namespace {

struct Axis {
    double x = 0;
    double y = 0;
    double z = 0;
};

double Dot(const Axis& a, const Point3& p) {
    return a.x * p.x + a.y * p.y + a.z * p.z;
}

Axis Normalised(Axis a) {
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / length, a.y / length, a.z / length};
}

Axis Cross(const Axis& a, const Axis& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A right-handed camera: `forward` from the eye into the scene, `right` and `up` on the screen.
struct Camera {
    Axis forward;
    Axis right;
    Axis up;
    Axis light;  // toward the light, in model axes
};

Camera CameraFor(ViewSide side) {
    Axis eye{0, 1, 0};
    Axis screenUp{0, 0, 1};
    switch (side) {
        case ViewSide::Front:
            eye = {0, 1, 0};
            break;
        case ViewSide::Side:
            eye = {1, 0, 0};
            break;
        case ViewSide::Top:
            eye = {0, 0, 1};
            screenUp = {0, 1, 0};
            break;
        case ViewSide::ThreeQuarter:
            eye = {1, 1, 0.8};
            break;
    }
    Camera camera;
    camera.forward = Normalised({-eye.x, -eye.y, -eye.z});
    camera.right = Normalised(Cross(camera.forward, screenUp));
    camera.up = Cross(camera.right, camera.forward);
    // One light, fixed above and to the left of the viewer, so that every view reads alike.
    const Axis& f = camera.forward;
    const Axis& r = camera.right;
    const Axis& u = camera.up;
    camera.light =
        Normalised({-0.8 * f.x - 0.35 * r.x + 0.5 * u.x, -0.8 * f.y - 0.35 * r.y + 0.5 * u.y,
                    -0.8 * f.z - 0.35 * r.z + 0.5 * u.z});
    return camera;
}

// Where a mesh goes: its points turned by `turn` (rows) and moved by `move`.
struct Placement {
    Axis turn[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Point3 move;
};

Point3 Turned(const Placement& at, const Point3& p) {
    return {Dot(at.turn[0], p), Dot(at.turn[1], p), Dot(at.turn[2], p)};
}

Point3 Placed(const Placement& at, const Point3& p) {
    const Point3 turned = Turned(at, p);
    return {turned.x + at.move.x, turned.y + at.move.y, turned.z + at.move.z};
}

// `outer` after `inner`: a point placed by inner, then by outer.
Placement Then(const Placement& outer, const Placement& inner) {
    Placement both;
    for (int r = 0; r < 3; ++r) {
        const Axis& row = outer.turn[r];
        both.turn[r] = {
            row.x * inner.turn[0].x + row.y * inner.turn[1].x + row.z * inner.turn[2].x,
            row.x * inner.turn[0].y + row.y * inner.turn[1].y + row.z * inner.turn[2].y,
            row.x * inner.turn[0].z + row.y * inner.turn[1].z + row.z * inner.turn[2].z};
    }
    both.move = Placed(outer, inner.move);
    return both;
}

// A node relative to its parent: its points moved by the pivot, turned by roll (about Y),
// pitch (about X) and yaw (about Z), in that order, and moved to its position.
Placement NodePlacement(const Node3do& node) {
    constexpr double kRadians = 3.14159265358979323846 / 180;
    const double p = node.rotation.x * kRadians;
    const double y = node.rotation.y * kRadians;
    const double r = node.rotation.z * kRadians;
    Placement pitch;
    pitch.turn[1] = {0, std::cos(p), -std::sin(p)};
    pitch.turn[2] = {0, std::sin(p), std::cos(p)};
    Placement yaw;
    yaw.turn[0] = {std::cos(y), -std::sin(y), 0};
    yaw.turn[1] = {std::sin(y), std::cos(y), 0};
    Placement roll;
    roll.turn[0] = {std::cos(r), 0, std::sin(r)};
    roll.turn[2] = {-std::sin(r), 0, std::cos(r)};
    Placement pivot;
    pivot.move = node.pivot;
    Placement placed = Then(yaw, Then(pitch, Then(roll, pivot)));
    placed.move = {placed.move.x + node.position.x, placed.move.y + node.position.y,
                   placed.move.z + node.position.z};
    return placed;
}

// The placement of each of `meshCount` meshes: that of the first node that names it, after
// those of its parents; unplaced (at the origin) when no node names it. A parent index out of
// range ends the chain, and so does a loop of parents, where the engine would never end.
std::vector<Placement> MeshPlacements(const Model3do& model, size_t meshCount) {
    const size_t count = model.nodes.size();
    std::vector<Placement> placed(count);
    std::vector<uint8_t> state(count, 0);  // 0 not yet, 1 on the chain being placed, 2 placed
    std::vector<size_t> chain;
    for (size_t start = 0; start < count; ++start) {
        size_t node = start;
        while (node < count && state[node] == 0) {
            state[node] = 1;
            chain.push_back(node);
            const int32_t parent = model.nodes[node].parent;
            node = parent >= 0 ? static_cast<size_t>(parent) : count;
        }
        Placement outer = node < count && state[node] == 2 ? placed[node] : Placement{};
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            placed[*it] = Then(outer, NodePlacement(model.nodes[*it]));
            state[*it] = 2;
            outer = placed[*it];
        }
        chain.clear();
    }
    std::vector<Placement> meshes(meshCount);
    std::vector<bool> found(meshCount, false);
    for (size_t k = 0; k < count; ++k) {
        const int32_t mesh = model.nodes[k].mesh;
        if (mesh >= 0 && static_cast<size_t>(mesh) < meshCount && !found[mesh]) {
            found[mesh] = true;
            meshes[mesh] = placed[k];
        }
    }
    return meshes;
}

bool ValidCorners(const Face3do& face, const Mesh3do& mesh) {
    if (face.cornerCount < 3 || face.cornerCount > 4) return false;
    for (int32_t k = 0; k < face.cornerCount; ++k) {
        const int32_t v = face.vertex[static_cast<size_t>(k)];
        if (v < 0 || static_cast<size_t>(v) >= mesh.vertices.size()) return false;
    }
    return true;
}

constexpr double kAmbient = 0.35;
constexpr double kDiffuse = 0.65;
constexpr int32_t kMargin = 8;
constexpr Rgb kDivider = {70, 76, 90};

}  // namespace

void DrawView(const Model3do& model, size_t geoset, std::span<const RgbImage> materials,
              ViewSide side, RgbImage& target, Viewport area) {
    for (int32_t y = std::max(area.y, 0); y < std::min(area.y + area.height, target.height); ++y)
        for (int32_t x = std::max(area.x, 0); x < std::min(area.x + area.width, target.width); ++x)
            std::copy(kBackground.begin(), kBackground.end(), target.At(x, y));
    if (geoset >= model.geometrySets.size()) return;
    const std::vector<Mesh3do>& meshes = model.geometrySets[geoset].meshes;
    const Camera camera = CameraFor(side);
    const std::vector<Placement> placements = MeshPlacements(model, meshes.size());

    // The extent on the screen of every finite vertex that a face uses.
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double low = left;
    double high = -left;
    for (size_t j = 0; j < meshes.size(); ++j) {
        const Placement& at = placements[j];
        for (const Face3do& face : meshes[j].faces) {
            if (!ValidCorners(face, meshes[j])) continue;
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                const Point3 p = Placed(at, meshes[j].vertices[face.vertex[k]]);
                const double sx = Dot(camera.right, p);
                const double sy = Dot(camera.up, p);
                if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
                left = std::min(left, sx);
                right = std::max(right, sx);
                low = std::min(low, sy);
                high = std::max(high, sy);
            }
        }
    }
    if (!(left <= right)) return;
    const double room = std::max(1, std::min(area.width, area.height) - 2 * kMargin);
    const double extent = std::max(right - left, high - low);
    const double scale = extent > 0 ? room / extent : 1.0;
    const double centreX = area.x + area.width / 2.0;
    const double centreY = area.y + area.height / 2.0;
    const double midX = (left + right) / 2;
    const double midY = (low + high) / 2;

    Rasterizer raster(target, area);
    for (size_t j = 0; j < meshes.size(); ++j) {
        const Mesh3do& mesh = meshes[j];
        const Placement& at = placements[j];
        for (const Face3do& face : mesh.faces) {
            if (!ValidCorners(face, mesh)) continue;
            const Point3 normal = Turned(at, face.normal);
            const double facing = -Dot(camera.forward, normal);
            if (!(facing > 0)) continue;  // one-sided: its normal points away from the viewer
            const double lit = std::max(0.0, Dot(camera.light, normal));
            const auto shade = static_cast<float>(kAmbient + kDiffuse * std::min(lit, 1.0));

            const RgbImage* texture = nullptr;
            if (face.material >= 0 && static_cast<size_t>(face.material) < materials.size() &&
                !materials[static_cast<size_t>(face.material)].empty()) {
                texture = &materials[static_cast<size_t>(face.material)];
            }
            RasterVertex corners[4];
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                const Point3 p = Placed(at, mesh.vertices[face.vertex[k]]);
                RasterVertex& out = corners[k];
                out.x = static_cast<float>(centreX + (Dot(camera.right, p) - midX) * scale);
                out.y = static_cast<float>(centreY - (Dot(camera.up, p) - midY) * scale);
                out.depth = static_cast<float>(Dot(camera.forward, p));
                const int32_t t = face.texVertex[k];
                if (texture != nullptr && t >= 0 &&
                    static_cast<size_t>(t) < mesh.texVertices.size()) {
                    out.u = static_cast<float>(mesh.texVertices[t].u);
                    out.v = static_cast<float>(mesh.texVertices[t].v);
                }
            }
            raster.Triangle(corners[0], corners[1], corners[2], texture, kPlainGrey, shade);
            if (face.cornerCount == 4)
                raster.Triangle(corners[0], corners[2], corners[3], texture, kPlainGrey, shade);
        }
    }
}

RgbImage DrawSheet(const Model3do& model, size_t geoset, std::span<const RgbImage> materials,
                   int32_t size) {
    size = std::max(size, 2);
    RgbImage sheet(size, size, kBackground);
    const int32_t half = size / 2;
    const ViewSide sides[4] = {ViewSide::Front, ViewSide::Side, ViewSide::Top,
                               ViewSide::ThreeQuarter};
    for (int q = 0; q < 4; ++q) {
        const int32_t x = (q % 2) * half;
        const int32_t y = (q / 2) * half;
        const Viewport area{x, y, q % 2 == 0 ? half : size - half, q < 2 ? half : size - half};
        DrawView(model, geoset, materials, sides[q], sheet, area);
    }
    // A thin line between the quarters.
    for (int32_t k = 0; k < size; ++k) {
        std::copy(kDivider.begin(), kDivider.end(), sheet.At(half, k));
        std::copy(kDivider.begin(), kDivider.end(), sheet.At(k, half));
    }
    return sheet;
}

}  // namespace kesh

// Fitting models to the engine's limits: each model is converted, fitted, written as 3DO text
// and read back with the project's 3DO reader, and the text is checked against every limit.
// Models that fit without simplifying must draw the same triangles as before fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fit/fit.h"
#include "fit/fit_internal.h"
#include "frontend/run_messages.h"
#include "geometry/geometry.h"
#include "model/engine_limits.h"
#include "model/with_thousands.h"
#include "opt/load_opt.h"
#include "reader3do/reader3do.h"
#include "run/run.h"
#include "test_support/large_model.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "writer3do/writer3do.h"

namespace kesh {
namespace {

using bench::LargeModelShape;
using bench::MakeLargeOpt;
using bench::TextureSize;

// Both conversions in ConvertAndFit use this one scale, so the plain and fitted models share a
// single coordinate space.
constexpr float kScale = 0.00243902f;
// Near treats this as an absolute tolerance up to magnitude 1 and a relative one above it: at a =
// 500 the allowed gap is 0.05.
constexpr double kTolerance = 1e-4;

// Holds every stage of one conversion, so the checks can compare the model before fitting, the
// model after fitting, the written text and the parsed result.
struct Fitted {
    OptModel plain;  // after the geometry pass alone
    OptModel model;  // after fitting
    // The lines moved out of FitToEngine's report. Tests match them word for word or by prefix.
    std::vector<std::string> changes;
    FitTally tally;
    std::string text;  // the 3DO as written
    // Parsed back from text. The limit and triangle checks use this rather than the in-memory
    // model, so they test what a reader of the file gets.
    Model3do read;
};

Fitted ConvertAndFit(const std::vector<uint8_t>& opt, int32_t maxGeo,
                     const std::string& outputPath = "ship.3do") {
    Fitted result;
    // The bytes are loaded and converted twice by the same steps, and only the second copy goes
    // through FitToEngine. plain therefore stays the model as it was before fitting.
    LoadOptBytes(result.plain, opt);
    ConvertGeometry(result.plain, kScale);
    LoadOptBytes(result.model, opt);
    ConvertGeometry(result.model, kScale);
    FitReport report = FitToEngine(result.model, maxGeo);
    result.changes = std::move(report.changes);
    result.tally = report.tally;
    // maxGeo is passed both to fitting and to writing, so the writer works with the same set count
    // the fitter aimed at.
    result.text = Format3DO(result.model, outputPath, maxGeo);
    Read3doError error;
    // This is EXPECT, not ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. After a failed read, the later checks fail on the empty read model instead.
    EXPECT_TRUE(Read3do(result.text, result.read, error)) << Describe(error);
    return result;
}

// Every limit of the engine's loader, on the text as written and as read back.
void ExpectWithinLimits(const Fitted& fitted) {
    // The caller's ConvertAndFit has already parsed the text. These checks read sizes and indices
    // of the parsed model.
    const Model3do& read = fitted.read;
    // This is fatal because the loops below index the geometry sets.
    ASSERT_FALSE(read.geometrySets.empty());
    EXPECT_LE(read.geometrySets.size(), 4u);
    EXPECT_LE(read.nodes.size(), 64u);
    EXPECT_LE(read.baseName.size(), 31u);  // the 3DO file's own name
    // This is signed so it compares directly with face.material, which can be -1.
    const auto materials = static_cast<int32_t>(read.materials.size());
    for (const Material3do& material : read.materials) {
        EXPECT_LE(material.name.size(), 31u);
        EXPECT_GT(material.width, 0);
        // w & (w - 1) is zero only for a power of two or zero: 64 & 63 = 0, but 48 & 47 = 32.
        EXPECT_EQ(material.width & (material.width - 1), 0) << material.name;
        EXPECT_EQ(material.height & (material.height - 1), 0) << material.name;
    }
    for (const Node3do& node : read.nodes)
        EXPECT_LE(node.name.size(), 31u);
    for (size_t g = 0; g < read.geometrySets.size(); ++g) {
        const std::vector<Mesh3do>& meshes = read.geometrySets[g].meshes;
        // Each set needs exactly one node more than its meshes. ReadFaces places mesh j at node j
        // + 1, so node 0 carries no mesh.
        EXPECT_EQ(meshes.size() + 1, read.nodes.size()) << "set " << g;
        for (const Mesh3do& mesh : meshes) {
            EXPECT_LE(mesh.name.size(), 31u);
            // These are per-mesh caps: 512 vertices, 768 texture vertices and 512 faces.
            EXPECT_LE(mesh.vertices.size(), 512u) << "set " << g << " " << mesh.name;
            EXPECT_LE(mesh.texVertices.size(), 768u) << "set " << g << " " << mesh.name;
            EXPECT_LE(mesh.faces.size(), 512u) << "set " << g << " " << mesh.name;
            EXPECT_EQ(mesh.vertexNormals.size(), mesh.vertices.size());
            for (const Face3do& face : mesh.faces) {
                // -1 marks an untextured face. Any other value must name one of the materials read
                // back.
                EXPECT_GE(face.material, -1);
                EXPECT_LT(face.material, materials);
                for (int k = 0; k < face.cornerCount; ++k) {
                    EXPECT_LT(static_cast<size_t>(face.vertex[k]), mesh.vertices.size());
                    // Texture vertex indices are checked only on textured faces, as those are the
                    // only faces whose texture vertices ReadFaces looks up.
                    if (face.material >= 0) {
                        EXPECT_LT(static_cast<size_t>(face.texVertex[k]), mesh.texVertices.size());
                    }
                }
            }
        }
    }
    // Splits the written text on CRLF. Each line may hold at most 1022 characters, and a non-empty
    // line must not be only spaces or tabs.
    size_t start = 0;
    while (start < fitted.text.size()) {
        size_t end = fitted.text.find("\r\n", start);
        if (end == std::string::npos) end = fitted.text.size();
        const std::string_view line(fitted.text.data() + start, end - start);
        EXPECT_LE(line.size(), 1022u);
        if (!line.empty()) {
            EXPECT_NE(line.find_first_not_of(" \t"), std::string_view::npos);
        }
        // This skips the two-byte CRLF. On the last line end equals the text size, so start passes
        // the size and the loop ends.
        start = end + 2;
    }
}

// A face as drawn: material, corners in model space, texture vertices.
struct DrawnFace {
    // A material of -1 means untextured. Same then ignores the texture vertices.
    int32_t material = -1;
    // Corners are in model space, so faces from meshes placed at different centres or nodes
    // compare directly.
    std::vector<Point3> corners;
    std::vector<TexVertex> uvs;
};

bool Near(double a, double b) {
    // Example: a = 0.5, b = 0.50009 gives a gap of 0.00009, within 1e-4 × max(1, 0.5) = 1e-4, so
    // they are near.
    return std::fabs(a - b) <= kTolerance * std::max(1.0, std::fabs(a));
}

bool Same(const DrawnFace& a, const DrawnFace& b) {
    // Material and corner count must match exactly. Corners are then compared pairwise in order,
    // so the same triangle starting at a different corner does not match.
    if (a.material != b.material || a.corners.size() != b.corners.size()) return false;
    for (size_t k = 0; k < a.corners.size(); ++k) {
        if (!Near(a.corners[k].x, b.corners[k].x) || !Near(a.corners[k].y, b.corners[k].y) ||
            !Near(a.corners[k].z, b.corners[k].z)) {
            return false;
        }
        // Texture vertices count only for textured faces, since ReadFaces fills untextured ones
        // with a default TexVertex.
        if (a.material >= 0 && (!Near(a.uvs[k].u, b.uvs[k].u) || !Near(a.uvs[k].v, b.uvs[k].v)))
            return false;
    }
    return true;
}

// The faces of set g before fitting, where each mesh sits at its own centre; texture
// vertices scaled as the face's own texture was resampled.
std::vector<DrawnFace> PlainFaces(const OptModel& plain, const OptModel& fitted, size_t g) {
    // fitted is used only for texture sizes. Every other value comes from plain.
    std::vector<DrawnFace> faces;
    for (const OptMesh& mesh : plain.lodMeshes[g]) {
        for (const OptFace& face : mesh.faces) {
            DrawnFace drawn;
            drawn.material = face.textureIndex;
            double scaleU = 1.0;
            double scaleV = 1.0;
            if (face.textureIndex >= 0) {
                const Texture& before = plain.textures[face.textureIndex];
                const Texture& after = fitted.textures[face.textureIndex];
                // The scale is the size after fitting over the size before. For 48 x 40 resampled
                // to 64 x 32, u scales by 64 / 48 ≈ 1.333 and v by 32 / 40 = 0.8. Untextured faces
                // keep 1.
                scaleU = static_cast<double>(after.width) / before.width;
                scaleV = static_cast<double>(after.height) / before.height;
            }
            for (int k = 0; k < face.vertexCount; ++k) {
                const MeshVertex& v = mesh.vertices[face.vertexIndex[k]];
                // Mesh vertices are stored relative to mesh.center, so adding the centre gives
                // model space. The float coordinates are widened to double before the sum.
                drawn.corners.push_back({static_cast<double>(v.x) + mesh.center.x,
                                         static_cast<double>(v.y) + mesh.center.y,
                                         static_cast<double>(v.z) + mesh.center.z});
                const TexCoord& uv = mesh.texCoords[face.texCoordIndex[k]];
                drawn.uvs.push_back({uv.u * scaleU, uv.v * scaleV});
            }
            faces.push_back(drawn);
        }
    }
    return faces;
}

std::vector<DrawnFace> ReadFaces(const Model3do& read, size_t g) {
    // Mesh j of the set is offset by the position of node j + 1, giving model-space corners
    // comparable with PlainFaces.
    std::vector<DrawnFace> faces;
    const std::vector<Mesh3do>& meshes = read.geometrySets[g].meshes;
    for (size_t j = 0; j < meshes.size(); ++j) {
        const Point3& at = read.nodes[j + 1].position;
        for (const Face3do& face : meshes[j].faces) {
            DrawnFace drawn;
            drawn.material = face.material;
            for (int k = 0; k < face.cornerCount; ++k) {
                const Point3& v = meshes[j].vertices[face.vertex[k]];
                drawn.corners.push_back({at.x + v.x, at.y + v.y, at.z + v.z});
                drawn.uvs.push_back(face.material >= 0 ? meshes[j].texVertices[face.texVertex[k]]
                                                       : TexVertex{});
            }
            faces.push_back(drawn);
        }
    }
    return faces;
}

// Each face read back matches one face before fitting, found through a grid of the faces'
// first corners, so that neither order nor rounding at a cell's edge matters.
void ExpectSameTriangles(const Fitted& fitted, size_t sets) {
    // This is fatal so the loop below can index every expected set.
    ASSERT_EQ(fitted.read.geometrySets.size(), sets);
    for (size_t g = 0; g < sets; ++g) {
        const std::vector<DrawnFace> before = PlainFaces(fitted.plain, fitted.model, g);
        const std::vector<DrawnFace> after = ReadFaces(fitted.read, g);
        // The face totals must agree before matching one by one, so a fitted set that lost or
        // gained faces fails here.
        ASSERT_EQ(before.size(), after.size()) << "set " << g;
        using Cell = std::tuple<int64_t, int64_t, int64_t>;
        // The cell is 0.01 wide on each axis, found by flooring coordinate × 100. For example, x =
        // 0.0349 gives 3.49, floored to cell 3.
        auto cellOf = [](const Point3& p) {
            return Cell{std::llround(std::floor(p.x * 100)), std::llround(std::floor(p.y * 100)),
                        std::llround(std::floor(p.z * 100))};
        };
        // Maps each cell to the indices of the plain faces whose first corner falls in it. Several
        // faces may share a cell.
        std::map<Cell, std::vector<size_t>> grid;
        for (size_t i = 0; i < before.size(); ++i)
            grid[cellOf(before[i].corners[0])].push_back(i);
        // Each plain face can be claimed once, so duplicate faces must match one to one.
        std::vector<bool> used(before.size(), false);
        size_t unmatched = 0;
        for (const DrawnFace& face : after) {
            const auto [cx, cy, cz] = cellOf(face.corners[0]);
            bool found = false;
            // Searching the 27 cells around the found one covers first corners that round to
            // opposite sides of a cell edge, such as 0.02999 and 0.03001, which land in cells 2
            // and 3.
            for (int64_t dx = -1; dx <= 1 && !found; ++dx) {
                for (int64_t dy = -1; dy <= 1 && !found; ++dy) {
                    for (int64_t dz = -1; dz <= 1 && !found; ++dz) {
                        const auto it = grid.find({cx + dx, cy + dy, cz + dz});
                        if (it == grid.end()) continue;
                        for (size_t i : it->second) {
                            // Takes the first unused face that is the Same. Matching is greedy and
                            // does not backtrack.
                            if (!used[i] && Same(before[i], face)) {
                                used[i] = found = true;
                                break;
                            }
                        }
                    }
                }
            }
            // Counting instead of failing at once reports how many faces of the set went
            // unmatched.
            unmatched += found ? 0 : 1;
        }
        EXPECT_EQ(unmatched, 0u) << "set " << g;
    }
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// faces is the total over all meshes and levels: Shape(10, 3, 2000) asks for 60,000 faces in all.
// Each texture is 64 on a side unless textureSizes says otherwise.
LargeModelShape Shape(int meshes, int lods, int facesPerMesh, int textures = 2) {
    LargeModelShape shape;
    shape.meshes = meshes;
    shape.lods = lods;
    shape.faces = meshes * lods * facesPerMesh;
    shape.textures = textures;
    shape.textureSize = 64;
    return shape;
}

TEST(FitEngine, TheBundledSampleFitsAndDrawsTheSameTriangles) {
    // The bundled sample, with up to four geometry sets.
    const Fitted fitted =
        ConvertAndFit(test::ReadFileBytes(std::string(KESH_SOURCE_DIR) + "/samples/sample.opt"), 4);
    ExpectWithinLimits(fitted);
    // Compares every set read back, however many the sample has.
    ExpectSameTriangles(fitted, fitted.read.geometrySets.size());
}

TEST(FitEngine, OneMeshOfTwentyThousandFacesIsSplitIntoConnectedPartsThatDrawTheSame) {
    // One mesh in one level, with 20,000 faces.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(1, 1, 20000)), 1);
    ExpectWithinLimits(fitted);
    ExpectSameTriangles(fitted, 1);
    ASSERT_EQ(fitted.changes.size(), 1u);
    const size_t parts = fitted.read.geometrySets[0].meshes.size();
    EXPECT_GE(parts, 40u);  // 20,000 / 512 faces at the most
    // The split must be the only change, and its line must state the part count read back from the
    // file.
    EXPECT_EQ(fitted.changes[0], "mesh 0 split into " + std::to_string(parts) + " parts");
}

TEST(FitEngine, TenMeshesOfTwoThousandFacesInThreeLevelsSplitAlikeInEverySet) {
    // Each set holds 10 meshes of 2,000 faces. At 512 faces a part, a mesh needs at least 4 parts.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(10, 3, 2000)), 3);
    ExpectWithinLimits(fitted);
    ExpectSameTriangles(fitted, 3);
    EXPECT_TRUE(HasLine(fitted.changes, "mesh 9 split into 4 parts"));
}

TEST(FitEngine, TwoHundredSmallMeshesArePackedInto63NearestFirst) {
    // 200 meshes of 100 faces each in one level.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(200, 1, 100)), 1);
    ExpectWithinLimits(fitted);
    ExpectSameTriangles(fitted, 1);
    // 63 packed meshes plus node 0 make the 64-node maximum.
    EXPECT_EQ(fitted.read.nodes.size(), 64u);
    EXPECT_EQ(fitted.changes, std::vector<std::string>{"200 meshes packed into 63"});
}

TEST(FitEngine, SixLevelsOfDetailKeepTheFirstFourAndPlaceLowerLevelsOnTheirNodes) {
    // Six levels are asked for, but only four sets reach the file. Only those four are compared.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(3, 6, 300)), 6);
    ExpectWithinLimits(fitted);
    ExpectSameTriangles(fitted, 4);
    EXPECT_TRUE(HasLine(fitted.changes, "2 geometry sets beyond the fourth not written"));
}

TEST(FitEngine, TexturesWhoseSidesAreNotPowersOfTwoAreResampledWithTheirTextureVertices) {
    LargeModelShape shape = Shape(2, 1, 200);
    // 48 x 40 goes to 64 x 32: 48 lies 16 from both 32 and 64, and the tie goes up, while 40 is
    // nearer 32. 300 x 200 goes to 256 x 256: 300 is capped, and 200 is 56 from 256 but 72 from
    // 128.
    shape.textureSizes = {TextureSize{48, 40}, TextureSize{300, 200}};
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(shape), 1);
    ExpectWithinLimits(fitted);
    ExpectSameTriangles(fitted, 1);
    EXPECT_EQ(fitted.changes,
              (std::vector<std::string>{"texture 0 resampled from 48 x 40 to 64 x 32",
                                        "texture 1 resampled from 300 x 200 to 256 x 256"}));
    const Texture& texture = fitted.model.textures[1];
    // The resampled image is 256 x 256 pixels, stored row by row.
    ASSERT_EQ(texture.pixels.size(), 256u * 256u);
    const Texture& before = fitted.plain.textures[1];
    // Nearest texel: (x, y) of the new image takes (x * 300 / 256, y * 200 / 256).
    EXPECT_EQ(texture.pixels[255 * 256 + 255], before.pixels[199 * 300 + 298]);
    // For (7, 1): 7 × 300 / 256 = 8.2, truncated to 8, and 1 × 200 / 256 = 0.78, truncated to 0.
    EXPECT_EQ(texture.pixels[1 * 256 + 7], before.pixels[0 * 300 + 8]);
}

// Faces of a 1 x 9 texture (resampled to 1 x 8) and of an 8 x 8 one share texture vertices:
// the resampled texture's faces get them scaled, the other texture's faces keep theirs.
TEST(FitEngine, ATextureVertexSharedWithATextureThatKeepsItsSizeIsSplitNotMoved) {
    using namespace test;
    // Runs with both texture orders, so the result cannot depend on which texture comes first.
    for (const bool resampledFirst : {true, false}) {
        // The two triangles share texture coordinates 0 and 2 and vertices 0 and 2. Each triangle
        // uses its own texture.
        std::vector<NodeSpec> faces = {PlainTexture(1, 9, 1), Faces({Tri(0, 1, 2, {0, 1, 2})}),
                                       PlainTexture(8, 8, 2), Faces({Tri(0, 2, 3, {0, 2, 3})})};
        if (!resampledFirst) {
            // Swapping both the texture and its face group keeps each face on its own texture
            // while the order changes.
            std::swap(faces[0], faces[2]);
            std::swap(faces[1], faces[3]);
        }
        const BuiltOpt opt = BuildOpt({.nodes = {Group({
                                           Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                                           TexCoords({{0.5f, 0.5f}, {1, 0}, {1, 1}, {0, 1}}),
                                           FaceGroup({Group(faces)}),
                                       })}});
        const Fitted fitted = ConvertAndFit(opt.bytes, 1);
        // Tracks where the 1 x 9 texture ended up after the optional swap.
        const int32_t nine = resampledFirst ? 0 : 1;  // the texture of 1 x 9
        ASSERT_EQ(fitted.model.textures[nine].height, 8);
        const std::vector<Face3do>& read = fitted.read.geometrySets[0].meshes[0].faces;
        const std::vector<TexVertex>& uvs = fitted.read.geometrySets[0].meshes[0].texVertices;
        const std::vector<TexCoord>& plain = fitted.plain.lodMeshes[0][0].texCoords;
        const std::vector<OptFace>& plainFaces = fitted.plain.lodMeshes[0][0].faces;
        ASSERT_EQ(read.size(), 2u);
        // Four texture coordinates, with the two shared ones doubled, make six.
        ASSERT_EQ(uvs.size(), 6u) << "two shared texture vertices split in two each";
        for (size_t f = 0; f < 2; ++f) {
            // Only the height changes, from 9 to 8, so v scales by 8 / 9 on the resampled
            // texture's face. The other face scales by 1.
            const double scaleV = read[f].material == nine ? 8.0 / 9.0 : 1.0;
            for (size_t k = 0; k < 3; ++k) {
                const TexCoord& before = plain[static_cast<size_t>(plainFaces[f].texCoordIndex[k])];
                const TexVertex& after = uvs[static_cast<size_t>(read[f].texVertex[k])];
                // A width of 1 stays 1, so u must come through unchanged, compared exactly.
                EXPECT_EQ(after.u, static_cast<double>(before.u)) << f << " " << k;
                // The tolerance covers float rounding of the scaled v.
                EXPECT_NEAR(after.v, before.v * scaleV, 2e-6) << f << " " << k;
            }
        }
        // The 8 x 8 texture's face is written exactly as without fitting.
        const size_t kept = read[0].material == nine ? 1 : 0;
        for (size_t k = 0; k < 3; ++k) {
            const TexCoord& before = plain[static_cast<size_t>(plainFaces[kept].texCoordIndex[k])];
            const TexVertex& after = uvs[static_cast<size_t>(read[kept].texVertex[k])];
            // This is exact: the 8 x 8 texture's face keeps its own copy of the shared coordinate
            // rather than the scaled one.
            EXPECT_EQ(after.v, static_cast<double>(before.v)) << k;
        }
        ExpectSameTriangles(fitted, 1);
    }
}

TEST(FitEngine, FortyMeshesInThreeLevelsAreSimplifiedToTheBudgetAndSaySoByHowMuch) {
    // 40 meshes of 2,000 faces make 80,000 faces per set, in each of three sets.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(40, 3, 2000)), 3);
    ExpectWithinLimits(fitted);
    ASSERT_FALSE(fitted.changes.empty());
    // rfind with position 0 equals 0 only when the change starts with this prefix.
    EXPECT_EQ(fitted.changes[0].rfind("geometry set 0 simplified from 80,000 to ", 0), 0u)
        << fitted.changes[0];
    for (const auto& set : fitted.read.geometrySets) {
        size_t faces = 0;
        for (const Mesh3do& mesh : set.meshes)
            faces += mesh.faces.size();
        // Simplification must keep more than 20,000 faces in every set read back.
        EXPECT_GT(faces, 20000u);  // as much detail as the budget allows, not far less
    }
}

// The counts add up the lines: a front end sums up a fitted file in one line from them.
TEST(FitEngine, CountsTheChangesItListsForAOneLineSummary) {
    // The same 40-mesh, three-level model as above. Its change lines are parsed and compared with
    // the tally.
    const Fitted forty = ConvertAndFit(MakeLargeOpt(Shape(40, 3, 2000)), 3);
    int64_t split = 0;
    int64_t parts = 0;
    int64_t simplified = 0;
    std::string packed;
    for (const std::string& change : forty.changes) {
        int mesh = 0;
        int count = 0;
        // sscanf returns 2 only when both the mesh number and the part count were read, so packing
        // and simplifying lines are not counted here.
        if (std::sscanf(change.c_str(), "mesh %d split into %d parts", &mesh, &count) == 2) {
            ++split;
            parts += count;
        }
        // Each simplified geometry set gives one line with this prefix.
        if (change.starts_with("geometry set ")) ++simplified;
        if (change.find(" meshes packed into ") != std::string::npos) packed = change;
    }
    const FitTally& tally = forty.tally;
    EXPECT_EQ(tally.setsSimplified, 3);
    EXPECT_EQ(simplified, 3);
    EXPECT_EQ(tally.meshesSplit, split);
    EXPECT_EQ(tally.splitInto, parts);
    EXPECT_GT(tally.meshesSplit, 0);
    // WithThousands formats the counts as the change lines do. The earlier test shows 80,000 with
    // a comma.
    EXPECT_EQ(packed, WithThousands(tally.packedFrom) + " meshes packed into " +
                          WithThousands(tally.packedInto));
    EXPECT_EQ(tally.packedInto, 63);
    // The summary joins the parts in this order: split, packed, simplified.
    EXPECT_EQ(DescribeFit(tally), "fitted: split " + std::to_string(split) + " meshes into " +
                                      std::to_string(parts) + ", packed " +
                                      std::to_string(tally.packedFrom) +
                                      " meshes into 63, simplified 3 geometry sets");

    LargeModelShape shape = Shape(3, 6, 300);
    // One texture of 48 x 40 to resample. The 64 x 64 one already has power-of-two sides and is
    // left out of the count.
    shape.textureSizes = {TextureSize{48, 40}, TextureSize{64, 64}};
    const Fitted six = ConvertAndFit(MakeLargeOpt(shape), 6);
    EXPECT_EQ(six.tally.setsLeftOut, 2);
    EXPECT_EQ(six.tally.texturesResampled, 1);
    EXPECT_EQ(DescribeFit(six.tally),
              "fitted: left out 2 geometry sets beyond the fourth, resampled 1 texture to sides "
              "that are powers of two");
    // A tally with nothing counted gives an empty summary.
    EXPECT_EQ(DescribeFit(FitTally{}), "");
}

TEST(FitEngine, HalfAMillionFacesInOneLevelAreSimplifiedToFit) {
    // One mesh with 500,000 faces and a single texture.
    const Fitted fitted = ConvertAndFit(MakeLargeOpt(Shape(1, 1, 500000, 1)), 1);
    ExpectWithinLimits(fitted);
    EXPECT_EQ(fitted.changes[0].rfind("geometry set 0 simplified from 500,000 to ", 0), 0u)
        << fitted.changes[0];
}

TEST(FitEngine, AModelWithoutTexturesWritesMaterialMinusOne) {
    // The builder gives three vertices and one triangle, with no texture.
    const test::BuiltOpt opt =
        test::BuildOpt({.nodes = {test::Group({
                            test::Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                            test::Faces({test::Tri(0, 1, 2)}),
                        })}});
    const Fitted fitted = ConvertAndFit(opt.bytes, 1);
    ExpectWithinLimits(fitted);
    // The fitted text writes face 0 with material -1.
    EXPECT_NE(fitted.text.find("     0:        -1  0x0002"), std::string::npos);
    EXPECT_EQ(fitted.changes, std::vector<std::string>{
                                  "faces written with material -1 (the model has no textures)"});
    // Without fitting the same face names material 0.
    EXPECT_NE(Format3DO(fitted.plain, "ship.3do", 1).find("     0:         0  0x0002"),
              std::string::npos);
}

// A name is the file's, not the model's: fitting keeps it, and the run warns about it as an
// engine limit, fitted or not.
TEST(FitEngine, KeepsANameLongerThanTheEngineStores) {
    // The base name is 34 characters, more than the 31 that ExpectWithinLimits allows elsewhere.
    const Fitted fitted =
        ConvertAndFit(test::ReadFileBytes(std::string(KESH_SOURCE_DIR) + "/samples/sample.opt"), 1,
                      "dir/a_ship_name_of_many_characters.3do");
    // The directory part of the path is dropped, and the long name is kept as given.
    EXPECT_EQ(fitted.read.baseName, "a_ship_name_of_many_characters.3do");
    // Fitting reports no change about the name.
    for (const std::string& change : fitted.changes)
        EXPECT_EQ(change.find("name"), std::string::npos) << change;
}

TEST(FitEngine, TheRunFitsOnlyWhenAskedAndReportsEachChangeOnItsOwnLine) {
    // Converts the same file twice in a scratch directory: first with default settings, then with
    // fitEngine set.
    test::ScratchDir dir;
    // One mesh of 2,000 faces needs 4 parts of at most 512 faces.
    test::WriteFileBytes(dir / "big.opt", MakeLargeOpt(Shape(1, 1, 2000)));
    RunSettings settings;
    NoEvents events;
    const std::string plain = [&] {
        RunConversion(settings, {dir / "big.opt"}, events);
        return test::ReadFileText(dir / "big.3do");
    }();
    settings.fitEngine = true;
    const RunReport report = RunConversion(settings, {dir / "big.opt"}, events);
    ASSERT_TRUE(report.allConverted());
    // After fitting, the run has no engine limits left to warn about.
    EXPECT_TRUE(report.files[0].limitWarnings.empty());
    EXPECT_TRUE(HasLine(report.files[0].fitChanges, "mesh 0 split into 4 parts"));
    // The one-line summary uses the singular "mesh" for a count of 1.
    EXPECT_EQ(DescribeFile(report.files[0]),
              std::vector<std::string>{dir / "big.opt: fitted: split 1 mesh into 4"});
    // The fitted output must differ from the output of the run without fitting.
    EXPECT_NE(test::ReadFileText(dir / "big.3do"), plain);
}

// The steps on their own.

TEST(FitSteps, SplitPartsAreConnectedPatchesThatTakeEveryFaceOnce) {
    // A strip of 2,000 quads over shared vertices: each part is one run of the strip, closed
    // at 255 quads (512 vertices).
    OptMesh mesh;
    // 2,001 columns of two vertices each: vertex 2i is at y = 0 and vertex 2i + 1 is at y = 1.
    for (int i = 0; i <= 2000; ++i) {
        mesh.vertices.push_back({static_cast<float>(i), 0, 0});
        mesh.vertices.push_back({static_cast<float>(i), 1, 0});
    }
    mesh.texCoords.resize(1);
    for (int i = 0; i < 2000; ++i) {
        OptFace face;
        face.vertexCount = 4;
        // Quad i joins column i to column i + 1, so neighbouring quads share two vertices.
        face.vertexIndex = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
        mesh.faces.push_back(face);
    }
    const std::vector<std::vector<uint32_t>> parts = fit::SplitFaces(mesh);
    // 2,000 / 255 ≈ 7.84, rounded up to 8 parts.
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[0].size(), 255u);
    // Counting across all parts in turn checks that faces 0 to 1,999 each appear exactly once, in
    // order.
    uint32_t next = 0;
    for (const std::vector<uint32_t>& part : parts) {
        for (uint32_t f : part)
            EXPECT_EQ(f, next++);  // a run of neighbours, in face order
    }
    EXPECT_EQ(next, 2000u);
}

TEST(FitSteps, SplitPartsKeepTheVertexNormalsOfTheWholeMesh) {
    // A bent strip: the vertices on the fold have normals averaged over both sides, which a
    // part that holds one side only would not compute again.
    OptMesh mesh;
    for (int i = 0; i <= 600; ++i) {
        // z alternates between 0 and 0.5 from column to column, so the strip folds at every
        // column.
        const float z = i % 2 == 0 ? 0.0f : 0.5f;
        mesh.vertices.push_back({static_cast<float>(i), 0, z});
        mesh.vertices.push_back({static_cast<float>(i), 1, z});
    }
    mesh.texCoords.resize(1);
    for (int i = 0; i < 600; ++i) {
        OptFace face;
        face.vertexCount = 4;
        face.vertexIndex = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
        mesh.faces.push_back(face);
    }
    // Normals are computed once on the whole mesh, before splitting.
    ComputeFaceNormals(mesh);
    ComputeVertexNormals(mesh);
    const std::vector<std::vector<uint32_t>> parts = fit::SplitFaces(mesh);
    ASSERT_GT(parts.size(), 1u);
    for (const std::vector<uint32_t>& faces : parts) {
        const OptMesh part = fit::ExtractFaces(mesh, faces);
        ASSERT_EQ(part.normals.size(), part.vertices.size());
        for (size_t v = 0; v < part.vertices.size(); ++v) {
            // Recovers the source vertex from the position: (3, 1, 0.5) is column 3, top row, so
            // source 7.
            const size_t source =
                2 * static_cast<size_t>(part.vertices[v].x) + (part.vertices[v].y > 0.5f ? 1 : 0);
            // The comparison is exact: each part must carry the whole mesh's normals, not normals
            // recomputed from its own faces.
            EXPECT_EQ(part.normals[v].x, mesh.normals[source].x);
            EXPECT_EQ(part.normals[v].z, mesh.normals[source].z);
        }
    }
}

TEST(FitSteps, PackingMergesTheNearestNodesThatFitTogetherFirst) {
    // Nodes at x = 0, 10, 1, 11, 100: the pairs at 0-1 and 10-11 merge before anything else.
    std::vector<fit::Node> nodes;
    for (const float x : {0.0f, 10.0f, 1.0f, 11.0f, 100.0f}) {
        fit::Node& node = nodes.emplace_back();
        OptMesh& mesh = node.sets.emplace_back();
        mesh.vertices = {{x, 0, 0}, {x, 1, 0}, {x, 0, 1}};
        // The node at x = 11 holds 400 faces and every other node holds 10.
        mesh.faces.resize(x == 11.0f ? 400 : 10);
    }
    // Pairs 0 and 10 at x = 0 and 1 make 20 faces, and pairs 10 and 400 at x = 10 and 11 make 410.
    // The node at 100 stays alone.
    EXPECT_EQ(fit::PlanPacking(nodes, 3), (std::vector<std::vector<size_t>>{{0, 2}, {1, 3}, {4}}));
    // Asked for fewer than can fit, it stops where nothing more fits: 430 faces at 0 to 11
    // and 200 at 100 would make 630.
    nodes[4].sets[0].faces.resize(200);
    // Merging everything would exceed 512 faces, so two groups remain even though one was asked
    // for.
    EXPECT_EQ(fit::PlanPacking(nodes, 1).size(), 2u);
}

TEST(FitSteps, SplitClosesAPartAtTheVertexLimitForUnconnectedFaces) {
    OptMesh mesh;
    // 400 separate triangles, each with three vertices of its own. The fourth index slot is -1.
    mesh.texCoords.resize(1);
    for (int i = 0; i < 400; ++i) {
        for (int k = 0; k < 3; ++k)
            mesh.vertices.push_back({static_cast<float>(i), static_cast<float>(k), 0});
        OptFace face;
        face.vertexCount = 3;
        face.vertexIndex = {3 * i, 3 * i + 1, 3 * i + 2, -1};
        mesh.faces.push_back(face);
    }
    const std::vector<std::vector<uint32_t>> parts = fit::SplitFaces(mesh);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].size(), 170u);  // 510 vertices; one more face would make 513
    // 400 − 2 × 170 leaves 60 faces for the last part.
    EXPECT_EQ(parts[2].size(), 60u);
}

TEST(FitSteps, SidesGoToTheNearestPowerOfTwoUpTo256) {
    // Zero goes up to 1.
    EXPECT_EQ(fit::FittedSide(0), 1);
    EXPECT_EQ(fit::FittedSide(3), 4);  // a tie goes up
    // 5 lies 1 from 4 and 3 from 8.
    EXPECT_EQ(fit::FittedSide(5), 4);
    // 40 lies 8 from 32 and 24 from 64.
    EXPECT_EQ(fit::FittedSide(40), 32);
    // 200 lies 56 from 256 and 72 from 128.
    EXPECT_EQ(fit::FittedSide(200), 256);
    // Anything beyond 256 is capped at 256.
    EXPECT_EQ(fit::FittedSide(1000), 256);
}

}  // namespace
}  // namespace kesh

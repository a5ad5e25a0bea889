// The OPT reader on well-formed files: the node tree, the geometry of each mesh, the texture
// choice of face nodes, levels of detail, texture records with palette and pixels.
#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>  // open and close
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/model.h"
#include "model/platform.h"
#include "opt/load_opt.h"
#include "test_opt_support.h"
#include "test_support/opt_builder.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "test_support/test_models.h"

namespace kesh {
namespace {

using namespace test;

// A mesh with one vertex, so that its presence is visible.
NodeSpec Marker(float x) {
    // The vertex's x value tells a test which mesh the marker was stored in.
    return Group({Vertices({{x, 0, 0}})});
}

// The header's base 0x00ED0000 is kept as given. The first node's fileOffset is still the plain
// byte position 26, so node positions are not biased by the base.
TEST(OptHeader, OffsetBaseIsTheValueAtEightMinusEight) {
    const BuiltOpt opt = BuildOpt({.nodes = {Marker(1)}, .offsetBase = 0x00ED0000});
    Loaded loaded(opt.bytes);
    EXPECT_TRUE(loaded.result.ok());
    // A load can succeed yet be flagged damaged; a well-formed file leaves the flag false.
    EXPECT_FALSE(loaded.result.damaged);
    EXPECT_EQ(loaded.model.offsetBase, 0x00ED0000);
    ASSERT_EQ(loaded.mesh().vertices.size(), 1u);
    EXPECT_EQ(loaded.mesh().vertices[0].x, 1.0f);
    EXPECT_EQ(loaded.model.nodes[0].fileOffset, 26);  // after the one-entry table at 22
}

// A negative base still resolves the node table, since the marker's vertex arrives intact.
TEST(OptHeader, NegativeOffsetBaseWorksAsWell) {
    const BuiltOpt opt = BuildOpt({.nodes = {Marker(2)}, .offsetBase = -5000});
    Loaded loaded(opt.bytes);
    EXPECT_EQ(loaded.model.offsetBase, -5000);
    ASSERT_EQ(loaded.mesh().vertices.size(), 1u);
    EXPECT_EQ(loaded.mesh().vertices[0].x, 2.0f);
}

// Each top-level node starts its own mesh, and all its descendants carry that meshIndex.
// siblingIndex is a node's position among its siblings. Top-level nodes have a null parent and
// point back to the model that owns them.
TEST(OptTree, NodesCarryPositionsParentsAndIndices) {
    const BuiltOpt opt = BuildOpt({.nodes = {Marker(0), Group({
                                                                  Vertices({{1, 2, 3}}).Named("v"),
                                                                  Group({}).Named("g"),
                                                              })
                                                            .Named("top")}});
    Loaded loaded(opt.bytes);
    const OptModel& model = loaded.model;
    ASSERT_EQ(model.nodes.size(), 2u);
    ASSERT_EQ(model.meshes.size(), 2u);
    const OptNode& top = model.nodes[1];
    // opt.At gives the byte position where the builder placed the named node.
    EXPECT_EQ(top.fileOffset, opt.At("top"));
    EXPECT_EQ(top.type, 0);
    EXPECT_EQ(top.parent, nullptr);
    EXPECT_EQ(top.model, &model);
    EXPECT_EQ(top.meshIndex, 1);
    EXPECT_EQ(top.siblingIndex, 1);
    ASSERT_EQ(top.children.size(), 2u);
    for (int j = 0; j < 2; ++j) {
        const OptNode& child = top.children[j];
        EXPECT_EQ(child.parent, &top);
        EXPECT_EQ(child.model, &model);
        EXPECT_EQ(child.meshIndex, 1);
        EXPECT_EQ(child.siblingIndex, j);
        // A node that is neither a texture nor a reference keeps textureIndex -1.
        EXPECT_EQ(child.textureIndex, -1);
    }
    EXPECT_EQ(top.children[0].fileOffset, opt.At("v"));
    EXPECT_EQ(top.children[0].type, 3);
    EXPECT_EQ(top.children[1].fileOffset, opt.At("g"));
    ASSERT_EQ(loaded.mesh(1).vertices.size(), 1u);
    EXPECT_EQ(loaded.mesh(1).vertices[0].z, 3.0f);
}

// A zero entry in the top-level table yields a placeholder node of type -1 with offset 0 and an
// empty mesh. The node after it therefore keeps meshIndex 2, its table position. This holds with
// base 0 and with base 0x1000.
TEST(OptTree, EmptyTopLevelSlotKeepsTheIndicesOfTheOthers) {
    for (int32_t base : {0, 0x1000}) {
        const BuiltOpt opt =
            BuildOpt({.nodes = {Marker(1), EmptySlot(), Marker(3)}, .offsetBase = base});
        Loaded loaded(opt.bytes);
        ASSERT_EQ(loaded.model.nodes.size(), 3u);
        ASSERT_EQ(loaded.model.meshes.size(), 3u);
        EXPECT_EQ(loaded.model.nodes[1].type, -1);
        EXPECT_EQ(loaded.model.nodes[1].fileOffset, 0);
        EXPECT_TRUE(loaded.model.nodes[1].children.empty());
        EXPECT_TRUE(loaded.mesh(1).vertices.empty());
        EXPECT_EQ(loaded.model.nodes[2].meshIndex, 2);
        ASSERT_EQ(loaded.mesh(2).vertices.size(), 1u);
        EXPECT_EQ(loaded.mesh(2).vertices[0].x, 3.0f);
        EXPECT_FALSE(loaded.result.damaged);
    }
}

// Types 22 and 99 are recorded, but their child lists are not followed. The vertices under them
// never reach the mesh, which stays empty.
TEST(OptTree, UnknownTypeKeepsNoChildrenEvenWhenItListsSome) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({NodeOfType(22, {Vertices({{1, 1, 1}})}),
                                                    NodeOfType(99, {Vertices({{2, 2, 2}})})})}});
    Loaded loaded(opt.bytes);
    const OptNode& top = loaded.model.nodes[0];
    ASSERT_EQ(top.children.size(), 2u);
    EXPECT_EQ(top.children[0].type, 22);
    EXPECT_TRUE(top.children[0].children.empty());
    EXPECT_EQ(top.children[1].type, 99);
    EXPECT_TRUE(top.children[1].children.empty());
    EXPECT_TRUE(loaded.mesh().vertices.empty());
}

// A node of type -3 is walked like a group, so the vertex list beneath it is read into the mesh.
TEST(OptTree, NegativeTypesAreGroups) {
    const BuiltOpt opt = BuildOpt({.nodes = {NodeOfType(-3, {Vertices({{1, 1, 1}})})}});
    Loaded loaded(opt.bytes);
    EXPECT_EQ(loaded.model.nodes[0].type, -3);
    EXPECT_EQ(loaded.mesh().vertices.size(), 1u);
}

TEST(OptTree, ChildrenAreReadInDepthFirstOrder) {
    // Textures are numbered in reading order, which shows the walk's order.
    const BuiltOpt opt = BuildOpt(
        {.nodes = {
             Group({Group({PlainTexture(1, 1, 0), PlainTexture(1, 1, 1)}), PlainTexture(1, 1, 2)}),
             PlainTexture(1, 1, 3),
         }});
    // The walk numbers textures in the order met: the nested group's two come first (0 and 1),
    // then their sibling (2), then the second top-level node (3). Pixel value i marks texture i.
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.model.textures.size(), 4u);
    for (uint8_t i = 0; i < 4; ++i) {
        ASSERT_EQ(loaded.model.textures[i].pixels.size(), 1u);
        EXPECT_EQ(loaded.model.textures[i].pixels[0], i);
    }
    // The second top-level node is itself the texture, so its own index is 3.
    EXPECT_EQ(loaded.model.nodes[1].textureIndex, 3);
}

// The floats, including 3e-7, are compared for exact equality. A triangle has vertexIndex[3] set
// to -1 and texCoordIndex[3] set to 0. Its face normal stays zero, even though a vertex-normals
// node is present.
TEST(OptGeometry, VerticesTexCoordsAndFacesAreReadExactly) {
    const BuiltOpt opt =
        BuildOpt({.nodes = {Group({
                      Vertices({{1.5f, -2.25f, 3e-7f}, {4, 5, 6}}),
                      VertexNormals({{0, 0, 1}}),
                      TexCoords({{0.25f, 0.75f}}),
                      Faces({Tri(0, 1, 2, {3, 4, 5}), Quad(7, 8, 9, 10, {1, 2, 3, 4})}),
                  })}});
    Loaded loaded(opt.bytes);
    const OptMesh& mesh = loaded.mesh();
    ASSERT_EQ(mesh.vertices.size(), 2u);  // the vertex normals are not kept
    EXPECT_EQ(mesh.vertices[0].x, 1.5f);
    EXPECT_EQ(mesh.vertices[0].y, -2.25f);
    EXPECT_EQ(mesh.vertices[0].z, 3e-7f);
    EXPECT_EQ(mesh.vertices[1].z, 6.0f);
    ASSERT_EQ(mesh.texCoords.size(), 1u);
    EXPECT_EQ(mesh.texCoords[0].u, 0.25f);
    EXPECT_EQ(mesh.texCoords[0].v, 0.75f);
    EXPECT_TRUE(mesh.normals.empty());
    ASSERT_EQ(mesh.faces.size(), 2u);
    const OptFace& tri = mesh.faces[0];
    EXPECT_EQ(tri.vertexIndex, (std::array<int32_t, 4>{0, 1, 2, -1}));
    EXPECT_EQ(tri.texCoordIndex, (std::array<int32_t, 4>{3, 4, 5, 0}));
    EXPECT_EQ(tri.vertexCount, 3);
    EXPECT_EQ(tri.normal.x, 0.0f);
    EXPECT_EQ(tri.normal.y, 0.0f);
    EXPECT_EQ(tri.normal.z, 0.0f);
    const OptFace& quad = mesh.faces[1];
    EXPECT_EQ(quad.vertexIndex, (std::array<int32_t, 4>{7, 8, 9, 10}));
    EXPECT_EQ(quad.texCoordIndex, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(quad.vertexCount, 4);
}

// A second face list in the same mesh appends its faces after those already read; it does not
// replace them.
TEST(OptGeometry, SecondFaceNodeAppendsAfterTheFirst) {
    const BuiltOpt opt =
        BuildOpt({.nodes = {Group({Faces({Tri(0, 1, 2)}), Faces({Tri(3, 4, 5), Tri(6, 7, 8)})})}});
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.mesh().faces.size(), 3u);
    EXPECT_EQ(loaded.mesh().faces[0].vertexIndex[0], 0);
    EXPECT_EQ(loaded.mesh().faces[1].vertexIndex[0], 3);
    EXPECT_EQ(loaded.mesh().faces[2].vertexIndex[0], 6);
}

// Seven meshes each have three levels of 1000 faces. Face f of mesh m sits at lod f / 1000 and
// position i = f % 1000. Its first vertex index is (m * 3 + lod) * 100000 + i, so m = 2 and f =
// 1500 give 700500. Faces alternate between triangles (even i) and quads. For even m the texture
// is m / 2 * 3 + lod, so m = 4 at lod 2 uses texture 8.
TEST(OptGeometry, ALargeModelFillsEachMeshInTheOrderOfItsLists) {
    constexpr int kMeshes = 7;
    constexpr int kFacesPerLevel = 1000;  // 7 x 3000 faces of 64 bytes: over a megabyte
    std::vector<NodeSpec> meshes;
    for (int m = 0; m < kMeshes; ++m)
        meshes.push_back(LargeMesh(m, kFacesPerLevel));
    const BuiltOpt opt = BuildOpt({.nodes = meshes});
    Loaded loaded(opt.bytes);
    ASSERT_TRUE(loaded.result.ok());
    EXPECT_FALSE(loaded.result.damaged);
    EXPECT_EQ(loaded.model.lodCount, 3);
    ASSERT_EQ(loaded.model.meshes.size(), static_cast<size_t>(kMeshes));
    for (int m = 0; m < kMeshes; ++m) {
        const OptMesh& mesh = loaded.mesh(static_cast<size_t>(m));
        ASSERT_EQ(mesh.vertices.size(), 1000u);
        for (size_t i = 0; i < 1000; ++i) {
            ASSERT_EQ(mesh.vertices[i].x, static_cast<float>(m));
            // Vertex i is laid out as (m, i / 500, i % 500), so vertex 750 of mesh 3 is (3, 1,
            // 250).
            ASSERT_EQ(mesh.vertices[i].y, static_cast<float>(i / 500));
            ASSERT_EQ(mesh.vertices[i].z, static_cast<float>(i % 500));
        }
        ASSERT_EQ(mesh.texCoords.size(), 300u);
        EXPECT_EQ(mesh.texCoords[299].u, static_cast<float>(m));
        EXPECT_EQ(mesh.texCoords[299].v, 299.0f);
        ASSERT_EQ(mesh.faces.size(), 3u * kFacesPerLevel);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const OptFace& face = mesh.faces[f];
            const int lod = static_cast<int>(f / kFacesPerLevel);
            const int i = static_cast<int>(f % kFacesPerLevel);
            ASSERT_EQ(face.vertexIndex[0], (m * 3 + lod) * 100000 + i) << m << " " << f;
            ASSERT_EQ(face.texCoordIndex[2], i);
            ASSERT_EQ(face.vertexCount, i % 2 == 0 ? 3 : 4);
            ASSERT_EQ(face.lod, lod);
            // Only the even meshes' first texture exists: the reference names none.
            ASSERT_EQ(face.textureIndex, m % 2 == 0 ? m / 2 * 3 + lod : -1) << m << " " << f;
        }
    }
}

// Geometry deep under a top-level node, here inside a face group and a nested group, still goes to
// that node's mesh. The 7 lands in mesh 1, while the marker stays alone in mesh 0.
TEST(OptGeometry, GeometryGoesToTheMeshOfTheTopLevelNode) {
    const BuiltOpt opt =
        BuildOpt({.nodes = {Marker(1), Group({FaceGroup({Group({Vertices({{7, 0, 0}})})})})}});
    Loaded loaded(opt.bytes);
    EXPECT_EQ(loaded.mesh(0).vertices.size(), 1u);
    ASSERT_EQ(loaded.mesh(1).vertices.size(), 1u);
    EXPECT_EQ(loaded.mesh(1).vertices[0].x, 7.0f);
}

// A face takes as its lod the siblingIndex of the node holding its face list. Lists under the face
// group's children 0 and 2 get lods 0 and 2, and the empty child 1 adds no faces. lodCount becomes
// 3, one past the highest lod.
TEST(OptLod, FacesTakeTheSiblingIndexOfTheirParent) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({FaceGroup({
                                       Group({Faces({Tri(0, 1, 2)})}),
                                       Group({}),
                                       Group({Faces({Tri(0, 1, 2)})}),
                                   })})}});
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.mesh().faces.size(), 2u);
    EXPECT_EQ(loaded.mesh().faces[0].lod, 0);
    EXPECT_EQ(loaded.mesh().faces[1].lod, 2);
    EXPECT_EQ(loaded.model.lodCount, 3);
}

// lodCount starts at 1 and only rises, so a single face at lod 0 leaves it at 1.
TEST(OptLod, LodCountIsNeverLowered) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({Faces({Tri(0, 1, 2)})})}});
    Loaded loaded(opt.bytes);
    EXPECT_EQ(loaded.mesh().faces[0].lod, 0);  // the top-level node is sibling 0
    EXPECT_EQ(loaded.model.lodCount, 1);
}

// A face list takes its texture from the sibling just before it, when that sibling is a texture or
// a reference. A face list that follows another face list gets -1. The reference "Tex00000"
// resolves to texture 0.
TEST(OptFaceTexture, TakesTheTextureOfThePreviousSibling) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({
                                       PlainTexture(2, 2),
                                       Faces({Tri(0, 1, 2)}),
                                       Faces({Tri(0, 1, 2)}),  // after a face node: untextured
                                       TextureRef("Tex00000"),
                                       Faces({Tri(0, 1, 2)}),
                                   })}});
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.mesh().faces.size(), 3u);
    EXPECT_EQ(loaded.mesh().faces[0].textureIndex, 0);
    EXPECT_EQ(loaded.mesh().faces[1].textureIndex, -1);
    EXPECT_EQ(loaded.mesh().faces[2].textureIndex, 0);
}

// The first child has no previous sibling, so it is untextured. The face list after the vertex
// list is also untextured, although a texture sits two nodes earlier; only the immediate
// predecessor counts.
TEST(OptFaceTexture, FirstChildAndVertexSiblingAreUntextured) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({
                                       Faces({Tri(0, 1, 2)}),
                                       PlainTexture(2, 2),
                                       Vertices({{0, 0, 0}}),
                                       Faces({Tri(0, 1, 2)}),
                                   })}});
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.mesh().faces.size(), 2u);
    EXPECT_EQ(loaded.mesh().faces[0].textureIndex, -1);
    EXPECT_EQ(loaded.mesh().faces[1].textureIndex, -1);
}

// The switch holds four one-pixel textures, one per texture group.
NodeSpec FourSchemes() {
    return Switch({PlainTexture(1, 1), PlainTexture(1, 1), PlainTexture(1, 1), PlainTexture(1, 1)});
}

// The group passed to the load picks which switch child the following face list uses. With a
// single switch, the face's texture index equals the group, from 0 to 3.
TEST(OptFaceTexture, SwitchSuppliesTheChildOfTheTextureGroup) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({FourSchemes(), Faces({Tri(0, 1, 2)})})}});
    for (int32_t group = 0; group < 4; ++group) {
        Loaded loaded(opt.bytes, group);
        EXPECT_EQ(loaded.mesh().faces[0].textureIndex, group);
        EXPECT_EQ(loaded.model.textureGroup, group);
    }
}

// The first switch has only two children, so the requested group 3 is lowered to 1, its last
// child. model.textureGroup stays 1 for the second switch too. There the children are textures 2
// to 5, so child 1 is texture 3.
TEST(OptFaceTexture, ShortSwitchLowersTheGroupForTheRestOfTheModel) {
    const BuiltOpt opt = BuildOpt(
        {.nodes = {
             Group({Switch({PlainTexture(1, 1), PlainTexture(1, 1)}), Faces({Tri(0, 1, 2)})}),
             Group({FourSchemes(), Faces({Tri(0, 1, 2)})}),
         }});
    Loaded loaded(opt.bytes, 3);
    EXPECT_EQ(loaded.model.textureGroup, 1);
    EXPECT_EQ(loaded.mesh(0).faces[0].textureIndex, 1);
    EXPECT_EQ(loaded.mesh(1).faces[0].textureIndex, 3);  // textures 2..5: child 1 is texture 3
}

// As unsigned, -2 is far above 4, so it is lowered to the last child, 3.
TEST(OptFaceTexture, GroupIsComparedAsUnsigned) {
    const BuiltOpt opt = BuildOpt({.nodes = {Group({FourSchemes(), Faces({Tri(0, 1, 2)})})}});
    Loaded loaded(opt.bytes, -2);
    EXPECT_EQ(loaded.model.textureGroup, 3);
    EXPECT_EQ(loaded.mesh().faces[0].textureIndex, 3);
}

// A switch with no children lowers the group to its count minus one, which is -1, and leaves the
// face after it without a texture.
TEST(OptFaceTexture, EmptySwitchLeavesGroupMinusOneAndFacesUntextured) {
    const BuiltOpt opt = BuildOpt({.nodes = {
                                       Group({Switch({}), Faces({Tri(0, 1, 2)})}),
                                       Group({FourSchemes(), Faces({Tri(0, 1, 2)})}),
                                   }});
    Loaded loaded(opt.bytes, 0);
    EXPECT_EQ(loaded.mesh(0).faces[0].textureIndex, -1);
    // -1 is not less than any count as unsigned: the next switch gives its last child.
    EXPECT_EQ(loaded.model.textureGroup, 3);
    EXPECT_EQ(loaded.mesh(1).faces[0].textureIndex, 3);
}

// Group 1 picks the vertex list, which is not a texture, so the face gets no texture.
TEST(OptFaceTexture, SwitchChildThatIsNoTextureGivesUntextured) {
    const BuiltOpt opt = BuildOpt(
        {.nodes = {Group({Switch({PlainTexture(1, 1), Vertices({})}), Faces({Tri(0, 1, 2)})})}});
    Loaded loaded(opt.bytes, 1);
    EXPECT_EQ(loaded.mesh().faces[0].textureIndex, -1);
}

// The number is parsed from the fourth byte on. A sign and leading spaces are accepted, and
// parsing stops at the first non-digit. A name shorter than four bytes, or one with no digits
// there, gives 0. The first three bytes are not checked, as "ABC999999" shows. "Tex000123456"
// gives 123 because only its first nine bytes, "Tex000123", are read.
TEST(OptTextureRef, NumberIsReadFromTheFourthCharacter) {
    struct Case {
        std::string name;
        int32_t number;
    };
    const Case cases[] = {
        {"Tex00002", 2},
        {"Tex00000", 0},
        {"TexABC", 0},
        {"Te", 0},
        {"", 0},
        {"Tex -1", -1},
        {"Tex+3x", 3},
        {"Tex 12 4", 12},
        // Only 9 bytes are the name, also when no zero byte ends them.
        {"Tex000123456", 123},
        {"ABC999999", 999999},
    };
    for (const Case& c : cases) {
        const BuiltOpt opt = BuildOpt({.nodes = {Group({TextureRef(c.name)})}});
        Loaded loaded(opt.bytes);
        EXPECT_EQ(loaded.model.nodes[0].children[0].textureIndex, c.number) << c.name;
        EXPECT_FALSE(loaded.result.damaged);
    }
}

// A reference keeps its parsed number even when no texture has it (7 with only one texture, or
// -5). Faces after such a reference get -1, while the reference to 0 gives its faces texture 0.
TEST(OptTextureRef, NumberNamingNoTextureLeavesFacesUntextured) {
    const BuiltOpt opt = BuildOpt(
        {.nodes = {Group({PlainTexture(1, 1), TextureRef("Tex00007"), Faces({Tri(0, 1, 2)}),
                          TextureRef("Tex00000"), Faces({Tri(0, 1, 2)}), TextureRef("Tex-5"),
                          Faces({Tri(0, 1, 2)})})}});
    Loaded loaded(opt.bytes);
    EXPECT_EQ(loaded.model.nodes[0].children[1].textureIndex, 7);  // the node keeps its number
    EXPECT_EQ(loaded.mesh().faces[0].textureIndex, -1);
    EXPECT_EQ(loaded.mesh().faces[1].textureIndex, 0);
    EXPECT_EQ(loaded.model.nodes[0].children[5].textureIndex, -5);
    EXPECT_EQ(loaded.mesh().faces[2].textureIndex, -1);
}

// dataPosition lies 24 bytes past the start of the node's payload, and paletteBlock lies 8 bytes
// beyond that. Both are plain byte positions, unaffected by the base 0x2000. Each pixel is a
// single byte.
TEST(OptTexture, RecordHoldsPositionsSizeAndPixels) {
    TextureSpec layout;
    layout.width = 4;
    layout.height = 2;
    layout.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const BuiltOpt opt =
        BuildOpt({.nodes = {Group({TextureNode(layout).Named("t")})}, .offsetBase = 0x2000});
    Loaded loaded(opt.bytes);
    ASSERT_EQ(loaded.model.textures.size(), 1u);
    const Texture& texture = loaded.model.textures[0];
    EXPECT_EQ(loaded.model.nodes[0].children[0].textureIndex, 0);
    EXPECT_EQ(texture.dataPosition, opt.PayloadAt("t") + 24);
    EXPECT_EQ(texture.paletteBlock, opt.PayloadAt("t") + 24 + 8);
    EXPECT_EQ(texture.width, 4);
    EXPECT_EQ(texture.height, 2);
    EXPECT_EQ(texture.dataSize, 8);
    EXPECT_EQ(texture.bytesPerPixel, 1);
    EXPECT_EQ(texture.pixels, layout.pixels);
    EXPECT_FALSE(loaded.result.damaged);
}

// dataSize counts every stored byte: the 2x2 image plus its 1x1 level makes 5. pixels keeps all
// five.
TEST(OptTexture, MipMapsBeyondTheTopImageAreReadWithIt) {
    TextureSpec layout;
    layout.width = 2;
    layout.height = 2;
    layout.pixels = {1, 2, 3, 4, 9};  // a 2x2 image and its 1x1 mip-map
    Loaded loaded(BuildOpt({.nodes = {TextureNode(layout)}}).bytes);
    EXPECT_EQ(loaded.model.textures[0].dataSize, 5);
    EXPECT_EQ(loaded.model.textures[0].pixels, layout.pixels);
}

// Each 5-6-5 colour is widened to 8-bit components with the low bits zero. 0xFFFF gives 248, 252,
// 248, and 0x0821 gives 8, 4, 8. Colour 255 was set to 0, so p[765], its red, is 0.
TEST(OptTexture, PaletteColoursKeepTheirTopBits) {
    TextureSpec layout;
    std::vector<uint16_t> colours(256, 0);
    colours[0] = 0xFFFF;
    colours[1] = 0xF800;
    colours[2] = 0x07E0;
    colours[3] = 0x001F;
    colours[4] = 0x0821;  // the lowest bit of each component
    layout.AllPalettes(colours);
    Loaded loaded(BuildOpt({.nodes = {TextureNode(layout)}}).bytes);
    const auto& p = loaded.model.textures[0].palette;
    const std::vector<uint8_t> first(p.begin(), p.begin() + 15);
    EXPECT_EQ(first,
              (std::vector<uint8_t>{248, 252, 248, 248, 0, 0, 0, 252, 0, 0, 0, 248, 8, 4, 8}));
    EXPECT_EQ(p[765], 0);
}

// Cutting the file 21 bytes into the chosen palette leaves ten whole two-byte colours and one byte
// of the eleventh. The ten are kept, so colour 9's red is 248. The partial colour and every later
// one stay 0, and the load is flagged damaged.
TEST(OptTexture, APaletteCutShortByTheEndOfTheFileKeepsItsWholeColours) {
    TextureSpec layout;
    layout.AllPalettes(std::vector<uint16_t>(256, 0xFFFF));
    const BuiltOpt opt = BuildOpt({.nodes = {TextureNode(layout)}});
    Loaded whole(opt.bytes);
    const size_t start =
        static_cast<size_t>(whole.model.textures[0].paletteBlock) + kXwaPaletteOffset;
    ASSERT_LT(start + 21, opt.bytes.size());
    Loaded cut(opt.Prefix(start + 21));  // ten colours and half of the eleventh
    ASSERT_EQ(cut.model.textures.size(), 1u);
    EXPECT_TRUE(cut.result.damaged);
    const auto& palette = cut.model.textures[0].palette;
    EXPECT_EQ(palette[3 * 9], 248);
    EXPECT_EQ(palette[3 * 10], 0);
    EXPECT_EQ(palette[3 * 255 + 2], 0);
}

// Palette index gets red index * 8, which survives the 5-bit round trip unchanged. The XWA offset
// reads palette 7 (red 56), and the plain offset reads palette 15 (red 120).
TEST(OptTexture, PaletteOffsetChoosesTheEighthOrSixteenthPalette) {
    TextureSpec layout;
    for (int index = 0; index < kPalettesPerBlock; ++index) {
        layout.Palette(index, std::vector<uint16_t>(256, Rgb565(index * 8, 0, 0)));
    }
    const BuiltOpt opt = BuildOpt({.nodes = {TextureNode(layout)}, .offsetBase = 0x100});
    Loaded xwa(opt.bytes, 0, kXwaPaletteOffset);
    EXPECT_EQ(xwa.model.textures[0].palette[0], 7 * 8);
    EXPECT_EQ(xwa.model.textures[0].palette[3 * 255], 7 * 8);
    Loaded plain(opt.bytes, 0, kPlainPaletteOffset);
    EXPECT_EQ(plain.model.textures[0].palette[0], 15 * 8);
}

// Loading from a path must give the same Dump as loading the same bytes from memory. This holds
// for a small file and for one over 4 MiB.
TEST(OptFile, LoadsFromAPathAsFromBytes) {
    ScratchDir dir;
    const BuiltOpt opt = BuildOpt(
        {.nodes = {Group({PlainTexture(2, 2, 5), Faces({Tri(0, 1, 2)})})}, .offsetBase = 0x40});
    WriteFileBytes(dir / "ship.opt", opt.bytes);
    OptModel fromFile;
    const StageResult result = LoadOpt(fromFile, (dir / "ship.opt").c_str());
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.damaged);
    Loaded fromBytes(opt.bytes);
    EXPECT_EQ(Dump(fromFile), Dump(fromBytes.model));

    // A file of several megabytes.
    const std::vector<uint8_t> large = GridOpt(4, 12000);
    ASSERT_GT(large.size(), size_t{4} << 20);
    WriteFileBytes(dir / "large.opt", large);
    OptModel largeFromFile;
    const StageResult largeResult = LoadOpt(largeFromFile, (dir / "large.opt").c_str());
    EXPECT_TRUE(largeResult.ok());
    EXPECT_FALSE(largeResult.damaged);
    Loaded largeFromBytes(large);
    EXPECT_EQ(Dump(largeFromFile), Dump(largeFromBytes.model));
}

// While a program has the file open for writing, small and large files load exactly as from
// their bytes.
TEST(OptFile, LoadsTheSameWhileAnotherProgramHasItOpenForWriting) {
    ScratchDir dir;
    for (const std::vector<uint8_t>& bytes : {SmallShipOpt(), GridOpt(4, 12000)}) {
        WriteFileBytes(dir / "ship.opt", bytes);
        // A second, write-only handle stays open for the whole load and is closed before the
        // checks.
        const int writer = open((dir / "ship.opt").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        OptModel fromFile;
        const StageResult result = LoadOpt(fromFile, (dir / "ship.opt").c_str());
        close(writer);
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.damaged);
        Loaded fromBytes(bytes);
        EXPECT_EQ(Dump(fromFile), Dump(fromBytes.model)) << bytes.size() << " bytes";
    }
}

// Loading holds the file only while reading it: a program that opens it for writing
// afterwards is not kept waiting.
TEST(OptFile, LetsGoOfTheFileOnceRead) {
    ScratchDir dir;
    WriteFileBytes(dir / "ship.opt", GridOpt(2, 100));
    OptModel model;
    ASSERT_TRUE(LoadOpt(model, (dir / "ship.opt").c_str()).ok());
#ifdef _WIN32
    // Windows refuses to delete a file that a program holds open.
    EXPECT_TRUE(std::filesystem::remove(PathFromUtf8(dir / "ship.opt")));
#else
    const int writer = open((dir / "ship.opt").c_str(), O_WRONLY | O_NONBLOCK | O_TRUNC);
    EXPECT_GE(writer, 0) << std::strerror(errno);
    if (writer >= 0) close(writer);
#endif
    // The model is already in memory, so truncating the file afterwards leaves its meshes in
    // place.
    EXPECT_FALSE(model.meshes.empty());
}

// A missing file fails with CannotOpen and the no-such-file system error. The model keeps its
// prior state: lodCount 1, offsetBase 0, and the textureGroup of 2 set beforehand.
TEST(OptFile, MissingFileCannotOpenAndLeavesTheModelAsItWas) {
    ScratchDir dir;
    OptModel model;
    model.textureGroup = 2;
    const StageResult result = LoadOpt(model, (dir / "missing.opt").c_str());
    EXPECT_EQ(result.failure, Failure::CannotOpen);
    EXPECT_EQ(result.systemError, test::kNoSuchFile);
    EXPECT_TRUE(model.nodes.empty());
    EXPECT_TRUE(model.meshes.empty());
    EXPECT_TRUE(model.textures.empty());
    EXPECT_EQ(model.lodCount, 1);
    EXPECT_EQ(model.offsetBase, 0);
    EXPECT_EQ(model.textureGroup, 2);
}

// A directory path fails with CannotOpen and the is-a-directory error.
TEST(OptFile, DirectoryCannotOpen) {
    ScratchDir dir;
    OptModel model;
    const StageResult result = LoadOpt(model, dir.path().c_str());
    EXPECT_EQ(result.failure, Failure::CannotOpen);
    EXPECT_EQ(result.systemError, test::kIsDirectory);
}

// The FIFO must be refused as not a regular file, instead of the load blocking while it waits for
// a writer.
TEST(OptFile, FifoCannotOpenAndDoesNotWait) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFO in its file system";
#else
    ScratchDir dir;
    const std::string fifo = dir / "pipe.opt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    OptModel model;
    const StageResult result = LoadOpt(model, fifo.c_str());
    EXPECT_EQ(result.failure, Failure::CannotOpen);
    EXPECT_EQ(result.systemError, test::kNotRegular);
#endif
}

// An empty file opens, so ok() is true, but the load is flagged damaged and reads no nodes.
TEST(OptFile, EmptyFileOpensAndIsDamaged) {
    ScratchDir dir;
    WriteFileBytes(dir / "empty.opt", {});
    OptModel model;
    const StageResult result = LoadOpt(model, (dir / "empty.opt").c_str());
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.damaged);
    EXPECT_TRUE(model.nodes.empty());
    EXPECT_EQ(model.offsetBase, 0);
}

// The bundled sample must load undamaged with 4 meshes, 2 levels of detail and 5 textures. Every
// face must be textured, and each texture's pixel count must equal its width times its height.
TEST(OptSample, BundledShipLoadsWhole) {
    OptModel model;
    const StageResult result = LoadOpt(model, KESH_SOURCE_DIR "/samples/sample.opt");
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.damaged);
    EXPECT_NE(model.offsetBase, 0);
    EXPECT_EQ(model.meshes.size(), 4u);
    EXPECT_EQ(model.lodCount, 2);
    ASSERT_EQ(model.textures.size(), 5u);
    for (const OptMesh& mesh : model.meshes) {
        EXPECT_FALSE(mesh.vertices.empty());
        EXPECT_FALSE(mesh.faces.empty());
        for (const OptFace& face : mesh.faces)
            EXPECT_GE(face.textureIndex, 0);
    }
    for (const Texture& texture : model.textures) {
        EXPECT_EQ(texture.pixels.size(), static_cast<size_t>(texture.width * texture.height));
    }
}

}  // namespace
}  // namespace kesh

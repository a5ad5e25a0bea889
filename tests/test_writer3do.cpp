// The 3DO text: every section exactly, the geometry-set cap, the hierarchy, and the file
// handling of Write3DO.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "model/model.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"
#include "writer3do/writer3do.h"

namespace kesh {
namespace {

using test::ScratchDir;

// Joins lines written with '\n' into the 3DO's CR LF line ends.
std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Each '\n' gains a '\r' before it and every other character is copied as it is, so
        // "A\n\nB" becomes "A\r\n\r\nB"; a '\r' already in the text is not looked at, so "\r\n"
        // would turn into "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The fourth vertex slot is -1 and the texture-vertex slots repeat the three vertex indices, so
// the face prints as the pairs "0,  0   1,  1   2,  2"; tests change single fields of these copies
// to build other lines.
OptFace Triangle(int a, int b, int c, int textureIndex) {
    OptFace face;
    face.vertexIndex = {a, b, c, -1};
    face.texCoordIndex = {a, b, c, 0};
    face.vertexCount = 3;
    face.textureIndex = textureIndex;
    face.normal = {0.0f, 0.0f, -1.0f};
    return face;
}

// The converted triangle of the geometry pass's worked example, with one 64 x 32 texture.
OptModel TriangleModel() {
    OptModel model;
    Texture texture;
    texture.width = 64;
    texture.height = 32;
    model.textures.push_back(texture);
    OptMesh mesh;
    // The third vertex's z is negative zero, yet the expected text prints it as "   0.000000", so
    // the writer drops the sign of a negative zero rather than printing "-0.000000".
    mesh.vertices = {{-1.0f, 1.0f, 0.0f, 0}, {1.0f, 1.0f, 0.0f, 1}, {-1.0f, -1.0f, -0.0f, 2}};
    mesh.texCoords = {{32.0f, 8.0f, 0}, {0.0f, 0.0f, 1}, {64.0f, 32.0f, 2}};
    mesh.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh.faces = {Triangle(0, 1, 2, 0)};
    // The mesh centre becomes the x, y, z of hierarchy node 1 (1.000000 -1.000000 0.000000), and
    // the radius 1.4142135 is printed rounded to six decimals as 1.414214.
    mesh.center = {1.0f, -1.0f, 0.0f};
    mesh.radius = 1.4142135f;
    model.lodMeshes = {{mesh}};
    model.radius = 3.695518f;
    return model;
}

TEST(Write3DO, WritesEverySectionOfAOneMeshModel) {
    // The material name is the first four characters of the base name "shuttle.3do" ("shut") plus
    // the texture index in five digits; node 0 "Object" has no mesh and one child, and node 1
    // carries mesh 0 under parent 0.
    const std::string expected = Crlf(R"(# MODEL 'shuttle.3do' converted from an OPT by KESH
# Kesh converts OPT ship models into 3DO 2.2 models,
# with one material per texture of the OPT model.
#
# Kesh Version 1.0

###############
SECTION: HEADER

3DO 2.2

###############
SECTION: MODELRESOURCE

# Materials List
MATERIALS 1

         0:   shut_00000.mat    # 64x32


###############
SECTION: GEOMETRYDEF

# Object radius
RADIUS   3.695518

# Insertion offset
INSERT OFFSET   0.000000   0.000000   0.000000

# Number of Geometry Sets
GEOSETS 1

# Geometry Set definition
GEOSET 0

# Number of Meshes
MESHES 1

# Mesh definition
MESH 0

NAME Mesh_000

RADIUS   1.414214

GEOMETRYMODE 4
LIGHTINGMODE 3
TEXTUREMODE  1

VERTICES 3

# num:     x:         y:         z:         i:
    0:  -1.000000   1.000000   0.000000   0.000000
    1:   1.000000   1.000000   0.000000   0.000000
    2:  -1.000000  -1.000000   0.000000   0.000000


TEXTURE VERTICES 3

    0:  32.000000   8.000000
    1:   0.000000   0.000000
    2:  64.000000  32.000000


VERTEX NORMALS

# num:     x:         y:         z:
    0:   0.000000   0.000000  -1.000000
    1:   0.000000   0.000000  -1.000000
    2:   0.000000   0.000000  -1.000000


FACES 1

#  num:  material:   type:  geo:  light:   tex:  extralight:  verts:
     0:         0  0x0000     4       3      1       0.0000       3    0,  0   1,  1   2,  2


FACE NORMALS

# num:     x:         y:         z:
    0:   0.000000   0.000000  -1.000000


###############
SECTION: HIERARCHYDEF

# Hierarchy node list
HIERARCHY NODES 2

#  num:   flags:   type:    mesh:  parent:  child:  sibling:  numChildren:        x:         y:         z:     pitch:       yaw:      roll:    pivotx:    pivoty:    pivotz:  hnodename:
     0:  0x0000 0x00001       -1       -1       1        -1             1   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000  Object
     1:  0x0000 0x00001        0        0      -1        -1             0   1.000000  -1.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000  Node_000

)");
    // A backslash path and a slash path give the same text, so both kinds of separator are
    // stripped before the base name goes into the banner and the material names.
    EXPECT_EQ(Format3DO(TriangleModel(), "C:\\ships\\shuttle.3do", 1), expected);
    EXPECT_EQ(Format3DO(TriangleModel(), "/home/me/ships/shuttle.3do", 1), expected);
}

TEST(Write3DO, FaceLinesMatchTheDocumentedExamples) {
    OptModel model = TriangleModel();
    OptMesh& mesh = model.lodMeshes[0][0];
    // Fourteen faces make the face numbers 12 and 13 take two digits in their right-aligned
    // column.
    mesh.faces.assign(14, Triangle(0, 1, 2, 0));
    mesh.faces[12].vertexIndex = {5, 6, 7, -1};
    mesh.faces[12].texCoordIndex = {0, 1, 2, 0};
    mesh.faces[12].textureIndex = 3;
    mesh.faces[13].vertexIndex = {0, 1, 2, 3};
    mesh.faces[13].texCoordIndex = {0, 1, 2, 3};
    mesh.faces[13].vertexCount = 4;
    mesh.faces[13].textureIndex = -1;
    // Each search starts and ends with "\r\n", so only a whole face line can match: face 12 prints
    // its texture 3 as the material, and face 13 with no texture (-1) prints material 0, type
    // 0x0002 and a fourth pair.
    const std::string text = Format3DO(model, "a.3do", 1);
    EXPECT_NE(text.find("\r\n    12:         3  0x0000     4       3      1       0.0000       3"
                        "    5,  0   6,  1   7,  2\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n    13:         0  0x0002     4       3      1       0.0000       4"
                        "    0,  0   1,  1   2,  2   3,  3\r\n"),
              std::string::npos);
}

// "%4d,%3d" pairs touch when a vertex index takes four characters or more: one blank goes
// before it. Every other byte of a face line stays as the fixed widths write it.
TEST(Write3DO, CornerPairsThatWouldTouchAreKeptApartByOneBlank) {
    OptModel model = TriangleModel();
    OptMesh& mesh = model.lodMeshes[0][0];
    mesh.faces.assign(3, Triangle(0, 1, 2, 0));
    // Without the extra blank, the texture-vertex index 5 followed by the vertex index 1000 would
    // run together as "51000"; the same holds for 12345 before -100.
    mesh.faces[0].vertexIndex = {1000, 999, 1000, -100};
    mesh.faces[0].texCoordIndex = {1000, 5, 12345, 0};
    mesh.faces[0].vertexCount = 4;
    // Widths that already separate the pairs: a texture-vertex index of four characters
    // before a vertex index of three, negative indices that fit their columns.
    mesh.faces[1].vertexIndex = {999, 998, -99, -1};
    mesh.faces[1].texCoordIndex = {9999, -99, 0, 0};
    mesh.faces[2].vertexIndex = {2, 123456, 7, -1};
    mesh.faces[2].texCoordIndex = {0, 1234, -10, 0};
    // Every face uses material 0, so the columns from the material through the extralight value
    // are the same on all three lines and are held once in fixed.
    const std::string text = Format3DO(model, "a.3do", 1);
    const std::string fixed = "         0  0x0000     4       3      1       0.0000 ";
    EXPECT_NE(
        text.find("\r\n     0:" + fixed + "      4 1000,1000 999,  5 1000,12345 -100,  0\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("\r\n     1:" + fixed + "      3  999,9999 998,-99 -99,  0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n     2:" + fixed + "      3    2,  0 123456,1234   7,-10\r\n"),
              std::string::npos);
}

// Each set holds meshesPerSet default meshes with empty lists, and the model has no textures.
OptModel ModelWithSets(int sets, int meshesPerSet) {
    OptModel model;
    for (int g = 0; g < sets; ++g) {
        std::vector<OptMesh> set(static_cast<size_t>(meshesPerSet));
        model.lodMeshes.push_back(set);
    }
    return model;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping occurrences are counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Write3DO, MaxGeoCapsTheGeometrySets) {
    const OptModel model = ModelWithSets(3, 2);
    struct Case {
        int32_t maxGeo;
        int written;
    };
    // A maxGeo above the three sets writes all three, any negative value down to INT32_MIN also
    // writes all three, and 0 writes none.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{-1, 3}, Case{INT32_MIN, 3},
                   Case{0, 0}}) {
        const std::string text = Format3DO(model, "m.3do", c.maxGeo);
        SCOPED_TRACE(c.maxGeo);
        EXPECT_NE(text.find("GEOSETS " + std::to_string(c.written) + "\r\n\r\n"),
                  std::string::npos);
        EXPECT_EQ(Count(text, "# Geometry Set definition"), static_cast<size_t>(c.written));
        // The hierarchy always lists every mesh of the first set.
        EXPECT_NE(text.find("HIERARCHY NODES 3\r\n"), std::string::npos);
    }
    // With no set written the count line is followed directly by the hierarchy section.
    EXPECT_NE(Format3DO(model, "m.3do", 0)
                  .find("GEOSETS 0\r\n\r\n###############\r\nSECTION: HIERARCHYDEF"),
              std::string::npos);
}

TEST(Write3DO, AnEmptyMeshKeepsEveryTitleAndItsEmptyLines) {
    const std::string text = Format3DO(ModelWithSets(1, 1), "m.3do", 1);
    // An empty mesh keeps each title and column header; the texture vertices have no header line,
    // which leaves three empty lines after their count.
    const std::string expected = Crlf(R"(# Mesh definition
MESH 0

NAME Mesh_000

RADIUS   0.000000

GEOMETRYMODE 4
LIGHTINGMODE 3
TEXTUREMODE  1

VERTICES 0

# num:     x:         y:         z:         i:


TEXTURE VERTICES 0



VERTEX NORMALS

# num:     x:         y:         z:


FACES 0

#  num:  material:   type:  geo:  light:   tex:  extralight:  verts:


FACE NORMALS

# num:     x:         y:         z:


###############
)");
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // With no textures, the material count is followed by three empty lines before the next
    // section rule.
    EXPECT_NE(text.find(Crlf("MATERIALS 0\n\n\n\n###############\n")), std::string::npos);
}

TEST(Write3DO, ChainsTheHierarchyNodesThroughTheirSiblings) {
    OptModel model = ModelWithSets(1, 3);
    // Only the third mesh gets a centre, so only the last node line carries non-zero coordinates.
    model.lodMeshes[0][2].center = {1.0f, -0.5f, 2.0f};
    const std::string text = Format3DO(model, "m.3do", 1);
    EXPECT_NE(text.find("HIERARCHY NODES 4\r\n"), std::string::npos);
    // Node 0's line is found without its number: parent -1, first child 1, no sibling and three
    // children.
    EXPECT_NE(text.find("       -1       1        -1             3   0.000000"), std::string::npos);
    // The mesh nodes each have parent 0 and mesh index one less than their node number, and each
    // points to the next node as its sibling until the last one, which has -1.
    EXPECT_NE(
        text.find("\r\n     1:  0x0000 0x00001        0        0      -1         2             0"),
        std::string::npos);
    EXPECT_NE(
        text.find("\r\n     2:  0x0000 0x00001        1        0      -1         3             0"),
        std::string::npos);
    EXPECT_NE(
        text.find("\r\n     3:  0x0000 0x00001        2        0      -1        -1             0"
                  "   1.000000  -0.500000   2.000000"),
        std::string::npos);
    // The file ends with the last node line and one empty line.
    EXPECT_EQ(text.substr(text.size() - 14), "  Node_002\r\n\r\n");
}

TEST(Write3DO, NamesBeyond999MeshesGrowPastThreeDigits) {
    // With 1001 meshes the last name is Mesh_1000, so three digits are a minimum width that pads
    // small numbers (Mesh_007) and does not cut large ones.
    const std::string text = Format3DO(ModelWithSets(1, 1001), "m.3do", 1);
    EXPECT_NE(text.find("NAME Mesh_1000\r\n"), std::string::npos);
    EXPECT_NE(text.find("  Node_1000\r\n"), std::string::npos);
    EXPECT_NE(text.find("NAME Mesh_007\r\n"), std::string::npos);
}

TEST(Write3DO, MaterialNamesFollowTheBaseName) {
    OptModel model = ModelWithSets(1, 1);
    model.textures.assign(2, Texture{});
    model.textures[1].width = 256;
    model.textures[1].height = 128;
    // The dot in "dir.v2" does not affect the base name, which is taken after the last separator;
    // the prefix "a.3d" is the base name's first four characters, dot included.
    const std::string text = Format3DO(model, "dir.v2/a.3do", 1);
    EXPECT_NE(text.find("# MODEL 'a.3do' converted"), std::string::npos);
    EXPECT_NE(text.find("         1:   a.3d_00001.mat    # 256x128\r\n"), std::string::npos);
    // Without any separator the base name is the whole path.
    EXPECT_NE(Format3DO(model, "ship.3do", 1).find("# MODEL 'ship.3do' converted"),
              std::string::npos);
}

TEST(Write3DO, AVeryLongBaseNameIsWrittenWhole) {
    const std::string name(5000, 'n');
    const std::string text = Format3DO(ModelWithSets(1, 1), name + ".3do", 1);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // text begins with the banner holding all 5000 characters of the name.
    EXPECT_EQ(text.rfind("# MODEL '" + name + ".3do' converted from an OPT by KESH\r\n", 0), 0u);
}

TEST(Write3DO, HugeCentresAreWrittenInFull) {
    OptModel model = ModelWithSets(1, 1);
    // The float nearest -3e38, to 17 significant digits, then zeros.
    model.lodMeshes[0][0].center = {-3.0e38f, 0.0f, 0.0f};
    const std::string text = Format3DO(model, "m.3do", 1);
    // On a failure the last 400 characters of the text are shown, where the node line with the
    // centre is.
    EXPECT_NE(text.find(" -300000000549775580000000000000000000000.000000 "), std::string::npos)
        << text.substr(text.size() - 400);
}

TEST(Write3DO, WritesNoFileWithoutGeometry) {
    ScratchDir dir;
    const std::string path = dir / "m.3do";
    OptModel noSets;
    // No geometry sets at all gives NoGeometry, zero bytes and no file.
    const WrittenFile none = Write3DO(noSets, path, "m", 1);
    EXPECT_EQ(none.result.failure, Failure::NoGeometry);
    EXPECT_EQ(none.bytes, 0);
    EXPECT_FALSE(test::FileExists(path));
    test::WriteFileText(path, "earlier");
    // Two sets whose first has no mesh count as no geometry too, and the file already at the path
    // is left untouched, so the check comes before the output is opened.
    const OptModel emptyFirstSet = ModelWithSets(2, 0);
    EXPECT_EQ(Write3DO(emptyFirstSet, path, "m", 1).result.failure, Failure::NoGeometry);
    EXPECT_EQ(test::ReadFileText(path), "earlier");
}

TEST(Write3DO, WritesTheFileItFormatsAndSaysHowManyBytes) {
    ScratchDir dir;
    const std::string path = dir / "shuttle.3do";
    test::WriteFileText(path, "earlier");
    // The prefix "shut" matches what the base name "shuttle.3do" gives, so the file must equal the
    // three-argument Format3DO of the same path.
    const WrittenFile written = Write3DO(TriangleModel(), path, "shut", 1);
    ASSERT_TRUE(written.result);
    EXPECT_EQ(written.path, path);
    const std::string text = test::ReadFileText(path);
    EXPECT_EQ(text, Format3DO(TriangleModel(), path, 1));
    EXPECT_EQ(written.bytes, static_cast<int64_t>(text.size()));
    // The earlier file is replaced, and the folder holds only the output afterwards, with no other
    // file left beside it.
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"shuttle.3do"});
}

// The prefix is the writer's to take, not the output name's: the banner keeps the name.
TEST(Write3DO, NamesTheMaterialsByThePrefixItIsGiven) {
    OptModel model = TriangleModel();
    model.textures.assign(2, Texture{});
    // Default textures have zero width and height, hence "# 0x0" on each material line.
    const std::string text = Format3DO(model, "dir/shuttle.3do", "sh0z", 1);
    EXPECT_NE(text.find("# MODEL 'shuttle.3do' converted"), std::string::npos);
    EXPECT_NE(text.find("         0:   sh0z_00000.mat    # 0x0\r\n"
                        "         1:   sh0z_00001.mat    # 0x0\r\n"),
              std::string::npos);
    // No material keeps a name taken from the output name once a prefix is given.
    EXPECT_EQ(text.find("shut_"), std::string::npos);
    // Without one, the names are those the output name gives.
    EXPECT_NE(Format3DO(model, "dir/shuttle.3do", 1).find("   shut_00001.mat"), std::string::npos);
}

// Meshes whose lists run from empty to a few thousand lines.
OptModel ManyListsModel() {
    constexpr size_t kManyLines = 2048;
    // The lengths sit around 2048 lines: 0, 1, 2047, 2048, 2049 and 4099.
    const size_t lengths[] = {0, 1, kManyLines - 1, kManyLines, kManyLines + 1, 2 * kManyLines + 3};
    OptModel model;
    model.lodMeshes.resize(2);
    // turn is shared by every mesh of both sets, so successive lists take successive lengths: the
    // first mesh gets 0 vertices, 1 texture vertex, 2047 normals and 2048 faces, and the next mesh
    // starts at 2049.
    size_t turn = 0;
    for (std::vector<OptMesh>& set : model.lodMeshes) {
        for (int m = 0; m < 6; ++m) {
            OptMesh mesh;
            const auto next = [&] { return lengths[turn++ % std::size(lengths)]; };
            for (size_t v = 0, n = next(); v < n; ++v)
                mesh.vertices.push_back({0.25f * static_cast<float>(v), -1.5f, 3e9f, 0});
            for (size_t t = 0, n = next(); t < n; ++t)
                mesh.texCoords.push_back({static_cast<float>(t), 0.5f, 0});
            for (size_t k = 0, n = next(); k < n; ++k)
                mesh.normals.push_back({0.0f, -1.0f, static_cast<float>(k) * 1e-7f});
            for (size_t f = 0, n = next(); f < n; ++f)
                mesh.faces.push_back(
                    Triangle(static_cast<int>(f), 1, 2, static_cast<int>(f % 3) - 1));
            mesh.radius = static_cast<float>(m) * 7.5f;
            mesh.center = {1.0f, static_cast<float>(m), -2.0f};
            set.push_back(mesh);
        }
    }
    model.radius = 12.0f;
    return model;
}

// The file is handed its text in blocks; what lands on disk is the text formatted in memory.
TEST(Write3DO, ALargeModelsFileHoldsTheTextFormattedInMemory) {
    ScratchDir dir;
    const OptModel model = ManyListsModel();
    const std::string path = dir / "fleet.3do";
    // The same path is written twice, so the second write also replaces the first run's file.
    for (int32_t maxGeo : {1, 2}) {
        const WrittenFile written = Write3DO(model, path, "flee", maxGeo);
        ASSERT_TRUE(written.result);
        const std::string text = Format3DO(model, path, maxGeo);
        // 2 << 20 is 2,097,152 bytes, so the text is larger than two mebibytes.
        EXPECT_GT(text.size(), size_t{2} << 20);  // several blocks
        EXPECT_EQ(test::ReadFileText(path), text);
        EXPECT_EQ(written.bytes, static_cast<int64_t>(text.size()));
    }
}

TEST(Write3DO, ReportsAnOutputThatCannotBeCreated) {
    ScratchDir dir;
    // A folder that does not exist gives CannotCreate along with the system's error for a missing
    // folder.
    const StageResult missingFolder =
        Write3DO(TriangleModel(), dir / "no/such.3do", "such", 1).result;
    EXPECT_EQ(missingFolder.failure, Failure::CannotCreate);
    EXPECT_EQ(missingFolder.systemError, test::kNoSuchFolder);
    // Using the scratch folder itself as the output path gives CannotCreate with the system's
    // error for a directory.
    const StageResult isFolder = Write3DO(TriangleModel(), dir.path(), "dir", 1).result;
    EXPECT_EQ(isFolder.failure, Failure::CannotCreate);
    EXPECT_EQ(isFolder.systemError, test::kIsDirectory);
}

}  // namespace
}  // namespace kesh

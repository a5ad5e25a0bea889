// The 3DO reader against the 3DO writer: what the writer writes reads back into the same
// numbers, and anything the writer would not write is rejected with its line named.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "model/model.h"
#include "opt/load_opt.h"
#include "reader3do/reader3do.h"
#include "reader3do/text_fields.h"
#include "run/settings.h"
#include "test_support/scratch_dir.h"
#include "test_support/test_models.h"
#include "writer3do/fixed_point.h"
#include "writer3do/writer3do.h"

namespace kesh {
namespace {

// Root under which the tests read their data files and samples, fixed at compile time by the
// KESH_SOURCE_DIR macro.
const std::string kSourceDir = KESH_SOURCE_DIR;

// Loads OPT bytes and converts their geometry at the default scale from RunSettings, giving the
// model the 3DO writer takes.
OptModel Converted(const std::vector<uint8_t>& opt) {
    OptModel model;
    LoadOptBytes(model, opt);
    ConvertGeometry(model, RunSettings{}.scale);
    return model;
}

// A written "-0.000000" stands for a small negative number; -0.0 would print without its sign.
float Float(double value) {
    // Only a negative zero is changed: -1e-7f still prints as "-0.000000" at six decimals, so the
    // written sign survives. Every other value, positive zero and NaN included, is just narrowed
    // to float.
    return value == 0 && std::signbit(value) ? -1e-7f : static_cast<float>(value);
}

// The model the writer would have been given for what was read: written again, it must give
// the same text, so every number read is the number written.
OptModel BackToOptModel(const Model3do& read) {
    // Each number goes through Float, so the rebuilt model holds floats that print as the read
    // text did.
    OptModel model;
    for (const Material3do& material : read.materials) {
        // Only the sizes are kept; material names are not carried over, because ExpectRoundTrip
        // passes the read material prefix to Format3DO, which builds the names again.
        Texture texture;
        texture.width = material.width;
        texture.height = material.height;
        model.textures.push_back(texture);
    }
    model.radius = Float(read.radius);
    model.untexturedMaterial = read.untexturedMaterial;
    for (const GeometrySet3do& set : read.geometrySets) {
        std::vector<OptMesh> meshes;
        for (const Mesh3do& mesh : set.meshes) {
            OptMesh out;
            out.radius = Float(mesh.radius);
            for (const Point3& p : mesh.vertices)
                out.vertices.push_back({Float(p.x), Float(p.y), Float(p.z), -1});
            for (const TexVertex& t : mesh.texVertices)
                out.texCoords.push_back({Float(t.u), Float(t.v), -1});
            for (const Point3& n : mesh.vertexNormals)
                out.normals.push_back({Float(n.x), Float(n.y), Float(n.z)});
            for (const Face3do& face : mesh.faces) {
                OptFace f;
                f.vertexCount = face.cornerCount;
                f.vertexIndex = face.vertex;
                f.texCoordIndex = face.texVertex;
                f.textureIndex = face.material;
                f.normal = {Float(face.normal.x), Float(face.normal.y), Float(face.normal.z)};
                out.faces.push_back(f);
            }
            meshes.push_back(out);
        }
        model.lodMeshes.push_back(meshes);
    }
    // Without a written set, the hierarchy alone tells the meshes of set 0 and their places.
    if (model.lodMeshes.empty()) model.lodMeshes.emplace_back(read.nodes.size() - 1);
    // Node 0 is the root and holds no mesh centre; node k gives the centre of mesh k-1 in set 0.
    for (size_t k = 1; k < read.nodes.size(); ++k) {
        const Point3& at = read.nodes[k].position;
        model.lodMeshes[0][k - 1].center = {Float(at.x), Float(at.y), Float(at.z)};
    }
    return model;
}

// Reads `text`, writes what was read, and expects the same text.
void ExpectRoundTrip(const std::string& text, const std::string& outputPath) {
    Model3do read;
    Read3doError error;
    ASSERT_TRUE(Read3do(text, read, error)) << Describe(error);
    const OptModel again = BackToOptModel(read);
    // The read set count is passed on, so the writer writes back as many sets as the text had.
    EXPECT_EQ(Format3DO(again, outputPath, read.materialPrefix,
                        static_cast<int32_t>(read.geometrySets.size())),
              text);
}

TEST(Read3do, ReadsTheBundledSampleIntoTheNumbersItWasWrittenFrom) {
    const OptModel model = Converted(test::ReadFileBytes(kSourceDir + "/samples/sample.opt"));
    const std::string text = Format3DO(model, "sample.3do", -1);
    // The writer's output for sample.opt must match the checked-in file byte for byte before that
    // file is read, so both sides of the comparison start from the same text.
    ASSERT_EQ(text, test::ReadFileText(kSourceDir + "/tests/data/sample.3do"));

    Model3do read;
    Read3doError error;
    ASSERT_TRUE(Load3do((kSourceDir + "/tests/data/sample.3do").c_str(), read, error))
        << Describe(error);
    EXPECT_EQ(read.baseName, "sample.3do");
    ASSERT_EQ(read.materials.size(), model.textures.size());
    EXPECT_EQ(read.materials[1].name, "samp_00001.mat");
    EXPECT_EQ(read.materials[1].width, model.textures[1].width);
    ASSERT_EQ(read.geometrySets.size(), model.lodMeshes.size());
    ASSERT_EQ(read.nodes.size(), model.lodMeshes[0].size() + 1);
    // Compares at the precision the file holds: both values are formatted at width 10 with six
    // decimals, and the read value goes through Float, so a read -0.0 compares as "-0.000000".
    const auto same = [](double read6, float written) {
        return FormatFixed(Float(read6), 10, 6) == FormatFixed(written, 10, 6);
    };
    for (size_t g = 0; g < model.lodMeshes.size(); ++g) {
        ASSERT_EQ(read.geometrySets[g].meshes.size(), model.lodMeshes[g].size());
        for (size_t j = 0; j < model.lodMeshes[g].size(); ++j) {
            const OptMesh& mesh = model.lodMeshes[g][j];
            const Mesh3do& got = read.geometrySets[g].meshes[j];
            ASSERT_EQ(got.vertices.size(), mesh.vertices.size());
            ASSERT_EQ(got.texVertices.size(), mesh.texCoords.size());
            ASSERT_EQ(got.vertexNormals.size(), mesh.normals.size());
            ASSERT_EQ(got.faces.size(), mesh.faces.size());
            for (size_t v = 0; v < mesh.vertices.size(); ++v) {
                EXPECT_TRUE(same(got.vertices[v].x, mesh.vertices[v].x));
                EXPECT_TRUE(same(got.vertices[v].y, mesh.vertices[v].y));
                EXPECT_TRUE(same(got.vertices[v].z, mesh.vertices[v].z));
            }
            for (size_t t = 0; t < mesh.texCoords.size(); ++t)
                EXPECT_TRUE(same(got.texVertices[t].v, mesh.texCoords[t].v));
            for (size_t f = 0; f < mesh.faces.size(); ++f) {
                const OptFace& face = mesh.faces[f];
                EXPECT_EQ(got.faces[f].material, face.textureIndex);
                EXPECT_EQ(got.faces[f].cornerCount, face.vertexCount);
                for (int k = 0; k < face.vertexCount; ++k) {
                    EXPECT_EQ(got.faces[f].vertex[k], face.vertexIndex[k]);
                    EXPECT_EQ(got.faces[f].texVertex[k], face.texCoordIndex[k]);
                }
                EXPECT_TRUE(same(got.faces[f].normal.z, face.normal.z));
            }
            // Node positions exist only for the meshes of set 0, so only that set is checked
            // against them.
            if (g == 0) {
                EXPECT_TRUE(same(read.nodes[j + 1].position.x, mesh.center.x));
            }
        }
    }
    ExpectRoundTrip(text, "sample.3do");
    // The second sample also round-trips under the base name sample.3do, which is the name written
    // in its banner.
    ExpectRoundTrip(test::ReadFileText(kSourceDir + "/tests/data/sample-blue.3do"), "sample.3do");
}

// A model with every kind of number the writer writes, whose corner pairs never touch.
OptModel OddNumbersModel() {
    OptModel model;
    // Three textures that differ only in one size field, 256, -1 and 0; the other fields are the
    // same for all three.
    for (int32_t size : {256, -1, 0})
        model.textures.push_back(Texture{0, 0, size, 128, 0, 1, {}, {}});
    OptMesh mesh;
    // Negative zero, a value that only rounds to "-0.000000", a huge value, both infinities, NaN
    // and a negative NaN, and a value exact in binary (0.0078125).
    mesh.vertices = {{-0.0f, -0.0000004f, 1e30f, -1},
                     {1e-7f, -123456.789f, 0.5f, -1},
                     {INFINITY, -INFINITY, NAN, -1},
                     {-NAN, 0.0078125f, -3.25f, -1}};
    mesh.texCoords = {{32.0f, 8.5f, -1}, {0.0f, -64.0f, -1}};
    mesh.normals = {{0, 0, -1}, {1, 0, 0}};
    OptFace textured;
    textured.vertexCount = 4;
    textured.vertexIndex = {0, 1, 2, 3};
    textured.texCoordIndex = {0, 1, 0, 1};
    textured.textureIndex = 2;
    textured.normal = {0.6f, -0.8f, -0.0f};
    OptFace untextured = textured;
    untextured.vertexCount = 3;
    untextured.textureIndex = -1;
    // The untextured face keeps odd texture-vertex indices, including ones that point at nothing;
    // they must still read back unchanged.
    untextured.texCoordIndex = {-1, 999, -99, 0};
    mesh.faces = {textured, untextured};
    mesh.center = {1.0f, -0.5f, 2.0f};
    mesh.radius = 1e20f;
    // Two geometry sets, each with one empty mesh, placed in a different position in each set.
    model.lodMeshes = {{mesh, OptMesh{}}, {OptMesh{}, mesh}};
    return model;
}

TEST(Read3do, ReadsBackGeneratedModelsWithEveryNumberTheWriterCanWrite) {
    ExpectRoundTrip(Format3DO(Converted(test::SmallShipOpt()), "small.3do", -1), "small.3do");
    ExpectRoundTrip(Format3DO(Converted(test::GridOpt(4, 30)), "C:\\ships\\grid.3do", -1),
                    "grid.3do");

    // Extreme values: negative zero and values that only round to zero, huge and non-finite
    // numbers, untextured faces with odd texture-vertex indices, wide index columns, an empty
    // mesh, and a short base name whose material prefix takes in the extension.
    OptModel model = OddNumbersModel();
    OptMesh mesh = model.lodMeshes[0][0];
    OptFace wide = mesh.faces[0];
    // A texture-vertex index of three characters before a vertex index of four or more, and
    // one of four before one of three, are still told apart by the column widths.
    wide.vertexIndex = {1234, 1234, 6, 99999};
    // Texture-vertex indices that both fall short of and overflow their column, next to vertex
    // indices of one to five digits.
    wide.texCoordIndex = {123, 4567, 0, -12};
    mesh.faces.push_back(wide);
    // Three sets, the last holding the full mesh twice.
    model.lodMeshes = {{mesh, OptMesh{}}, {OptMesh{}, mesh}, {mesh, mesh}};
    model.radius = 3.695518f;
    // The model is written with four different maxGeo arguments; ExpectRoundTrip passes back the
    // set count it read, so each written count must reproduce the same text.
    for (int32_t maxGeo : {-1, 2, 1, 0})
        ExpectRoundTrip(Format3DO(model, "a.3do", maxGeo), "a.3do");

    // Material names from a prefix chosen for the file, or from a name with a blank and a '#'
    // (written as '_'); untextured faces naming material -1, as in a model fitted to the engine.
    ExpectRoundTrip(Format3DO(model, "ship.3do", "sh0z", -1), "ship.3do");
    ExpectRoundTrip(Format3DO(model, "a #b.3do", -1), "a #b.3do");
    model.untexturedMaterial = -1;
    ExpectRoundTrip(Format3DO(model, "fit.3do", -1), "fit.3do");

    // More than 999 meshes: names and node numbers grow past three digits.
    OptModel many;
    // One set of 1001 empty meshes, so both mesh names and node numbers need four digits.
    many.lodMeshes.emplace_back(1001);
    ExpectRoundTrip(Format3DO(many, "many.3do", -1), "many.3do");
}

TEST(Read3do, ReadsCornersThatTheWriterKeptApartAndReportsOnesThatRunTogether) {
    OptModel model;
    OptMesh mesh;
    OptFace face;
    face.vertexCount = 3;
    // Vertex 1000 as the second corner and texture vertex 1000 as the first, so two four-digit
    // numbers end up next to each other on the face line.
    face.vertexIndex = {1, 1000, 2, 0};
    face.texCoordIndex = {1000, 0, 0, 0};
    mesh.faces = {face};
    model.lodMeshes = {{mesh}};
    const std::string text = Format3DO(model, "wide.3do", -1);
    // The written line keeps a single blank between the texture index 1000 and the vertex index
    // 1000 that follows it; the reader depends on that blank to split the pairs.
    ASSERT_NE(text.find("   1,1000 1000,  0   2,  0\r\n"), std::string::npos);
    Model3do read;
    Read3doError error;
    ASSERT_TRUE(Read3do(text, read, error)) << Describe(error);
    const Face3do& back = read.geometrySets[0].meshes[0].faces[0];
    EXPECT_EQ(back.vertex, (std::array<int32_t, 4>{1, 1000, 2, 0}));
    EXPECT_EQ(back.texVertex, (std::array<int32_t, 4>{1000, 0, 0, 0}));

    // Without the blank the two indices cannot be told apart: the text is refused.
    std::string touching = text;
    // Removes that one blank, so the nine characters "1000 1000" become "10001000".
    touching.replace(touching.find("1000 1000"), 9, "10001000");
    EXPECT_FALSE(Read3do(touching, read, error));
    // The 1-based line number is one plus the count of line ends before the change; the error must
    // point at the face line itself.
    const size_t faceLine =
        1 + static_cast<size_t>(
                std::count(touching.begin(), touching.begin() + touching.find("10001000"), '\n'));
    EXPECT_EQ(error.line, faceLine);
    EXPECT_NE(error.message.find("run together"), std::string::npos) << error.message;

    // A blank the writer does not put there is refused too.
    std::string wider = text;
    // The reader demands the exact column widths the writer uses, so one blank too many and one
    // too few are both refused.
    wider.replace(wider.find("1000 1000"), 9, "1000  1000");
    EXPECT_FALSE(Read3do(wider, read, error));
    std::string narrow = text;
    narrow.replace(narrow.find(",  0   2,"), 9, ",  0  2,");
    EXPECT_FALSE(Read3do(narrow, read, error));
}

// A strip of 3,000 quads: 6,002 vertices in one mesh, so most face lines carry vertex indices
// of four characters. The text reads back into the faces it was written from.
TEST(Read3do, ReadsAMeshOfThousandsOfVerticesBack) {
    const OptModel model = Converted(test::GridOpt(1, 3000));
    const OptMesh& mesh = model.lodMeshes[0][0];
    // More than 1000 vertices makes sure that some face lines carry four-digit vertex indices.
    ASSERT_GT(mesh.vertices.size(), 1000u);
    const std::string text = Format3DO(model, "grid.3do", -1);
    Model3do read;
    Read3doError error;
    ASSERT_TRUE(Read3do(text, read, error)) << Describe(error);
    const std::vector<Face3do>& faces = read.geometrySets[0].meshes[0].faces;
    ASSERT_EQ(faces.size(), mesh.faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        // Corner arrays are compared whole, including the unused fourth entry of each triangle.
        ASSERT_EQ(faces[f].vertex, mesh.faces[f].vertexIndex) << f;
        ASSERT_EQ(faces[f].texVertex, mesh.faces[f].texCoordIndex) << f;
    }
    ExpectRoundTrip(text, "grid.3do");
}

// The line numbers count from 1; `text` is the small ship's 3DO.
struct Mutation {
    // Label shown through SCOPED_TRACE when the mutation's expectations fail.
    const char* what;
    std::string from;  // the first occurrence of this text ...
    std::string to;    // ... is replaced by this
};

TEST(Read3do, RejectsTextTheWriterWouldNotWriteAndNamesTheLine) {
    const std::string text = Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1);
    // Each mutation replaces only the first occurrence of its text in the written small ship, and
    // each one yields something the writer would never write.
    const std::vector<Mutation> mutations = {
        {"another banner", "# MODEL 'ship.3do' converted", "# MODEL 'ship.3do' made"},
        {"a missing attribution line", "#\r\n# Kesh Version", "#\r\n"},
        {"another version", "\r\n3DO 2.2\r\n", "\r\n3DO 2.1\r\n"},
        {"a line end without CR", "SECTION: HEADER\r\n", "SECTION: HEADER\n"},
        {"a material of another name", "ship_00000.mat", "ship_00001.mat"},
        {"a material without its size", "    # 8x8", "    # 8"},
        {"a material prefix of five characters", "ship_00000.mat", "ships_00000.mat"},
        {"a material prefix with a blank", "ship_00000.mat", "sh p_00000.mat"},
        {"a count with a leading zero", "MATERIALS 1", "MATERIALS 01"},
        {"a count beyond the file", "MATERIALS 1", "MATERIALS 100000"},
        {"an insertion offset", "INSERT OFFSET   0.000000", "INSERT OFFSET   1.000000"},
        {"another geometry mode", "GEOMETRYMODE 4", "GEOMETRYMODE 5"},
        {"a mesh out of order", "MESH 0", "MESH 1"},
        {"a number with five decimals",
         "VERTICES 4\r\n\r\n# num:     x:         y:         z:"
         "         i:\r\n    0: ",
         "VERTICES 4\r\n\r\n# num:     x:         y:         z:         i:\r\n    0:  "},
        {"a vertex line without its last column", "   0.000000\r\n\r\n\r\nTEXTURE",
         "\r\n\r\n\r\nTEXTURE"},
        {"a texture vertex out of order", "\r\n    1: ", "\r\n    2: "},
        {"a blank too many", "VERTEX NORMALS\r\n\r\n", "VERTEX NORMALS \r\n\r\n"},
        {"an untextured face with a material", "         0  0x0000", "         1  0x0002"},
        {"a face of five corners", "       4    ", "       5    "},
        {"a face with a corner missing", "       4    ", "       3    "},
        {"a face with a padded index", "    0,  0", "   00,  0"},
        {"a face normal too few", "FACES 2", "FACES 3"},
        {"a node of another mesh", "        0        0      -1", "        1        0      -1"},
        {"a node count that is not the meshes'", "HIERARCHY NODES 2", "HIERARCHY NODES 3"},
        {"text after the end", "Node_000\r\n\r\n", "Node_000\r\n\r\n\r\n"},
    };
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.what);
        const size_t at = text.find(m.from);
        ASSERT_NE(at, std::string::npos);
        std::string bad = text;
        bad.replace(at, m.from.size(), m.to);
        // The first line where the two texts differ.
        size_t differ = 0;
        while (differ < bad.size() && differ < text.size() && bad[differ] == text[differ])
            ++differ;
        size_t line =
            1 + static_cast<size_t>(std::count(text.begin(), text.begin() + differ, '\n'));
        Model3do read;
        Read3doError error;
        EXPECT_FALSE(Read3do(bad, read, error));
        // A wrong count is seen at its own line or where the lists no longer fit it.
        EXPECT_GE(error.line, line) << Describe(error);
        // For these two count changes the error may also come later, where the lists no longer fit
        // the count, so only the lower bound checked above applies to them.
        if (m.what != std::string("a face normal too few") &&
            m.what != std::string("a face with a corner missing")) {
            EXPECT_EQ(error.line, line) << Describe(error);
        }
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(Read3do, RejectsTwoMaterialPrefixesAndTwoKindsOfUntexturedFaceInOneFile) {
    OptModel model;
    // Two textures give two materials, so a second name can carry a different prefix.
    model.textures.resize(2);
    OptMesh mesh;
    OptFace face;
    face.vertexCount = 3;
    mesh.faces = {face, face};
    model.lodMeshes = {{mesh}};
    const std::string text = Format3DO(model, "ship.3do", -1);
    Model3do read;
    Read3doError error;
    ASSERT_TRUE(Read3do(text, read, error)) << Describe(error);
    EXPECT_EQ(read.materialPrefix, "ship");

    std::string prefixes = text;
    // Changes only the second material's prefix to "shiq"; the error message quotes the exact form
    // expected for material 1.
    prefixes.replace(prefixes.find("ship_00001.mat"), 4, "shiq");
    EXPECT_FALSE(Read3do(prefixes, read, error));
    EXPECT_NE(error.message.find("material 1 as \"%10d:   ship_00001.mat"), std::string::npos)
        << Describe(error);

    std::string kinds = text;
    // Face 1's line is found by its number, its material column and its flag column.
    const size_t second = kinds.find("     1:         0  0x0002");
    ASSERT_NE(second, std::string::npos);
    // The first 18 characters, up to and including the material column, are replaced so that face
    // 1 names material -1 while face 0 keeps 0. The file then writes untextured faces in both
    // ways, and the error names face 1's line.
    kinds.replace(second, 18, "     1:        -1");
    EXPECT_FALSE(Read3do(kinds, read, error));
    EXPECT_EQ(error.line,
              1 + static_cast<size_t>(std::count(kinds.begin(), kinds.begin() + second, '\n')));
}

TEST(Read3do, RejectsEveryCutOfAFileAtTheLineWhereItEnds) {
    const std::string text = Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1);
    // Every length from 0 to one byte short of the whole text must be refused.
    for (size_t length = 0; length < text.size(); ++length) {
        // A fresh buffer of exactly the cut's size, so that a sanitizer sees any overread.
        std::unique_ptr<char[]> cut(new char[length + 1]);
        // Copies only the first `length` bytes; the buffer has no terminator, so the reader has to
        // stay within the view it is given.
        std::copy(text.begin(), text.begin() + length, cut.get());
        Model3do read;
        Read3doError error;
        ASSERT_FALSE(Read3do(std::string_view(cut.get(), length), read, error)) << length;
        // The line where the text ends, or an earlier count line whose list no longer fits.
        const size_t last =
            1 + static_cast<size_t>(std::count(text.begin(), text.begin() + length, '\n'));
        // Errors that mention "lines left" come from a count line above the cut, so they must lie
        // before the line where the text ends.
        if (error.message.find("lines left") == std::string::npos) {
            EXPECT_EQ(error.line, last) << "cut at " << length << ": " << Describe(error);
        } else {
            EXPECT_LT(error.line, last) << "cut at " << length << ": " << Describe(error);
        }
    }
}

// Random small changes to a written file: whatever the reader accepts must be exactly what
// the writer writes for the numbers it read, so nothing but writer output gets through.
TEST(Read3do, AcceptsAChangedFileOnlyWhenTheWriterWouldHaveWrittenIt) {
    const std::string text = Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1);
    // The banner and the attribution block are left alone: their words are free.
    size_t start = 0;
    for (int line = 0; line < 5; ++line)
        start = text.find('\n', start) + 1;
    // A fixed seed makes every run try the same 3000 changes.
    std::mt19937 random(20261210);
    const std::string alphabet = "0123456789 -.,:x\r\n#AZ";
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string changed = text;
        // An offset in [start, text.size()), so the untouched header lines are never changed.
        const size_t at = start + random() % (text.size() - start);
        const char c = alphabet[random() % alphabet.size()];
        // Each round replaces, inserts or deletes one character drawn from digits, signs,
        // separators, line ends and a few letters.
        switch (random() % 3) {
            case 0:
                changed[at] = c;
                break;
            case 1:
                changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            default:
                changed.erase(at, 1);
                break;
        }
        Model3do read;
        Read3doError error;
        if (!Read3do(changed, read, error)) {
            // A refusal is never blamed on the five untouched lines.
            EXPECT_GT(error.line, 5u) << Describe(error);
            continue;
        }
        ++accepted;
        // Any accepted text must be exactly the writer's output for the numbers read, written with
        // the prefix that was read.
        EXPECT_EQ(Format3DO(BackToOptModel(read), "ship.3do", read.materialPrefix, -1), changed)
            << "round " << round;
    }
    EXPECT_GT(accepted, 0);  // some digits change into other numbers the writer can write
}

TEST(Read3do, ReportsAFileThatDoesNotOpen) {
    test::ScratchDir dir;
    Model3do read;
    Read3doError error;
    EXPECT_FALSE(Load3do((dir / "missing.3do").c_str(), read, error));
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(Describe(error).find("cannot open"), std::string::npos) << Describe(error);
}

TEST(TextFields, MatchPrintfFieldsExactly) {
    int64_t i = 0;
    double d = 0;
    // Integer fields follow printf's "%*d": a value wider than the field is accepted whole, the
    // way printf widens the field.
    EXPECT_TRUE(ParseIntField("   -1", 5, i) && i == -1);
    EXPECT_TRUE(ParseIntField("123456", 5, i) && i == 123456);
    // The field must be exactly as wide as printf would make it, so six characters for width 5 are
    // refused.
    EXPECT_FALSE(ParseIntField("    -1", 5, i));  // a blank too many
    EXPECT_FALSE(ParseIntField("   01", 5, i));   // a leading zero
    // printf never writes "-0" for an integer, so that form is refused.
    EXPECT_FALSE(ParseIntField("   -0", 5, i));
    // Width 0 leaves the length free, but a value beyond 64 bits is still refused.
    EXPECT_FALSE(ParseIntField("99999999999999999999", 0, i));  // beyond 64 bits
    // Fixed fields follow "%10.6f": exactly six decimals, right-aligned to width 10.
    EXPECT_TRUE(ParseFixedField("  0.007813", 10, 6, d) && d == 0.007813);
    // "-0.000000" reads as a negative zero, keeping the sign that Float relies on.
    EXPECT_TRUE(ParseFixedField(" -0.000000", 10, 6, d) && std::signbit(d));
    // Like an integer field, a fixed field wider than 10 is accepted whole.
    EXPECT_TRUE(ParseFixedField("-12345.500000", 10, 6, d) && d == -12345.5);
    EXPECT_TRUE(ParseFixedField("      -nan", 10, 6, d) && std::isnan(d));
    // Refused: five decimals, a padded zero before the point, a plus sign, and a point with no
    // digit before it.
    EXPECT_FALSE(ParseFixedField("  0.00781", 10, 6, d));
    EXPECT_FALSE(ParseFixedField(" 00.007813", 10, 6, d));
    EXPECT_FALSE(ParseFixedField("  +0.00781", 10, 6, d));
    EXPECT_FALSE(ParseFixedField("   .007813", 10, 6, d));
    // More digits than a 32-bit float holds: the float nearest 30.012195 prints 30.012196.
    EXPECT_TRUE(ParseFixedField(" 30.012196", 10, 6, d));
    EXPECT_FALSE(ParseFixedField(" 30.012195", 10, 6, d));
}

// ---------------------------------------------------------------------------------------------
// The engine mode.

bool SameNumber(double a, double b) {
    // NaNs count as the same whatever their sign bit; zeros must also match in sign, so
    // SameNumber(0.0, -0.0) is false.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

bool SamePoint(const Point3& a, const Point3& b) {
    return SameNumber(a.x, b.x) && SameNumber(a.y, b.y) && SameNumber(a.z, b.z);
}

// Everything a picture is drawn from: the same in both models.
void ExpectSameDrawing(const Model3do& a, const Model3do& b) {
    // Compares material names, counts, every coordinate, the face corners and every node field, so
    // the engine reader and the exact reader must agree on all of them.
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i)
        EXPECT_EQ(a.materials[i].name, b.materials[i].name);
    EXPECT_TRUE(SameNumber(a.radius, b.radius));
    ASSERT_EQ(a.geometrySets.size(), b.geometrySets.size());
    for (size_t g = 0; g < a.geometrySets.size(); ++g) {
        ASSERT_EQ(a.geometrySets[g].meshes.size(), b.geometrySets[g].meshes.size());
        for (size_t j = 0; j < a.geometrySets[g].meshes.size(); ++j) {
            SCOPED_TRACE("set " + std::to_string(g) + " mesh " + std::to_string(j));
            const Mesh3do& m = a.geometrySets[g].meshes[j];
            const Mesh3do& n = b.geometrySets[g].meshes[j];
            EXPECT_EQ(m.name, n.name);
            EXPECT_TRUE(SameNumber(m.radius, n.radius));
            ASSERT_EQ(m.vertices.size(), n.vertices.size());
            for (size_t v = 0; v < m.vertices.size(); ++v)
                EXPECT_TRUE(SamePoint(m.vertices[v], n.vertices[v])) << v;
            ASSERT_EQ(m.texVertices.size(), n.texVertices.size());
            for (size_t t = 0; t < m.texVertices.size(); ++t) {
                EXPECT_TRUE(SameNumber(m.texVertices[t].u, n.texVertices[t].u) &&
                            SameNumber(m.texVertices[t].v, n.texVertices[t].v))
                    << t;
            }
            ASSERT_EQ(m.vertexNormals.size(), n.vertexNormals.size());
            for (size_t v = 0; v < m.vertexNormals.size(); ++v)
                EXPECT_TRUE(SamePoint(m.vertexNormals[v], n.vertexNormals[v])) << v;
            ASSERT_EQ(m.faces.size(), n.faces.size());
            for (size_t f = 0; f < m.faces.size(); ++f) {
                const Face3do& x = m.faces[f];
                const Face3do& y = n.faces[f];
                EXPECT_EQ(x.material, y.material) << f;
                ASSERT_EQ(x.cornerCount, y.cornerCount) << f;
                // Only the used corners are compared, since unused slots of a triangle need not
                // match.
                for (int32_t k = 0; k < x.cornerCount; ++k) {
                    EXPECT_EQ(x.vertex[k], y.vertex[k]) << f;
                    EXPECT_EQ(x.texVertex[k], y.texVertex[k]) << f;
                }
                EXPECT_TRUE(SamePoint(x.normal, y.normal)) << f;
            }
        }
    }
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t k = 0; k < a.nodes.size(); ++k) {
        const Node3do& x = a.nodes[k];
        const Node3do& y = b.nodes[k];
        EXPECT_EQ(x.mesh, y.mesh) << k;
        EXPECT_EQ(x.parent, y.parent) << k;
        EXPECT_EQ(x.child, y.child) << k;
        EXPECT_EQ(x.sibling, y.sibling) << k;
        EXPECT_EQ(x.childCount, y.childCount) << k;
        EXPECT_TRUE(SamePoint(x.position, y.position)) << k;
        EXPECT_TRUE(SamePoint(x.rotation, y.rotation)) << k;
        EXPECT_TRUE(SamePoint(x.pivot, y.pivot)) << k;
        EXPECT_EQ(x.name, y.name) << k;
    }
}

// Reads in the default exact mode; a failure is recorded by EXPECT_TRUE, and the model read so far
// is still returned.
Model3do ReadExactly(const std::string& text) {
    Model3do model;
    Read3doError error;
    EXPECT_TRUE(Read3do(text, model, error)) << Describe(error);
    return model;
}

// Reads `text` as the engine does and expects what the exact reader reads from `written`.
void ExpectEngineReadsAs(const std::string& text, const std::string& written) {
    Model3do model;
    Read3doError error;
    // The engine mode must accept `text`, and its result must equal what the exact reader gets
    // from `written`.
    ASSERT_TRUE(Read3do(text, model, error, Read3doMode::Engine)) << Describe(error);
    ExpectSameDrawing(model, ReadExactly(written));
}

// The lines of `text` (without their line ends) changed by `edit`, joined with LF.
template <typename Edit>
std::string EachLine(const std::string& text, Edit edit) {
    // Every line, including a last one without a line end, gets "\n" appended; for example,
    // "a\r\nb" becomes "a\nb\n". A text that already ends in "\n" gets no extra empty line.
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // `edit` may return several lines joined by "\n", which then pass through as separate
        // lines.
        out += edit(line) + "\n";
        at = end + 1;
    }
    return out;
}

// The search resumes after the inserted text, so a replacement that contains `from` does not loop;
// for example, " " to "  " turns "a b" into "a  b" and then stops.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(Read3doAsTheEngine, ReadsWhatTheWriterWritesAsTheExactReaderDoes) {
    // Engine mode must read each of the writer's outputs exactly as the exact reader does, whether
    // maxGeo is left at -1 or set to 0.
    for (const std::string& text :
         {test::ReadFileText(kSourceDir + "/tests/data/sample.3do"),
          Format3DO(Converted(test::SmallShipOpt()), "small.3do", -1),
          Format3DO(Converted(test::GridOpt(4, 30)), "grid.3do", -1),
          Format3DO(OddNumbersModel(), "a.3do", -1), Format3DO(OddNumbersModel(), "b.3do", 0)}) {
        ExpectEngineReadsAs(text, text);
    }
    OptModel fitted = OddNumbersModel();
    fitted.untexturedMaterial = -1;
    // A model whose untextured faces name material -1, written with an explicit prefix.
    const std::string text = Format3DO(fitted, "fit.3do", "sh0z", -1);
    ExpectEngineReadsAs(text, text);
}

TEST(Read3doAsTheEngine, ReadsTheWritersFilesEditedByHand) {
    const std::string text = Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1);
    const auto keep = [](const std::string& line) { return line; };
    // The same file with LF line ends only.
    const std::string lf = EachLine(text, keep);
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    ExpectEngineReadsAs(lf, text);
    // Runs of blanks made one, every blank made two or a tab, blanks before and after.
    ExpectEngineReadsAs(EachLine(text,
                                 [](std::string line) {
                                     // One pass does not always finish the job: four blanks become
                                     // three, then two, so Replaced is repeated until no pair is
                                     // left.
                                     while (line.find("  ") != std::string::npos)
                                         line = Replaced(line, "  ", " ");
                                     return line;
                                 }),
                        text);
    ExpectEngineReadsAs(
        EachLine(text,
                 [](const std::string& line) { return "\t " + Replaced(line, " ", "  ") + " \t"; }),
        text);
    // Comments on lines of their own and after values, empty lines between, keywords in
    // lower case, the version of the other engine.
    ExpectEngineReadsAs(
        EachLine(text,
                 [](const std::string& line) {
                     // After each non-comment line, including the blank ones, a trailing comment
                     // is added, then an empty line and a comment line of its own.
                     return line.empty() || line[0] == '#' ? line : line + " # edited\n\n# a note";
                 }),
        text);
    // Keywords are written in lower case, and "SECTION: " also loses the blank after its colon.
    std::string lower = Replaced(Replaced(text, "VERTICES", "vertices"), "SECTION: ", "Section:");
    lower = Replaced(Replaced(lower, "FACE NORMALS", "face normals"), "RADIUS", "radius");
    ExpectEngineReadsAs(lower, text);
    ExpectEngineReadsAs(Replaced(text, "3DO 2.2", "3DO 2.1"), text);
    // Numbers of other widths and forms: "    1: " as "1:", "0.000000" as "0" and "+0.0e0".
    ExpectEngineReadsAs(EachLine(text,
                                 [](std::string line) {
                                     line = Replaced(line, " 0.000000", " +0.0e0");
                                     line = Replaced(line, "  0.000000", " 0");
                                     // Leading blanks are removed, so "    1: " becomes "1: ".
                                     const size_t first = line.find_first_not_of(' ');
                                     return first == std::string::npos ? line : line.substr(first);
                                 }),
                        text);
    // The corner pairs with blanks around the comma or none at all.
    ExpectEngineReadsAs(EachLine(text,
                                 [](const std::string& line) {
                                     // ",  " first becomes " , ", and then every ", " becomes ",";
                                     // so "0,  0" ends as "0 ,0", with a blank before the comma
                                     // and none after it.
                                     return Replaced(Replaced(line, ",  ", " , "), ", ", ",");
                                 }),
                        text);
}

TEST(Read3doAsTheEngine, ReadsAHandEditedHierarchyAndPolygonsOfMoreCorners) {
    const std::string text = Format3DO(Converted(test::GridOpt(2, 4)), "grid.3do", -1);
    Model3do written = ReadExactly(text);
    // A grid of two meshes gives a root node and two mesh nodes.
    ASSERT_EQ(written.nodes.size(), 3u);
    const Point3 first = written.nodes[1].position;
    const Point3 second = written.nodes[2].position;

    // Node 2 hung on node 1, at its place relative to it, turned and with a pivot; the root
    // named by another name and moved; a node that names no mesh.
    std::string edited = text.substr(0, text.find("HIERARCHY NODES"));
    edited +=
        "HIERARCHY NODES 4\n"
        "0: 0x0000 0x00001 -1 -1 1 -1 2 1.5 0 0 0 0 0 0 0 0 Root\n"
        "1: 0x0000 0x00001 0 0 2 -1 1 " +
        std::to_string(first.x) + " " + std::to_string(first.y) + " " + std::to_string(first.z) +
        " 0 0 0 0 0 0 Body\n"
        "2: 0x0000 0x00001 1 1 -1 3 0 0.25 -0.5 1e-3 10 20 30 1 2 3 Turret\n"
        "3: 0 1 -1 0 -1 -1 0 0 0 0 0 0 0 0 0 0 Empty\n";
    Model3do model;
    Read3doError error;
    ASSERT_TRUE(Read3do(edited, model, error, Read3doMode::Engine)) << Describe(error);
    ASSERT_EQ(model.nodes.size(), 4u);
    EXPECT_EQ(model.nodes[0].name, "Root");
    EXPECT_EQ(model.nodes[0].position.x, 1.5);
    EXPECT_EQ(model.nodes[2].parent, 1);
    EXPECT_EQ(model.nodes[2].mesh, 1);
    EXPECT_EQ(model.nodes[2].position.z, 1e-3);
    EXPECT_EQ(model.nodes[2].rotation.x, 10);  // pitch
    EXPECT_EQ(model.nodes[2].rotation.z, 30);  // roll
    EXPECT_EQ(model.nodes[2].pivot.y, 2);
    EXPECT_EQ(model.nodes[3].mesh, -1);
    // Node 2's original x differs from 0.25, so the value read above comes from the edited line
    // and not from the written file.
    EXPECT_NE(second.x, 0.25);

    // A face of six corners becomes four triangles around its first corner, each with the
    // face's material and normal.
    const size_t faceLine = text.find("     0:         0  0x0002");
    ASSERT_NE(faceLine, std::string::npos);
    const size_t end = text.find("\r\n", faceLine);
    std::string polygon = text;
    // A face of six corners, listed as "0,0 1,1 2,2 3,3 4,0 5,1", replaces the first face line.
    polygon.replace(faceLine, end - faceLine, "0: 0 0x0 4 3 1 0.0 6 0,0 1,1 2,2 3,3 4,0 5,1");
    ASSERT_TRUE(Read3do(polygon, model, error, Read3doMode::Engine)) << Describe(error);
    const Mesh3do& mesh = model.geometrySets[0].meshes[0];
    const Mesh3do& before = written.geometrySets[0].meshes[0];
    // One face of six corners becomes four triangles, so the mesh gains three faces.
    ASSERT_EQ(mesh.faces.size(), before.faces.size() + 3);
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(mesh.faces[f].cornerCount, 3);
        EXPECT_EQ(mesh.faces[f].vertex[0], 0);
        EXPECT_EQ(mesh.faces[f].vertex[1], static_cast<int32_t>(f + 1));
        EXPECT_EQ(mesh.faces[f].vertex[2], static_cast<int32_t>(f + 2));
        // Triangle f takes corners 0, f+1 and f+2; its third corner's texture index is (f+2)%4.
        // For example, f=3 uses listed pair 5,1 and 5%4 is 1.
        EXPECT_EQ(mesh.faces[f].texVertex[2], static_cast<int32_t>((f + 2) % 4));
        EXPECT_EQ(mesh.faces[f].material, 0);
        EXPECT_TRUE(SamePoint(mesh.faces[f].normal, before.faces[0].normal));
    }
    // The written second face now follows the four triangles, at index 4.
    EXPECT_TRUE(SamePoint(mesh.faces[4].normal, before.faces[1].normal));
}

TEST(Read3doAsTheEngine, SaysInWordsWhyAFileIsNotA3doModelAndNamesTheLine) {
    const std::string text = Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1);
    struct Case {
        const char* what;
        std::string text;
        size_t line;
        const char* message;
    };
    // Gives the 1-based line of the first occurrence of `at`; std::min keeps the count inside the
    // text when `at` is not found, and the EXPECT then reports the miss.
    const auto line = [&](const std::string& at) {
        const size_t found = text.find(at);
        EXPECT_NE(found, std::string::npos) << at;
        return 1 + static_cast<size_t>(
                       std::count(text.begin(), text.begin() + std::min(found, text.size()), '\n'));
    };
    const std::vector<Case> cases = {
        {"an empty file", "", 1, "not a 3DO model: the file holds nothing but blanks and comments"},
        {"comments only", "# a\r\n\r\n  # b\n", 1, "holds nothing but blanks and comments"},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 1,
         "not a 3DO model: a 3DO file begins with \"SECTION: HEADER\", found \"?PNG\""},
        {"plain text", "\n\nDear modder,\nthis is a letter.\n", 3,
         "not a 3DO model: a 3DO file begins with \"SECTION: HEADER\", found \"Dear modder,\""},
        {"another version", Replaced(text, "3DO 2.2", "3DO 3.0"), line("SECTION: HEADER") + 2,
         "3DO version 3.0 is not one this program reads (2.1 and 2.2 are)"},
        {"a section missing", Replaced(text, "SECTION: MODELRESOURCE", "SECTION: GEOMETRYDEF"),
         line("SECTION: MODELRESOURCE"),
         "expected \"SECTION: MODELRESOURCE\", found \"SECTION: GEOMETRYDEF\""},
        {"a count that is not a number", Replaced(text, "VERTICES 4", "VERTICES four"),
         line("VERTICES 4"), "expected \"VERTICES <count>\", found \"VERTICES four\""},
        {"a count beyond the file", Replaced(text, "MATERIALS 1", "MATERIALS 100000"),
         line("MATERIALS 1"), "MATERIALS 100000 is more than the lines left in the file"},
        {"a vertex without its z", Replaced(text, "    0:  -0.", "    0: -0.x"),
         line("    0:  -0."), "expected three numbers, found"},
        {"a face with a corner too few",
         Replaced(text, "       4    0,  0   1,  1   2,  2   3,  3",
                  "       4    0,  0   1,  1   2,  2"),
         line("       4    0,  0   1,  1   2,  2   3,  3"),
         "face 0 says 4 corners but lists 3 whole <vertex>,<texture vertex> pairs"},
        {"corner pairs that touch",
         Replaced(text, "       4    0,  0   1,  1   2,  2   3,  3",
                  "       3 961,961 960,9601000,1000"),
         line("       4    0,  0   1,  1   2,  2   3,  3"),
         "face 0 runs two corner pairs together in \"9601000,1000\": the engine reads pairs "
         "apart only at blanks"},
        {"corner pairs that touch in a number beyond 32 bits",
         Replaced(text, "       4    0,  0   1,  1   2,  2   3,  3", "  3 1,99999999999,  5 2,  0"),
         line("       4    0,  0   1,  1   2,  2   3,  3"),
         "face 0 runs two corner pairs together in \"99999999999,\""},
        {"a face of two corners",
         Replaced(text, "       4    0,  0   1,  1   2,  2   3,  3", "  2 0,0 1,1"),
         line("       4    0,  0   1,  1   2,  2   3,  3"),
         "face 0 has 2 corners; a face has 3 at least"},
        {"a cut file", text.substr(0, text.find("FACE NORMALS")), line("FACE NORMALS"),
         "the file ends where \"FACE NORMALS\" should follow"},
        {"text after the hierarchy", text + "     2: more\r\n", line("Node_000") + 2,
         "text after the last hierarchy node (HIERARCHY NODES says 2): \"2: more\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model3do model;
        Read3doError error;
        ASSERT_FALSE(Read3do(c.text, model, error, Read3doMode::Engine));
        EXPECT_EQ(error.line, c.line) << Describe(error);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << Describe(error);
    }
}

// Every cut of a file and random changes to it: read or refused with a line of the text,
// never read past the text, and never more entries than lines, nor corners than bytes.
TEST(Read3doAsTheEngine, ReadsOrRefusesEveryCutAndEveryChangeOfAFileWithinItsText) {
    // The LF-only form of the small ship.
    const std::string text = EachLine(Format3DO(Converted(test::SmallShipOpt()), "ship.3do", -1),
                                      [](const std::string& l) { return l; });
    const auto check = [](std::string_view bytes, const std::string& what) {
        Model3do model;
        Read3doError error;
        // Lines are counted as one more than the line ends, so a text without a final line end
        // still counts its last line.
        const size_t lines = 1 + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        if (!Read3do(bytes, model, error, Read3doMode::Engine)) {
            // A refusal must name a line that exists in the bytes given and must carry a message.
            EXPECT_GE(error.line, 1u) << what;
            EXPECT_LE(error.line, lines) << what << ": " << Describe(error);
            EXPECT_FALSE(error.message.empty()) << what;
            return false;
        }
        size_t items = model.materials.size() + model.nodes.size();
        size_t corners = 0;
        for (const GeometrySet3do& set : model.geometrySets) {
            for (const Mesh3do& mesh : set.meshes) {
                items += mesh.vertices.size() + mesh.texVertices.size() + mesh.vertexNormals.size();
                for (const Face3do& face : mesh.faces)
                    corners += static_cast<size_t>(face.cornerCount);
            }
        }
        // Materials, nodes, vertices, texture vertices and normals each take a line of their own,
        // so together they cannot outnumber the lines; corners cannot outnumber the bytes.
        EXPECT_LE(items, lines) << what;
        EXPECT_LE(corners, bytes.size()) << what;
        return true;
    };
    // A cut within the last node's name leaves a node of a shorter name: read.
    const size_t lastName = text.rfind("Node_000");
    // This time the whole text is included among the cuts; only cuts that end after the start of
    // the last "Node_000" leave a complete file.
    for (size_t length = 0; length <= text.size(); ++length) {
        std::unique_ptr<char[]> cut(new char[length + 1]);
        std::copy(text.begin(), text.begin() + length, cut.get());
        const bool read =
            check(std::string_view(cut.get(), length), "cut at " + std::to_string(length));
        EXPECT_EQ(read, length > lastName) << length;
    }

    std::mt19937 random(20261213);
    // The alphabet adds 'e' and '+', which engine mode accepts in numbers, so more changes still
    // read.
    const std::string alphabet = "0123456789 -.,:x\r\n#AZe+";
    for (int round = 0; round < 3000; ++round) {
        std::string changed = text;
        // Three edits per round, placed anywhere in the text, the header included; each offset is
        // drawn against the current length, since inserts and deletes change it.
        for (int k = 0; k < 3; ++k) {
            const size_t at = random() % changed.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    changed[at] = c;
                    break;
                case 1:
                    changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    changed.erase(at, 1);
                    break;
            }
        }
        check(changed, "round " + std::to_string(round));
    }
}

}  // namespace
}  // namespace kesh

// The 3DO writer: the header, the materials list, the geometry sets and the hierarchy, line
// by line, in file order. Every line ends with CR LF.
#include "writer3do/writer3do.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/geometry_sets.h"
#include "model/paths.h"
#include "writer3do/material_name.h"

namespace kesh {

namespace {

// Ends the line through EndLine rather than a plain Put of CR LF, so a sink with a file hands on a
// full block as soon as the line is complete.
void Line(TextSink& out, std::string_view text) {
    out.Put(text);
    out.EndLine();
}

// Writes a rule of fifteen '#', then "SECTION: name"; the second EndLine leaves one empty line
// before the section's first line.
void SectionStart(TextSink& out, std::string_view name) {
    Line(out, "###############");
    out.Put("SECTION: ");
    out.Put(name);
    out.EndLine();
    out.EndLine();
}

// "TEXT%d" followed by one empty line.
void CountLine(TextSink& out, std::string_view keyword, int64_t count) {
    // Width 0 pads nothing, so the count follows the keyword directly: "MATERIALS " and 12 give
    // "MATERIALS 12".
    out.Put(keyword);
    out.PutInt(count);
    out.EndLine();
    out.EndLine();
}

// "%.3d", as in the mesh and node names: at least three digits.
void PutThreeDigits(TextSink& out, int64_t value) {
    char text[32];
    // The precision pads with zeros to three digits and never cuts: 7 gives "007", 1234 gives
    // "1234". Thirty-two bytes hold any long long, so length is the full text.
    const int length = std::snprintf(text, sizeof text, "%.3lld", static_cast<long long>(value));
    out.Put(std::string_view(text, static_cast<size_t>(length)));
}

// "%10.6f": the usual field of the model's numbers.
void PutNumber(TextSink& out, double value) {
    // 1.5 gives "  1.500000"; a value needing more than ten columns widens the field instead of
    // being cut.
    out.PutFixed(value, 10, 6);
}

// "%5d: %10.6f %10.6f %10.6f", without the line end.
void PutVector(TextSink& out, size_t index, float x, float y, float z) {
    // The index is right-aligned in five columns: 12 gives "   12".
    out.PutInt(static_cast<int64_t>(index), 5);
    out.Put(": ");
    PutNumber(out, x);
    out.Put(" ");
    PutNumber(out, y);
    out.Put(" ");
    PutNumber(out, z);
}

void WriteHeader(TextSink& out, std::string_view baseName) {
    out.Put("# MODEL '");
    out.Put(baseName);
    out.Put("' converted from an OPT by KESH");
    out.EndLine();
    Line(out, "# Kesh converts OPT ship models into 3DO 2.2 models,");
    Line(out, "# with one material per texture of the OPT model.");
    Line(out, "#");
    Line(out, "# Kesh Version 1.0");
    out.EndLine();
    SectionStart(out, "HEADER");
    Line(out, "3DO 2.2");
    out.EndLine();
}

// Entry i of the list is texture i, which is the material number WriteFace writes for a face with
// textureIndex i. `names` may be a prefix, since MaterialName of a prefix gives the same names as
// the full base name.
void WriteMaterials(TextSink& out, const OptModel& model, std::string_view names) {
    SectionStart(out, "MODELRESOURCE");
    Line(out, "# Materials List");
    CountLine(out, "MATERIALS ", static_cast<int64_t>(model.textures.size()));
    for (size_t i = 0; i < model.textures.size(); ++i) {
        const Texture& texture = model.textures[i];
        // Index 0 in ten columns followed by the name and the size reads "         0:
        // ship_00000.mat    # 256x256" for prefix "ship".
        out.PutInt(static_cast<int64_t>(i), 10);
        out.Put(":   ");
        out.Put(MaterialName(names, static_cast<int32_t>(i)));
        out.Put("    # ");
        out.PutInt(texture.width);
        out.Put("x");
        out.PutInt(texture.height);
        out.EndLine();
    }
    // Two empty lines close the list before the next section rule.
    out.EndLine();
    out.EndLine();
}

// A face with a texture uses its texture index as the material and flag 0x0000; a face without one
// (negative index) takes the model's untexturedMaterial and flag 0x0002.
void WriteFace(TextSink& out, size_t index, const OptFace& face, int32_t untexturedMaterial) {
    const bool textured = face.textureIndex >= 0;
    out.PutInt(static_cast<int64_t>(index), 6);
    out.Put(": ");
    out.PutInt(textured ? face.textureIndex : untexturedMaterial, 9);
    out.Put(textured ? "  0x0000" : "  0x0002");
    out.Put("     4       3      1       0.0000 ");
    // The count is written as stored, while at most four corners follow it.
    out.PutInt(face.vertexCount, 7);
    out.Put(" ");
    // Only the four stored corners exist; the reader gives every face 3 or 4.
    const int corners = std::min(face.vertexCount, 4);
    for (int k = 0; k < corners; ++k) {
        const int32_t vertex = face.vertexIndex[static_cast<size_t>(k)];
        // A vertex index of four characters or more would touch the texture-vertex index
        // before it; one blank keeps the two apart. Narrower indices keep their bytes.
        if (k > 0 && (vertex >= 1000 || vertex <= -100)) out.Put(" ");
        // Vertex 7 and texture vertex 2 give "   7,  2", so each corner keeps its fixed columns
        // unless the extra blank is added.
        out.PutInt(vertex, 4);
        out.Put(",");
        out.PutInt(face.texCoordIndex[static_cast<size_t>(k)], 3);
    }
    out.EndLine();
}

// `index` is the mesh's place in its own set, so every set's names start again at Mesh_000.
void WriteMesh(TextSink& out, const OptMesh& mesh, int32_t index, int32_t untexturedMaterial) {
    Line(out, "# Mesh definition");
    CountLine(out, "MESH ", index);
    out.Put("NAME Mesh_");
    PutThreeDigits(out, index);
    out.EndLine();
    out.EndLine();
    out.Put("RADIUS ");
    PutNumber(out, mesh.radius);
    out.EndLine();
    out.EndLine();
    Line(out, "GEOMETRYMODE 4");
    Line(out, "LIGHTINGMODE 3");
    Line(out, "TEXTUREMODE  1");
    out.EndLine();

    CountLine(out, "VERTICES ", static_cast<int64_t>(mesh.vertices.size()));
    Line(out, "# num:     x:         y:         z:         i:");
    // Each vertex line ends with an intensity column that is always 0.000000.
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        const MeshVertex& vertex = mesh.vertices[v];
        PutVector(out, v, vertex.x, vertex.y, vertex.z);
        out.Put("   0.000000");
        out.EndLine();
    }
    out.EndLine();
    out.EndLine();

    CountLine(out, "TEXTURE VERTICES ", static_cast<int64_t>(mesh.texCoords.size()));
    for (size_t t = 0; t < mesh.texCoords.size(); ++t) {
        out.PutInt(static_cast<int64_t>(t), 5);
        out.Put(": ");
        PutNumber(out, mesh.texCoords[t].u);
        out.Put(" ");
        PutNumber(out, mesh.texCoords[t].v);
        out.EndLine();
    }
    out.EndLine();
    out.EndLine();

    // Unlike the other lists, the normals have no count line; one line is written per entry of
    // mesh.normals.
    Line(out, "VERTEX NORMALS");
    out.EndLine();
    Line(out, "# num:     x:         y:         z:");
    for (size_t n = 0; n < mesh.normals.size(); ++n) {
        PutVector(out, n, mesh.normals[n].x, mesh.normals[n].y, mesh.normals[n].z);
        out.EndLine();
    }
    out.EndLine();
    out.EndLine();

    CountLine(out, "FACES ", static_cast<int64_t>(mesh.faces.size()));
    Line(out, "#  num:  material:   type:  geo:  light:   tex:  extralight:  verts:");
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        WriteFace(out, f, mesh.faces[f], untexturedMaterial);
    out.EndLine();
    out.EndLine();

    Line(out, "FACE NORMALS");
    out.EndLine();
    Line(out, "# num:     x:         y:         z:");
    // Face normals follow the FACES list's order and numbering, one per face.
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Vec3& normal = mesh.faces[f].normal;
        PutVector(out, f, normal.x, normal.y, normal.z);
        out.EndLine();
    }
    out.EndLine();
    out.EndLine();
}

// The loop reads lodMeshes[g] for every g below `sets`, so `sets` must not exceed the number of
// geometry sets in the model.
void WriteGeometry(TextSink& out, const OptModel& model, int32_t sets) {
    SectionStart(out, "GEOMETRYDEF");
    Line(out, "# Object radius");
    out.Put("RADIUS ");
    PutNumber(out, model.radius);
    out.EndLine();
    out.EndLine();
    Line(out, "# Insertion offset");
    // The insertion offset is always zero.
    Line(out, "INSERT OFFSET   0.000000   0.000000   0.000000");
    out.EndLine();
    Line(out, "# Number of Geometry Sets");
    CountLine(out, "GEOSETS ", sets);
    for (int32_t g = 0; g < sets; ++g) {
        const std::vector<OptMesh>& set = model.lodMeshes[static_cast<size_t>(g)];
        Line(out, "# Geometry Set definition");
        CountLine(out, "GEOSET ", g);
        Line(out, "# Number of Meshes");
        CountLine(out, "MESHES ", static_cast<int64_t>(set.size()));
        for (size_t j = 0; j < set.size(); ++j)
            WriteMesh(out, set[j], static_cast<int32_t>(j), model.untexturedMaterial);
    }
}

// A root node holding one node per mesh of the first set, chained through their sibling
// links in mesh order and placed at the meshes' centres.
void WriteHierarchy(TextSink& out, const std::vector<OptMesh>& set0) {
    // The hierarchy has one node per mesh of set 0 plus the root, hence the count meshCount + 1.
    const auto meshCount = static_cast<int64_t>(set0.size());
    SectionStart(out, "HIERARCHYDEF");
    Line(out, "# Hierarchy node list");
    CountLine(out, "HIERARCHY NODES ", meshCount + 1);
    Line(out,
         "#  num:   flags:   type:    mesh:  parent:  child:  sibling:  numChildren:        x:  "
         "       y:         z:     pitch:       yaw:      roll:    pivotx:    pivoty:    pivotz:"
         "  hnodename:");
    // Root node 0 has no mesh, no parent and no sibling; its first child is node 1, it counts
    // every mesh node as a child, and it sits at the origin under the name Object.
    out.Put("     0:  0x0000 0x00001       -1       -1       1        -1             ");
    out.PutInt(meshCount);
    out.Put(
        "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000"
        "   0.000000  Object");
    out.EndLine();
    // Node k shows mesh k - 1 under parent 0 with no child; its sibling is node k + 1, and the
    // last node's is -1. With three meshes, nodes 1, 2 and 3 have siblings 2, 3 and -1.
    for (int64_t k = 1; k <= meshCount; ++k) {
        const Vec3& center = set0[static_cast<size_t>(k - 1)].center;
        out.PutInt(k, 6);
        out.Put(":  0x0000 0x00001 ");
        out.PutInt(k - 1, 8);
        out.Put("        0      -1 ");
        out.PutInt(k < meshCount ? k + 1 : -1, 9);
        out.Put("             0 ");
        PutNumber(out, center.x);
        out.Put(" ");
        PutNumber(out, center.y);
        out.Put(" ");
        PutNumber(out, center.z);
        out.Put("   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000  Node_");
        // Named after the mesh, not the node: node 1 is Node_000, matching Mesh_000.
        PutThreeDigits(out, k - 1);
        out.EndLine();
    }
    out.EndLine();
}

// The emptiness test on lodMeshes comes first, so lodMeshes[0] is read only when it exists.
bool HasGeometry(const OptModel& model) {
    return !model.lodMeshes.empty() && !model.lodMeshes[0].empty();
}

}  // namespace

// WriteHierarchy reads lodMeshes[0] without a check, so callers test HasGeometry first.
void Render3DO(const OptModel& model, std::string_view baseName, std::string_view materialPrefix,
               int32_t maxGeo, TextSink& sink) {
    WriteHeader(sink, baseName);
    WriteMaterials(sink, model, materialPrefix);
    WriteGeometry(sink, model, GeometrySetsToWrite(maxGeo, model.lodMeshes.size()));
    WriteHierarchy(sink, model.lodMeshes[0]);
}

std::string Format3DO(const OptModel& model, std::string_view outputPath,
                      std::string_view materialPrefix, int32_t maxGeo) {
    // An empty string is the only sign of a model without geometry; every rendered text starts
    // with the banner.
    if (!HasGeometry(model)) return {};
    // With no file, nothing is flushed and the whole text grows in the sink's buffer until
    // TakeText copies it out.
    TextSink sink;
    Render3DO(model, BaseName(outputPath), materialPrefix, maxGeo, sink);
    return sink.TakeText();
}

std::string Format3DO(const OptModel& model, std::string_view outputPath, int32_t maxGeo) {
    // The default prefix comes from the output path's base name, as MaterialPrefix cuts it.
    return Format3DO(model, outputPath, MaterialPrefix(BaseName(outputPath)), maxGeo);
}

WrittenFile Write3DO(const OptModel& model, const std::string& outputPath,
                     std::string_view materialPrefix, int32_t maxGeo) {
    // The byte count stays 0 on every failure path and is set only after a successful commit.
    WrittenFile written{outputPath, 0, {}};
    if (!HasGeometry(model)) {
        written.result = Fail(Failure::NoGeometry);
        return written;
    }
    OutputFile file;
    written.result = file.Open(outputPath);
    // When the file cannot be opened, nothing is rendered.
    if (!written.result) return written;
    TextSink sink(&file);
    Render3DO(model, BaseName(outputPath), materialPrefix, maxGeo, sink);
    // Writes the last partial block; because a write error sticks, this also reports an error from
    // any earlier block.
    written.result = sink.Flush();
    // Commit runs only when every block was written.
    if (written.result) written.result = file.Commit();
    if (written.result) written.bytes = sink.BytesWritten();
    return written;
}

}  // namespace kesh

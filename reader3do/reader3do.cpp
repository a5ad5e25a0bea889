// The 3DO reader: the writer's text, walked line by line in file order. Every line is either
// matched whole against the text the writer puts there or taken apart field by field with the
// widths the writer uses; the first line that differs ends the read.
#include "reader3do/reader3do.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "model/read_file.h"
#include "reader3do/engine_reader.h"
#include "reader3do/text_fields.h"

namespace kesh {

namespace {

constexpr std::string_view kSeparator = "###############";
constexpr std::string_view kVectorTitle = "# num:     x:         y:         z:";
constexpr std::string_view kZero = "   0.000000";

// Formats one integer with a printf format that takes a long long (every call here uses %lld). A
// negative snprintf result, which marks an encoding error, gives an empty string rather than a bad
// length.
std::string PrintInt(const char* format, int64_t value) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

// Guards each narrowing cast to int32_t: a value read into int64_t is only stored in the model's
// int32 fields after this passes.
bool InInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// A line quoted for a message: at most 80 bytes, anything unprintable as '?'.
std::string Quoted(std::string_view line) {
    std::string text = "\"";
    for (char c : line.substr(0, 80))
        text += (c >= ' ' && c <= '~') ? c : '?';
    return text + (line.size() > 80 ? "...\"" : "\"");
}

// Reads the writer's own text strictly. Each Read* method takes its lines through Next and Expect,
// so a failure anywhere stops the && chain in Read and leaves error_ naming that line.
class Reader {
  public:
    Reader(std::string_view text, Read3doError& error) : text_(text), error_(error) {
        // Every accepted line must end in CR LF, so the count of '\n' bytes is an upper bound on
        // the lines still to come. Count uses it to refuse list sizes that the text cannot hold.
        lineCount_ = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    bool Read(Model3do& model) {
        // Kept so ReadFace can record on the model which material number the untextured faces use.
        model_ = &model;
        return ReadHeader(model) && ReadMaterials(model) && ReadGeometry(model) &&
               ReadHierarchy(model) && ReadEnd();
    }

  private:
    // The next line without its CR LF; fails at the end of the text or a line without CR LF.
    bool Next(std::string_view& line) {
        ++number_;
        if (pos_ == text_.size()) return Fail("the file ends here, before the model is complete");
        const size_t end = text_.find('\n', pos_);
        // The end == pos_ test matters: for a bare "\n" right after a CR LF line, text_[end - 1]
        // would be the previous line's '\r' and would wrongly pass. A last line with no '\n' at
        // all also fails here.
        if (end == std::string_view::npos || end == pos_ || text_[end - 1] != '\r') {
            return Fail("the line does not end in CR LF");
        }
        // The line handed back excludes both the CR and the LF.
        line = text_.substr(pos_, end - 1 - pos_);
        pos_ = end + 1;
        return true;
    }

    bool Fail(std::string message) {
        error_.line = number_;
        error_.message = std::move(message);
        return false;
    }

    bool Expected(std::string_view form, std::string_view found) {
        return Fail("expected " + std::string(form) + ", found " + Quoted(found));
    }

    // Matches the whole line byte for byte. An empty expected text is described in words, because
    // its quoted form would read as just two quote marks.
    bool Expect(std::string_view text) {
        std::string_view line;
        if (!Next(line)) return false;
        if (line == text) return true;
        return Expected(text.empty() ? std::string("an empty line") : Quoted(text), line);
    }

    // A section is exactly three lines: the separator, the heading, and an empty line.
    bool Section(std::string_view name) {
        return Expect(kSeparator) && Expect("SECTION: " + std::string(name)) && Expect("");
    }

    // "KEYWORD %d" and an empty line; the count cannot exceed the lines left, each item
    // taking one line at least.
    bool Count(std::string_view keyword, size_t& count) {
        std::string_view line;
        if (!Next(line)) return false;
        LineFields fields(line);
        int64_t value = 0;
        if (!fields.Literal(keyword) || !fields.Literal(" ") || !fields.Int(0, value) ||
            !fields.AtEnd() || value < 0) {
            std::string wanted = "\"";
            wanted.append(keyword).append(" <count>\"");
            return Expected(wanted, line);
        }
        if (static_cast<uint64_t>(value) > lineCount_ - number_) {
            return Fail(std::string(keyword) + " " + std::to_string(value) +
                        " is more than the lines left in the file");
        }
        count = static_cast<size_t>(value);
        return Expect("");
    }

    // "%5d: %10.6f %10.6f %10.6f" for item `index`, with `tail` after it.
    bool Vector(std::string_view line, size_t index, Point3& point, std::string_view tail) {
        LineFields fields(line);
        // The index is right-aligned in five columns: index 3 must appear as "    3: ". The tail
        // is the fixed intensity column of a vertex, or nothing for a normal.
        if (fields.Literal(PrintInt("%5lld: ", static_cast<int64_t>(index))) &&
            fields.Fixed(10, 6, point.x) && fields.Literal(" ") && fields.Fixed(10, 6, point.y) &&
            fields.Literal(" ") && fields.Fixed(10, 6, point.z) && fields.Literal(tail) &&
            fields.AtEnd()) {
            return true;
        }
        return Expected("entry " + std::to_string(index) + " as \"%5d: %10.6f %10.6f %10.6f" +
                            (tail.empty() ? "" : "   0.000000") + "\"",
                        line);
    }

    bool VectorLine(size_t index, Point3& point, std::string_view tail = {}) {
        std::string_view line;
        return Next(line) && Vector(line, index, point, tail);
    }

    bool ReadHeader(Model3do& model) {
        std::string_view line;
        if (!Next(line)) return false;
        // The model name is whatever stands between these two fixed pieces. The size check keeps
        // the two from overlapping, so "# MODEL 'x' converted from an OPT by KESH" gives "x", and
        // a line too short to hold both pieces is refused.
        constexpr std::string_view kBannerStart = "# MODEL '";
        constexpr std::string_view kBannerEnd = "' converted from an OPT by KESH";
        if (line.size() < kBannerStart.size() + kBannerEnd.size() ||
            !line.starts_with(kBannerStart) || !line.ends_with(kBannerEnd)) {
            return Expected("\"# MODEL '<name>' converted from an OPT by KESH\"", line);
        }
        model.baseName =
            line.substr(kBannerStart.size(), line.size() - kBannerStart.size() - kBannerEnd.size());
        // The attribution block: its words may change between versions, its form does not.
        for (int k = 0; k < 4; ++k) {
            if (!Next(line)) return false;
            const bool ok = k == 2 ? line == "#" : line.size() > 2 && line.starts_with("# ");
            if (!ok) return Expected(k == 2 ? "\"#\"" : "a comment line \"# ...\"", line);
        }
        // Only version 2.2 is accepted here, unlike the engine mode.
        return Expect("") && Section("HEADER") && Expect("3DO 2.2") && Expect("");
    }

    bool ReadMaterials(Model3do& model) {
        size_t count = 0;
        if (!Section("MODELRESOURCE") || !Expect("# Materials List") ||
            !Count("MATERIALS", count)) {
            return false;
        }
        model.materials.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::string_view line;
            if (!Next(line)) return false;
            Material3do& material = model.materials[i];
            // For material 7 the suffix is "_00007.mat".
            const std::string suffix = PrintInt("_%.5lld.mat", static_cast<int64_t>(i));
            LineFields fields(line);
            const bool numbered = fields.Literal(PrintInt("%10lld:   ", static_cast<int64_t>(i)));
            // The name runs up to the first "    # ". When that text is absent, the name takes the
            // whole rest, and the Literal("    # ") check below then fails.
            material.name = fields.Rest().substr(0, fields.Rest().find("    # "));
            int64_t width = 0;
            int64_t height = 0;
            // ValidMaterialName must run before the later checks, since for material 0 it is what
            // records the prefix that every later material is compared against.
            if (!numbered || !ValidMaterialName(material.name, suffix, model, i == 0) ||
                !fields.Literal(material.name) || !fields.Literal("    # ") ||
                !fields.Int(0, width) || !fields.Literal("x") || !fields.Int(0, height) ||
                !fields.AtEnd() || !InInt32(width) || !InInt32(height)) {
                return Expected("material " + std::to_string(i) + " as \"%10d:   " +
                                    (i == 0 ? std::string("<prefix>") : model.materialPrefix) +
                                    suffix + "    # <width>x<height>\"",
                                line);
            }
            material.width = static_cast<int32_t>(width);
            material.height = static_cast<int32_t>(height);
        }
        // The material list ends with two empty lines.
        return Expect("") && Expect("");
    }

    // Every material name is one prefix of at most four characters (none of them a blank, a
    // tab or '#', which would split the line) and "_%.5d.mat" with its number. The prefix
    // comes from the output name or, with unique names, was chosen for the file: the first
    // material sets it.
    static bool ValidMaterialName(std::string_view name, std::string_view suffix, Model3do& model,
                                  bool first) {
        // For the suffix "_00003.mat", the name "ab_00003.mat" gives the prefix "ab". An empty
        // prefix passes.
        if (!name.ends_with(suffix)) return false;
        const std::string_view prefix = name.substr(0, name.size() - suffix.size());
        if (prefix.size() > 4 ||
            prefix.find_first_of(std::string_view(" \t#\0", 4)) != std::string_view::npos) {
            return false;
        }
        if (first) model.materialPrefix = prefix;
        return prefix == model.materialPrefix;
    }

    // "RADIUS %10.6f", of the model or of a mesh.
    bool Radius(double& radius) {
        std::string_view line;
        if (!Next(line)) return false;
        LineFields fields(line);
        if (!fields.Literal("RADIUS ") || !fields.Fixed(10, 6, radius) || !fields.AtEnd())
            return Expected("\"RADIUS %10.6f\"", line);
        return true;
    }

    bool ReadGeometry(Model3do& model) {
        if (!Section("GEOMETRYDEF") || !Expect("# Object radius")) return false;
        size_t sets = 0;
        // The insertion offset is accepted only as the zeros the writer always writes, so nothing
        // is stored for it.
        if (!Radius(model.radius) || !Expect("") || !Expect("# Insertion offset") ||
            !Expect("INSERT OFFSET   0.000000   0.000000   0.000000") || !Expect("") ||
            !Expect("# Number of Geometry Sets") || !Count("GEOSETS", sets)) {
            return false;
        }
        model.geometrySets.resize(sets);
        for (size_t g = 0; g < sets; ++g) {
            size_t meshes = 0;
            if (!Expect("# Geometry Set definition") ||
                !Expect(PrintInt("GEOSET %lld", static_cast<int64_t>(g))) || !Expect("") ||
                !Expect("# Number of Meshes") || !Count("MESHES", meshes)) {
                return false;
            }
            model.geometrySets[g].meshes.resize(meshes);
            for (size_t j = 0; j < meshes; ++j) {
                if (!ReadMesh(model.geometrySets[g].meshes[j], j)) return false;
            }
        }
        return true;
    }

    bool ReadMesh(Mesh3do& mesh, size_t index) {
        // The name is derived from the mesh's index within its geometry set, not read from the
        // file: index 12 gives "Mesh_012" and index 1234 gives "Mesh_1234". The NAME line must
        // then match it exactly.
        mesh.name = PrintInt("Mesh_%.3lld", static_cast<int64_t>(index));
        if (!Expect("# Mesh definition") ||
            !Expect(PrintInt("MESH %lld", static_cast<int64_t>(index))) || !Expect("") ||
            !Expect("NAME " + mesh.name) || !Expect("")) {
            return false;
        }
        size_t count = 0;
        // These mode lines must match exactly, including the two blanks after TEXTUREMODE.
        if (!Radius(mesh.radius) || !Expect("") || !Expect("GEOMETRYMODE 4") ||
            !Expect("LIGHTINGMODE 3") || !Expect("TEXTUREMODE  1") || !Expect("") ||
            !Count("VERTICES", count) ||
            !Expect("# num:     x:         y:         z:         i:")) {
            return false;
        }
        // Safe to size from the count, since Count bounded it by the lines left.
        mesh.vertices.resize(count);
        for (size_t v = 0; v < count; ++v) {
            if (!VectorLine(v, mesh.vertices[v], kZero)) return false;
        }
        if (!Expect("") || !Expect("") || !Count("TEXTURE VERTICES", count)) return false;
        std::string_view line;
        mesh.texVertices.resize(count);
        for (size_t t = 0; t < count; ++t) {
            if (!Next(line)) return false;
            LineFields fields(line);
            TexVertex& tv = mesh.texVertices[t];
            if (!fields.Literal(PrintInt("%5lld: ", static_cast<int64_t>(t))) ||
                !fields.Fixed(10, 6, tv.u) || !fields.Literal(" ") || !fields.Fixed(10, 6, tv.v) ||
                !fields.AtEnd()) {
                return Expected(
                    "texture vertex " + std::to_string(t) + " as \"%5d: %10.6f %10.6f\"", line);
            }
        }
        if (!Expect("") || !Expect("") || !Expect("VERTEX NORMALS") || !Expect("") ||
            !Expect(kVectorTitle)) {
            return false;
        }
        // The vertex normals carry no count: they run to the first empty line.
        for (size_t n = 0;; ++n) {
            if (!Next(line)) return false;
            if (line.empty()) break;
            Point3 normal;
            if (!Vector(line, n, normal, {})) return false;
            mesh.vertexNormals.push_back(normal);
        }
        if (!Expect("") || !Count("FACES", count) ||
            !Expect("#  num:  material:   type:  geo:  light:   tex:  extralight:  verts:")) {
            return false;
        }
        mesh.faces.resize(count);
        for (size_t f = 0; f < count; ++f) {
            if (!ReadFace(mesh.faces[f], f)) return false;
        }
        if (!Expect("") || !Expect("") || !Expect("FACE NORMALS") || !Expect("") ||
            !Expect(kVectorTitle)) {
            return false;
        }
        // One normal per face, in face order, with no intensity column.
        for (size_t f = 0; f < count; ++f) {
            if (!VectorLine(f, mesh.faces[f].normal)) return false;
        }
        return Expect("") && Expect("");
    }

    bool ReadFace(Face3do& face, size_t index) {
        std::string_view line;
        if (!Next(line)) return false;
        LineFields fields(line);
        int64_t material = 0;
        int64_t corners = 0;
        bool textured = true;
        // The comma expression clears textured only when the 0x0000 type text does not match, and
        // then the 0x0002 form is tried. The geometry, lighting, texture and extra-light columns
        // must match the fixed text exactly.
        const bool fixedPart =
            fields.Literal(PrintInt("%6lld: ", static_cast<int64_t>(index))) &&
            fields.Int(9, material) &&
            (fields.Literal("  0x0000") || (textured = false, fields.Literal("  0x0002"))) &&
            fields.Literal("     4       3      1       0.0000 ") && fields.Int(7, corners) &&
            fields.Literal(" ");
        // An untextured face names material 0, or -1 in a model fitted to the engine; every
        // untextured face of a file names the same.
        const bool untexturedOk = (material == 0 || material == -1) &&
                                  (!untexturedSeen_ || material == model_->untexturedMaterial);
        // InInt32 is checked before material is narrowed. A textured face must name material 0 or
        // above, and a face must have 3 or 4 corners.
        if (!fixedPart || !InInt32(material) || (textured ? material < 0 : !untexturedOk) ||
            corners < 3 || corners > 4) {
            return Expected("face " + std::to_string(index) +
                                " as \"%6d: %9d  0x0000     4       3      1       0.0000 "
                                "%7d \" (type 0x0002 with material 0, or -1 throughout; 3 or "
                                "4 corners)",
                            line);
        }
        if (!textured) {
            untexturedSeen_ = true;
            model_->untexturedMaterial = static_cast<int32_t>(material);
        }
        // An untextured face always stores -1, whether 0 or -1 was written. The written number is
        // kept only in model.untexturedMaterial.
        face.material = textured ? static_cast<int32_t>(material) : -1;
        face.cornerCount = static_cast<int32_t>(corners);
        return ReadCorners(fields.Rest(), face);
    }

    // The corner pairs "%4d,%3d" follow one another, and a vertex index of four characters
    // or more gets one blank before it, so the texture-vertex index of one corner and the
    // vertex index of the next share the text between two commas: the vertex index is the
    // text after its last blank.
    bool ReadCorners(std::string_view pairs, Face3do& face) {
        const auto form = [&](std::string_view why) {
            return Fail(why.empty() ? "expected " + std::to_string(face.cornerCount) +
                                          " corners as \"%4d,%3d\" each, found " + Quoted(pairs)
                                    : std::string(why));
        };
        // One comma per corner pair. The text before the first comma is the first vertex index.
        if (std::count(pairs.begin(), pairs.end(), ',') != face.cornerCount) return form({});
        int64_t value = 0;
        size_t comma = pairs.find(',');
        if (!ParseIntField(pairs.substr(0, comma), 4, value) || !InInt32(value)) return form({});
        face.vertex[0] = static_cast<int32_t>(value);
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            // On the last corner next is npos, and substr clamps the length, so run is everything
            // after the final comma.
            const size_t next = pairs.find(',', comma + 1);
            const std::string_view run = pairs.substr(comma + 1, next - comma - 1);
            comma = next;
            if (k + 1 == face.cornerCount) {
                if (!ParseIntField(run, 3, value) || !InInt32(value)) return form({});
                face.texVertex[static_cast<size_t>(k)] = static_cast<int32_t>(value);
                break;
            }
            // Traced on "  12,  5   7, 30 1000,  2": for corner 0, run "  5   7" has its last
            // blank at 5, which leaves one vertex character. The vertex field is therefore the
            // last four characters "   7", and the texture field is "  5".
            const size_t blank = run.rfind(' ');
            if (blank == std::string_view::npos) {
                return form("the texture-vertex index of corner " + std::to_string(k) +
                            " and the vertex index of corner " + std::to_string(k + 1) +
                            " run together in " + Quoted(run));
            }
            // A vertex index of four characters or more stands after a blank of its own;
            // a shorter one fills its four columns.
            const size_t vertexChars = run.size() - blank - 1;
            // For corner 1 of that trace, run " 30 1000" has its last blank at 3 and four vertex
            // characters, so the split is at the blank: " 30" and "1000". Runs shorter than four
            // characters clamp texEnd to 0.
            const size_t texEnd = vertexChars >= 4 ? blank : std::max<size_t>(run.size(), 4) - 4;
            const std::string_view vertexField =
                vertexChars >= 4 ? run.substr(blank + 1) : run.substr(texEnd);
            int64_t tex = 0;
            int64_t vertex = 0;
            if (!ParseIntField(run.substr(0, texEnd), 3, tex) ||
                !ParseIntField(vertexField, 4, vertex) || !InInt32(tex) || !InInt32(vertex)) {
                return form({});
            }
            face.texVertex[static_cast<size_t>(k)] = static_cast<int32_t>(tex);
            face.vertex[static_cast<size_t>(k) + 1] = static_cast<int32_t>(vertex);
        }
        return true;
    }

    bool ReadHierarchy(Model3do& model) {
        size_t count = 0;
        if (!Section("HIERARCHYDEF") || !Expect("# Hierarchy node list") ||
            !Count("HIERARCHY NODES", count)) {
            return false;
        }
        // At least the root plus one node is needed; meshes counts the nodes after the root.
        if (count < 2) return Fail("a hierarchy holds the root and one node per mesh at least");
        const size_t meshes = count - 1;
        if (!model.geometrySets.empty() && model.geometrySets[0].meshes.size() != meshes) {
            // Count already took the count line and the empty line after it, so this points the
            // message back at the count.
            --number_;  // the count line, before the empty line that Count took
            return Fail("HIERARCHY NODES " + std::to_string(count) + " does not match the " +
                        std::to_string(model.geometrySets[0].meshes.size()) +
                        " meshes of geometry set 0 and the root");
        }
        // The root line is fixed text, except its child count, which must equal the number of
        // meshes.
        if (!Expect("#  num:   flags:   type:    mesh:  parent:  child:  sibling:  numChildren:  "
                    "      x:         y:         z:     pitch:       yaw:      roll:    pivotx:  "
                    "  pivoty:    pivotz:  hnodename:") ||
            !Expect("     0:  0x0000 0x00001       -1       -1       1        -1             " +
                    std::to_string(meshes) +
                    "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   "
                    "0.000000   0.000000   0.000000  Object")) {
            return false;
        }
        model.nodes.resize(count);
        Node3do& root = model.nodes[0];
        root.child = 1;
        // Clamped so the size_t mesh count cannot overflow int32_t.
        root.childCount = static_cast<int32_t>(std::min<size_t>(meshes, INT32_MAX));
        root.name = "Object";
        for (size_t k = 1; k < count; ++k) {
            const auto key = static_cast<int64_t>(k);
            Node3do& node = model.nodes[k];
            node.mesh = static_cast<int32_t>(k - 1);
            node.parent = 0;
            // Each node's sibling is the next node, and the last one has -1. For example, with 4
            // nodes, nodes 1, 2 and 3 get siblings 2, 3 and -1.
            node.sibling = k < meshes ? static_cast<int32_t>(k + 1) : -1;
            node.name = PrintInt("Node_%.3lld", key - 1);
            std::string_view line;
            if (!Next(line)) return false;
            LineFields fields(line);
            Point3& at = node.position;
            // Node k must name mesh k - 1, parent 0, child -1, the sibling set above, and no
            // children. Its position is read, and the rotation and pivot columns must be zeros.
            if (!fields.Literal(PrintInt("%6lld:  0x0000 0x00001 ", key)) ||
                !fields.Literal(PrintInt("%8lld        0      -1 ", key - 1)) ||
                !fields.Literal(PrintInt("%9lld             0 ", node.sibling)) ||
                !fields.Fixed(10, 6, at.x) || !fields.Literal(" ") || !fields.Fixed(10, 6, at.y) ||
                !fields.Literal(" ") || !fields.Fixed(10, 6, at.z) ||
                !fields.Literal("   0.000000   0.000000   0.000000   0.000000   0.000000   "
                                "0.000000  ") ||
                !fields.Literal(node.name) || !fields.AtEnd()) {
                return Expected("node " + std::to_string(k) + " of mesh " + std::to_string(k - 1) +
                                    " at \"%10.6f %10.6f %10.6f\"",
                                line);
            }
        }
        return Expect("");
    }

    bool ReadEnd() {
        // Any byte after the hierarchy's final empty line, even another empty line, ends the read
        // as a failure. number_ is raised so the message names the line after the last one taken.
        if (pos_ == text_.size()) return true;
        ++number_;
        return Fail("text follows the end of the hierarchy");
    }

    std::string_view text_;
    Read3doError& error_;
    size_t pos_ = 0;
    size_t number_ = 0;     // the line last taken, from 1
    size_t lineCount_ = 0;  // line ends in the whole text
    Model3do* model_ = nullptr;
    // Set once any untextured face has been read, after which model_->untexturedMaterial holds
    // that face's material number.
    bool untexturedSeen_ = false;
};

}  // namespace

bool Read3do(std::string_view text, Model3do& model, Read3doError& error, Read3doMode mode) {
    // Both are reset first, so anything left after a failed read comes from this read alone.
    model = Model3do{};
    error = Read3doError{};
    if (mode == Read3doMode::Engine) return ReadEngine3do(text, model, error);
    return Reader(text, error).Read(model);
}

bool Read3do(std::span<const uint8_t> bytes, Model3do& model, Read3doError& error,
             Read3doMode mode) {
    // The bytes are only viewed as text for the length of the call.
    return Read3do(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                   model, error, mode);
}

bool Load3do(const char* path, Model3do& model, Read3doError& error, Read3doMode mode) {
    FileBytes file;
    if (StageResult read = ReadFile(path, file); !read) {
        error = Read3doError{0, "cannot open: " + Describe(read)};
        return false;
    }
    return Read3do(file.span(), model, error, mode);
}

std::string Describe(const Read3doError& error) {
    if (error.line == 0) return error.message;
    return "line " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace kesh

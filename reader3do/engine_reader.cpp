// The engine's reading of a 3DO file: significant lines (a comment or an empty line is not
// one) taken in the order of the sections, each split at blanks into a keyword and its
// values, or into a list entry "<number>: <values>". Nothing is checked that the engine does
// not need, so that hand edits and other tools' files read; everything that is read is
// checked, so that a file that is not a 3DO model is refused with its line and a reason.
#include "reader3do/engine_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace kesh {

namespace {

// What splits a line: the blank and the tab, the characters the writer keeps out of names.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void Split(std::string_view text, std::vector<std::string_view>& tokens) {
    tokens.clear();
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > at) tokens.push_back(text.substr(at, end - at));
        at = end;
    }
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
}

// A decimal integer with an optional sign, or "0x" and hexadecimal digits.
bool ParseInteger(std::string_view token, int64_t& value) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    int base = 10;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        base = 16;
    }
    if (token.empty()) return false;
    uint64_t magnitude = 0;
    const auto [end, problem] =
        std::from_chars(token.data(), token.data() + token.size(), magnitude, base);
    if (problem != std::errc() || end != token.data() + token.size()) return false;
    if (magnitude > uint64_t{1} << 62) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseInt32(std::string_view token, int32_t& value) {
    int64_t wide = 0;
    if (!ParseInteger(token, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

// A number as the C library reads one: an optional sign, digits with or without a point and
// an exponent, or inf and nan.
bool ParseReal(std::string_view token, double& value) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    if (token.empty()) return false;
    const auto [end, problem] = std::from_chars(token.data(), token.data() + token.size(), value);
    return problem == std::errc() && end == token.data() + token.size();
}

// A line quoted for a message: at most 80 bytes, anything unprintable as '?'.
std::string Quoted(std::string_view line) {
    std::string text = "\"";
    for (char c : line.substr(0, 80))
        text += (c >= ' ' && c <= '~') ? c : '?';
    return text + (line.size() > 80 ? "...\"" : "\"");
}

class EngineReader {
  public:
    EngineReader(std::string_view text, Read3doError& error) : text_(text), error_(error) {
        lastLine_ = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    bool Read(Model3do& model) {
        return ReadHeader() && ReadMaterials(model) && ReadGeometry(model) &&
               ReadHierarchy(model) && ReadEnd(model);
    }

  private:
    // The next significant line, without its comment and outer blanks, left to be taken;
    // false at the end of the text.
    bool Peek(std::string_view& line) {
        while (!ahead_) {
            if (pos_ >= text_.size()) return false;
            size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view raw = text_.substr(pos_, end - pos_);
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // a CR LF line end
            pos_ = end + 1;
            ++aheadNumber_;
            raw = Trimmed(raw.substr(0, raw.find('#')));
            if (!raw.empty()) {
                aheadLine_ = raw;
                ahead_ = true;
            }
        }
        line = aheadLine_;
        return true;
    }

    // Takes the next significant line; `what` says what was wanted when the text ends.
    bool Next(std::string_view& line, std::string_view what) {
        if (!Peek(line)) {
            number_ = lastLine_;
            return Fail("the file ends where " + std::string(what) + " should follow");
        }
        ahead_ = false;
        number_ = aheadNumber_;
        return true;
    }

    bool Fail(std::string message) {
        error_.line = std::max<size_t>(number_, 1);
        error_.message = std::move(message);
        return false;
    }

    bool Expected(std::string_view what, std::string_view found) {
        return Fail("expected " + std::string(what) + ", found " + Quoted(found));
    }

    // Takes a line that begins with the words of `keyword` in any case, its other words in
    // `values`.
    bool Keyword(std::string_view keyword, std::string_view form) {
        std::string_view line;
        if (!Next(line, form)) return false;
        std::vector<std::string_view> words;
        Split(keyword, words);
        Split(line, values_);
        if (values_.size() < words.size() ||
            !std::equal(words.begin(), words.end(), values_.begin(), SameWord)) {
            return Expected(form, line);
        }
        values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(words.size()));
        line_ = line;
        return true;
    }

    // "KEYWORD <count>", the count bounded by the lines left. The lists grow entry by entry as
    // they are read, so that memory follows the text actually read, whatever a count says.
    bool Count(std::string_view keyword, size_t& count) {
        const std::string form = "\"" + std::string(keyword) + " <count>\"";
        int64_t value = 0;
        if (!Keyword(keyword, form)) return false;
        if (values_.size() != 1 || !ParseInteger(values_[0], value) || value < 0)
            return Expected(form, line_);
        if (static_cast<uint64_t>(value) > lastLine_ - number_) {
            return Fail(std::string(keyword) + " " + std::to_string(value) +
                        " is more than the lines left in the file");
        }
        count = static_cast<size_t>(value);
        return true;
    }

    // "KEYWORD <value>" whose value is a number.
    bool Value(std::string_view keyword, double& value) {
        const std::string form = "\"" + std::string(keyword) + " <number>\"";
        if (!Keyword(keyword, form)) return false;
        if (values_.size() != 1 || !ParseReal(values_[0], value)) return Expected(form, line_);
        return true;
    }

    bool Section(std::string_view name) {
        std::string_view line;
        const std::string form = "\"SECTION: " + std::string(name) + "\"";
        if (!Next(line, form)) return false;
        return IsSection(line, name) || Expected(form, line);
    }

    static bool IsSection(std::string_view line, std::string_view name) {
        if (line.size() < 7 || !SameWord(line.substr(0, 7), "SECTION")) return false;
        line = Trimmed(line.substr(7));
        if (line.empty() || line[0] != ':') return false;
        return SameWord(Trimmed(line.substr(1)), name);
    }

    static bool IsEntry(std::string_view line) {
        int64_t index = 0;
        const size_t colon = line.find(':');
        return colon != std::string_view::npos &&
               ParseInteger(Trimmed(line.substr(0, colon)), index);
    }

    // A list entry "<number>: <values>": at least `least` values, which `values_` holds; the
    // text after the colon in `rest`. The entry's own number is not checked.
    bool Entry(std::string_view what, size_t index, size_t least, std::string_view form) {
        const std::string wanted = std::string(what) + " " + std::to_string(index) + " as \"" +
                                   std::to_string(index) + ": " + std::string(form) + "\"";
        std::string_view line;
        if (!Next(line, wanted)) return false;
        line_ = line;
        if (!IsEntry(line)) return Expected(wanted, line);
        rest_ = line.substr(line.find(':') + 1);
        Split(rest_, values_);
        if (values_.size() < least) return Expected(wanted, line);
        return true;
    }

    // Values `first` .. `first + count - 1` of the entry as numbers.
    bool Reals(size_t first, std::initializer_list<double*> out) {
        size_t k = first;
        for (double* value : out) {
            if (k >= values_.size() || !ParseReal(values_[k++], *value)) return false;
        }
        return true;
    }

    bool ReadHeader() {
        std::string_view line;
        if (!Peek(line)) {
            number_ = 1;
            return Fail("not a 3DO model: the file holds nothing but blanks and comments");
        }
        Next(line, {});
        if (!IsSection(line, "HEADER")) {
            return Fail("not a 3DO model: a 3DO file begins with \"SECTION: HEADER\", found " +
                        Quoted(line));
        }
        const std::string form = "the version line \"3DO 2.2\" (or 2.1)";
        if (!Keyword("3DO", form)) return false;
        if (values_.size() != 1) return Expected(form, line_);
        if (values_[0] != "2.1" && values_[0] != "2.2") {
            return Fail("3DO version " + std::string(values_[0]).substr(0, 20) +
                        " is not one this program reads (2.1 and 2.2 are)");
        }
        return true;
    }

    bool ReadMaterials(Model3do& model) {
        size_t count = 0;
        if (!Section("MODELRESOURCE") || !Count("MATERIALS", count)) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!Entry("material", i, 1, "<MAT file name>")) return false;
            model.materials.emplace_back().name = values_[0];
        }
        return true;
    }

    bool ReadGeometry(Model3do& model) {
        size_t sets = 0;
        double ignored = 0;
        if (!Section("GEOMETRYDEF") || !Value("RADIUS", model.radius)) return false;
        const std::string offset = "\"INSERT OFFSET <x> <y> <z>\"";
        if (!Keyword("INSERT OFFSET", offset)) return false;
        if (values_.size() != 3 || !Reals(0, {&ignored, &ignored, &ignored}))
            return Expected(offset, line_);
        if (!Count("GEOSETS", sets)) return false;
        for (size_t g = 0; g < sets; ++g) {
            size_t meshes = 0;
            if (!Value("GEOSET", ignored) || !Count("MESHES", meshes)) return false;
            GeometrySet3do& set = model.geometrySets.emplace_back();
            for (size_t j = 0; j < meshes; ++j) {
                if (!ReadMesh(set.meshes.emplace_back())) return false;
            }
        }
        return true;
    }

    bool ReadMesh(Mesh3do& mesh) {
        double ignored = 0;
        const std::string name = "\"NAME <name>\"";
        if (!Value("MESH", ignored) || !Keyword("NAME", name)) return false;
        if (values_.size() != 1) return Expected(name, line_);
        mesh.name = values_[0];
        size_t count = 0;
        if (!Value("RADIUS", mesh.radius) || !Value("GEOMETRYMODE", ignored) ||
            !Value("LIGHTINGMODE", ignored) || !Value("TEXTUREMODE", ignored) ||
            !Count("VERTICES", count)) {
            return false;
        }
        for (size_t v = 0; v < count; ++v) {
            Point3& p = mesh.vertices.emplace_back();
            if (!Entry("vertex", v, 3, "<x> <y> <z> <intensity>")) return false;
            if (!Reals(0, {&p.x, &p.y, &p.z})) return Expected("three numbers", line_);
        }
        if (!Count("TEXTURE VERTICES", count)) return false;
        for (size_t t = 0; t < count; ++t) {
            TexVertex& tv = mesh.texVertices.emplace_back();
            if (!Entry("texture vertex", t, 2, "<u> <v>")) return false;
            if (!Reals(0, {&tv.u, &tv.v})) return Expected("two numbers", line_);
        }
        // The vertex normals carry no count: they run to the next line that is not an entry.
        if (!Keyword("VERTEX NORMALS", "\"VERTEX NORMALS\"")) return false;
        if (!values_.empty()) return Expected("\"VERTEX NORMALS\"", line_);
        std::string_view line;
        while (Peek(line) && IsEntry(line)) {
            Point3 normal;
            if (!Entry("vertex normal", mesh.vertexNormals.size(), 3, "<x> <y> <z>") ||
                !Reals(0, {&normal.x, &normal.y, &normal.z})) {
                return Expected("vertex normal " + std::to_string(mesh.vertexNormals.size()) +
                                    " as three numbers",
                                line_);
            }
            mesh.vertexNormals.push_back(normal);
        }
        if (!Count("FACES", count)) return false;
        // Each face as written, by the faces it became.
        std::vector<size_t> written;
        for (size_t f = 0; f < count; ++f) {
            if (!ReadFace(mesh, f, written)) return false;
        }
        if (!Keyword("FACE NORMALS", "\"FACE NORMALS\"")) return false;
        if (!values_.empty()) return Expected("\"FACE NORMALS\"", line_);
        std::vector<Point3> normals;
        for (size_t f = 0; f < count; ++f) {
            Point3& n = normals.emplace_back();
            if (!Entry("face normal", f, 3, "<x> <y> <z>")) return false;
            if (!Reals(0, {&n.x, &n.y, &n.z})) return Expected("three numbers", line_);
        }
        for (size_t k = 0; k < mesh.faces.size(); ++k)
            mesh.faces[k].normal = normals[written[k]];
        return true;
    }

    // "<number>: <material> <type> <geo> <light> <tex> <extralight> <corners> <v>,<t> ...",
    // where the corner pairs begin at the first comma, blanks allowed around each comma.
    bool ReadFace(Mesh3do& mesh, size_t index, std::vector<size_t>& written) {
        const std::string form =
            "face " + std::to_string(index) +
            " as \"<number>: <material> <type> <geo> <light> <tex> <extralight> <corners> "
            "<vertex>,<texture vertex> ...\"";
        if (!Entry("face", index, 1, "<material> ...")) return false;
        const size_t comma = rest_.find(',');
        if (comma == std::string_view::npos) return Expected(form, line_);
        std::vector<std::string_view> head;
        Split(rest_.substr(0, comma), head);
        int32_t material = 0;
        int64_t type = 0;
        int64_t corners = 0;
        // material, type, geo, light, tex, extralight, the corner count, the first vertex.
        if (head.size() < 8 || !ParseInt32(head[0], material) || !ParseInteger(head[1], type) ||
            !ParseInteger(head[head.size() - 2], corners)) {
            return Expected(form, line_);
        }
        if (corners < 3) {
            return Fail("face " + std::to_string(index) + " has " + std::to_string(corners) +
                        " corners; a face has 3 at least");
        }
        // The pairs, from the first vertex index on; each takes text, so that no count can
        // make more of them than the line holds.
        const std::string_view allPairs =
            rest_.substr(static_cast<size_t>(head.back().data() - rest_.data()));
        std::string_view pairs = allPairs;
        std::vector<std::array<int32_t, 2>> pair;
        while (pair.size() < static_cast<uint64_t>(corners)) {
            std::array<int32_t, 2> corner{};
            if (!TakeInt(pairs, corner[0]) || !TakeComma(pairs) || !TakeInt(pairs, corner[1]))
                break;
            pair.push_back(corner);
        }
        // As many commas as corners, yet not as many pairs: two pairs with no blank between
        // them, whose middle number holds the end of one and the start of the other.
        const std::string_view after = Trimmed(pairs);
        const std::string run =
            (after.starts_with(',') && !pair.empty() ? std::to_string(pair.back()[1])
                                                     : std::string()) +
            std::string(after.substr(0, after.find_first_of(" \t")));
        if (pair.size() < static_cast<uint64_t>(corners) &&
            std::count(allPairs.begin(), allPairs.end(), ',') == corners &&
            run.find_first_not_of("-0123456789,") == std::string::npos) {
            return Fail("face " + std::to_string(index) + " runs two corner pairs together in " +
                        Quoted(run) + ": the engine reads pairs apart only at blanks");
        }
        if (pair.size() != static_cast<uint64_t>(corners) || !Trimmed(pairs).empty()) {
            return Fail(
                "face " + std::to_string(index) + " says " + std::to_string(corners) +
                " corners but lists " +
                (pair.size() < static_cast<uint64_t>(corners)
                     ? std::to_string(pair.size()) + " whole <vertex>,<texture vertex> pairs"
                     : "more") +
                ": " + Quoted(line_));
        }
        Face3do face;
        face.material = material < 0 || (type & 0x2) != 0 ? -1 : material;
        // A quadrilateral stays one face; a polygon of more corners becomes a fan of
        // triangles around its first corner, drawn alike.
        const size_t count = pair.size();
        for (size_t first = 1; first + 1 < count; first += count == 4 ? 2 : 1) {
            face.cornerCount = count == 4 ? 4 : 3;
            const size_t take[4] = {0, first, first + 1, count == 4 ? size_t{3} : size_t{0}};
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                face.vertex[static_cast<size_t>(k)] = pair[take[k]][0];
                face.texVertex[static_cast<size_t>(k)] = pair[take[k]][1];
            }
            mesh.faces.push_back(face);
            written.push_back(index);
        }
        return true;
    }

    // An integer after blanks, taken from the front of `text`.
    static bool TakeInt(std::string_view& text, int32_t& value) {
        text = text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
        size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != ',')
            ++end;
        if (end == 0 || !ParseInt32(text.substr(0, end), value)) return false;
        text.remove_prefix(end);
        return true;
    }

    static bool TakeComma(std::string_view& text) {
        text = text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
        if (text.empty() || text[0] != ',') return false;
        text.remove_prefix(1);
        return true;
    }

    bool ReadHierarchy(Model3do& model) {
        size_t count = 0;
        if (!Section("HIERARCHYDEF") || !Count("HIERARCHY NODES", count)) return false;
        for (size_t k = 0; k < count; ++k) {
            Node3do& node = model.nodes.emplace_back();
            if (!Entry("node", k, 17,
                       "<flags> <type> <mesh> <parent> <child> <sibling> <children> <x> <y> "
                       "<z> <pitch> <yaw> <roll> <pivot x> <pivot y> <pivot z> <name>")) {
                return false;
            }
            int64_t ignored = 0;
            if (!ParseInteger(values_[0], ignored) || !ParseInteger(values_[1], ignored) ||
                !ParseInt32(values_[2], node.mesh) || !ParseInt32(values_[3], node.parent) ||
                !ParseInt32(values_[4], node.child) || !ParseInt32(values_[5], node.sibling) ||
                !ParseInt32(values_[6], node.childCount) ||
                !Reals(7, {&node.position.x, &node.position.y, &node.position.z, &node.rotation.x,
                           &node.rotation.y, &node.rotation.z, &node.pivot.x, &node.pivot.y,
                           &node.pivot.z})) {
                return Expected("node " + std::to_string(k) +
                                    " as seven whole numbers, nine numbers and a name",
                                line_);
            }
            node.name = values_[16];
        }
        return true;
    }

    bool ReadEnd(const Model3do& model) {
        std::string_view line;
        if (!Peek(line)) return true;
        Next(line, {});
        return Fail("text after the last hierarchy node (HIERARCHY NODES says " +
                    std::to_string(model.nodes.size()) + "): " + Quoted(line));
    }

    std::string_view text_;
    Read3doError& error_;
    size_t pos_ = 0;
    size_t lastLine_ = 1;     // the number of the text's last line, from 1
    size_t number_ = 0;       // the line last taken
    size_t aheadNumber_ = 0;  // the line last looked at
    bool ahead_ = false;      // a significant line was looked at and not taken
    std::string_view aheadLine_;
    std::string_view line_;  // the line last taken, for messages
    std::string_view rest_;  // an entry's text after its colon
    std::vector<std::string_view> values_;
};

}  // namespace

bool ReadEngine3do(std::string_view text, Model3do& model, Read3doError& error) {
    return EngineReader(text, error).Read(model);
}

}  // namespace kesh

/*
 * Turns an OptSpec tree into the bytes of an OPT file, little-endian, where every stored position
 * is a file position plus offsetBase, wrapping at 32 bits. The Writer writes the file header, then
 * each table of four-byte entries followed depth first by the nodes it lists: a 24-byte node
 * header, the node's payload, then the node's own child table. While writing, labels record each
 * node's header position and payload position in BuiltOpt. Link entries are filled from those
 * labels only after the whole tree is written, so a link may point forward, back or at an
 * ancestor. Optional overrides on the specs replace any count or position the writer would derive,
 * so a header can disagree with the bytes that follow it.
 */
#include "test_support/opt_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kesh::test {

namespace {

constexpr size_t kHeaderBytes = 22;  // the node table follows the file header
// Node header layout: +0 is left zero, then type, child count, stored child table, payload count
// and stored payload position, each four bytes.
constexpr size_t kNodeHeaderBytes = 24;

// Single use: Build moves its result out of built_. It also keeps a reference to the layout, so
// the layout must outlive the Writer.
class Writer {
  public:
    explicit Writer(const OptSpec& layout) : spec_(layout) {
        built_.offsetBase = layout.offsetBase;
    }

    BuiltOpt Build() {
        std::vector<uint8_t>& out = built_.bytes;
        out.assign(kHeaderBytes, 0);
        // Offset 8 holds offsetBase + 8, wrapping; for example, base 0x2000 gives 0x2008.
        PutAt(8, Wrap(spec_.offsetBase, 8));
        PutAt(14, spec_.nodeCount.value_or(static_cast<int32_t>(spec_.nodes.size())));
        // By default the table is stored as 22 + offsetBase, because EmitTable starts it right at
        // the end of the header.
        PutAt(18, spec_.nodeTable.value_or(Stored(kHeaderBytes)));
        EmitTable(spec_.nodes);
        // Patched last, when every labelled node has a position. A label that no node carries
        // makes At throw std::out_of_range, and no bytes are returned.
        for (const auto& [position, label] : links_) {
            PutAt(position, Stored(static_cast<size_t>(built_.At(label))));
        }
        return std::move(built_);
    }

  private:
    // Adds through uint32_t so that overflow wraps instead of being undefined; for example,
    // 0x7FFFFFFF + 8 gives a negative int32_t.
    static int32_t Wrap(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    int32_t Stored(size_t position) const {
        return Wrap(static_cast<int32_t>(position), spec_.offsetBase);
    }

    // Overwrites four bytes little-endian. The bytes must already exist: Put and the table and
    // header resizes make room first.
    void PutAt(size_t position, int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k)
            built_.bytes[position + k] = static_cast<uint8_t>(bits >> 8 * k);
    }
    void Put(int32_t value) {
        built_.bytes.resize(built_.bytes.size() + 4);
        PutAt(built_.bytes.size() - 4, value);
    }
    void PutFloat(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Put(static_cast<int32_t>(bits));
    }
    void PutBytes(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        built_.bytes.insert(built_.bytes.end(), p, p + count);
    }

    // Writes a table of entries for `nodes` at the end, then lays out the nodes it lists.
    void EmitTable(const std::vector<NodeSpec>& nodes) {
        const size_t table = built_.bytes.size();
        // The entries are reserved before any listed node is written, so the nodes always come
        // after their table, and each child subtree comes after its parent's.
        built_.bytes.resize(table + 4 * nodes.size());
        for (size_t j = 0; j < nodes.size(); ++j) {
            const NodeSpec& node = nodes[j];
            const size_t entry = table + 4 * j;
            switch (node.entry) {
                case EntryKind::LaidOut:
                    PutAt(entry, Stored(EmitNode(node)));
                    break;
                case EntryKind::Empty:
                    // A value that no in-file position stores to. With base 0x2000 it is 0, which
                    // would need position 2^32 - 0x2000. With base 0 it is -1, which would need
                    // position 0xFFFFFFFF.
                    PutAt(entry, spec_.offsetBase > 0 ? 0 : Wrap(spec_.offsetBase, -1));
                    break;
                case EntryKind::Raw:
                    PutAt(entry, node.rawEntry);
                    break;
                case EntryKind::Link:
                    // The entry stays zero until Build patches it with the labelled node's stored
                    // header position.
                    links_.emplace_back(entry, node.link);
                    break;
            }
        }
    }

    size_t EmitNode(const NodeSpec& node) {
        const size_t header = built_.bytes.size();
        built_.bytes.resize(header + kNodeHeaderBytes);
        // Labels map to raw file positions, not stored ones. A repeated label keeps the last node
        // written.
        if (!node.label.empty()) built_.nodes[node.label] = static_cast<int32_t>(header);

        const size_t payload = built_.bytes.size();
        const std::optional<int32_t> count = EmitPayload(node);
        // A payload label is recorded only for node types that write a payload; PayloadAt throws
        // for the others.
        if (count && !node.label.empty())
            built_.payloads[node.label] = static_cast<int32_t>(payload);

        // The child table starts right after the payload, which is exactly where the EmitTable
        // call below begins writing.
        const size_t table = built_.bytes.size();
        PutAt(header + 4, node.type);
        PutAt(header + 8, node.childCount.value_or(static_cast<int32_t>(node.children.size())));
        // With no children the table field is 0, unless overridden, even though the table position
        // still follows the payload.
        PutAt(header + 12, node.childTable.value_or(node.children.empty() ? 0 : Stored(table)));
        PutAt(header + 16, node.payloadCount.value_or(count.value_or(0)));
        PutAt(header + 20, node.payloadStored.value_or(count ? Stored(payload) : 0));
        EmitTable(node.children);
        return header;
    }

    // Writes the payload of `node` at the end; its element count, or none for a node
    // without payload.
    std::optional<int32_t> EmitPayload(const NodeSpec& node) {
        switch (node.type) {
            case kVerticesType:
            case kVertexNormalsType:
                for (const Vec3& p : node.points) {
                    PutFloat(p.x);
                    PutFloat(p.y);
                    PutFloat(p.z);
                }
                return static_cast<int32_t>(node.points.size());
            case kTexCoordsType:
                for (const Uv& uv : node.uvs) {
                    PutFloat(uv.u);
                    PutFloat(uv.v);
                }
                return static_cast<int32_t>(node.uvs.size());
            case kFacesType:
                // Faces begin with one zero int. Each face then takes 64 bytes: four vertex
                // indices, four zeros, four texture coordinate indices, four zeros.
                Put(0);
                for (const FaceSpec& face : node.faces) {
                    for (int32_t v : face.vertices)
                        Put(v);
                    for (int k = 0; k < 4; ++k)
                        Put(0);
                    for (int32_t t : face.texCoords)
                        Put(t);
                    for (int k = 0; k < 4; ++k)
                        Put(0);
                }
                // After the faces come 12 zero bytes per face for the normals block, so five faces
                // add 60 bytes.
                built_.bytes.resize(built_.bytes.size() + 12 * node.faces.size());  // normals
                return static_cast<int32_t>(node.faces.size());
            case kTextureRefType: {
                PutBytes(node.name.data(), node.name.size());
                // The name is followed by at least one zero byte and padded to 9 bytes or more.
                // "Tex00001" gets one zero; "ab" gets seven.
                const size_t padded = std::max<size_t>(node.name.size() + 1, 9);
                built_.bytes.resize(built_.bytes.size() + padded - node.name.size());
                return 1;
            }
            case kTextureType:
                EmitTexture(node.texture);
                return 1;
            default:
                return std::nullopt;
        }
    }

    // P+0 palette block, P+8 dataSize, P+12 byte count of all pixel data, P+16 width,
    // P+20 height, P+24 pixels; the palette block (paletteCount x 512 bytes) follows them.
    void EmitTexture(const TextureSpec& texture) {
        const size_t start = built_.bytes.size();
        const auto pixelCount = static_cast<int32_t>(texture.pixels.size());
        // The palette block starts right after the 24-byte fields and the pixels, so its stored
        // position is known before the pixels are written.
        const size_t block = start + 24 + texture.pixels.size();
        Put(texture.paletteStored.value_or(Stored(block)));
        Put(0);
        Put(texture.dataSize.value_or(pixelCount));
        Put(texture.pixelBytes.value_or(pixelCount));
        Put(texture.width);
        Put(texture.height);
        PutBytes(texture.pixels.data(), texture.pixels.size());
        const size_t blockBytes =
            2 * kPaletteColours * static_cast<size_t>(std::max(0, texture.paletteCount));
        // Writes only as many colours as the block holds, two bytes each, low byte first. If
        // paletteCount is at or below zero the block is empty and no colours are written.
        const size_t colours = std::min<size_t>(texture.palettes.size(), blockBytes / 2);
        for (size_t i = 0; i < colours; ++i) {
            built_.bytes.push_back(static_cast<uint8_t>(texture.palettes[i]));
            built_.bytes.push_back(static_cast<uint8_t>(texture.palettes[i] >> 8));
        }
        // Zero-fills the part of the block that the colours do not cover, so the block is always 2
        // x kPaletteColours x paletteCount bytes long.
        built_.bytes.resize(block + blockBytes);
    }

    const OptSpec& spec_;
    BuiltOpt built_;
    std::vector<std::pair<size_t, std::string>> links_;
};

NodeSpec OfType(int32_t type) {
    NodeSpec node;
    node.type = type;
    return node;
}

}  // namespace

FaceSpec Tri(int32_t a, int32_t b, int32_t c, std::array<int32_t, 3> uv) {
    // A vertex index of -1 in the fourth slot marks a triangle, and its fourth texture coordinate
    // is 0.
    return FaceSpec{{a, b, c, -1}, {uv[0], uv[1], uv[2], 0}};
}

FaceSpec Quad(int32_t a, int32_t b, int32_t c, int32_t d, std::array<int32_t, 4> uv) {
    return FaceSpec{{a, b, c, d}, uv};
}

uint16_t Rgb565(int red, int green, int blue) {
    // Keeps the top 5, 6 and 5 bits in bits 15-11, 10-5 and 4-0. For example, (255, 0, 0) gives
    // 0xF800 and (255, 255, 255) gives 0xFFFF.
    return static_cast<uint16_t>((red & 0xF8) << 8 | (green & 0xFC) << 3 | (blue & 0xF8) >> 3);
}

TextureSpec& TextureSpec::Palette(int index, const std::vector<uint16_t>& colours) {
    const size_t first = static_cast<size_t>(index) * kPaletteColours;
    const size_t count = std::min<size_t>(colours.size(), kPaletteColours);
    // Grows the list when needed but never shrinks it. Skipped palettes are left as zero colours,
    // and colours beyond kPaletteColours are dropped.
    if (palettes.size() < first + count) palettes.resize(first + count);
    std::copy_n(colours.begin(), count, palettes.begin() + first);
    return *this;
}

TextureSpec& TextureSpec::AllPalettes(const std::vector<uint16_t>& colours) {
    for (int index = 0; index < kPalettesPerBlock; ++index)
        Palette(index, colours);
    return *this;
}

NodeSpec& NodeSpec::Named(std::string text) {
    label = std::move(text);
    return *this;
}
// The With setters replace header fields that EmitNode would otherwise derive from the children
// and payload.
NodeSpec& NodeSpec::WithChildCount(int32_t count) {
    childCount = count;
    return *this;
}
NodeSpec& NodeSpec::WithChildTable(int32_t stored) {
    childTable = stored;
    return *this;
}
NodeSpec& NodeSpec::WithPayloadCount(int32_t count) {
    payloadCount = count;
    return *this;
}
NodeSpec& NodeSpec::WithPayloadStored(int32_t stored) {
    payloadStored = stored;
    return *this;
}

NodeSpec NodeOfType(int32_t type, std::vector<NodeSpec> children) {
    NodeSpec node = OfType(type);
    node.children = std::move(children);
    return node;
}
NodeSpec Group(std::vector<NodeSpec> children) {
    return NodeOfType(kGroupType, std::move(children));
}
NodeSpec FaceGroup(std::vector<NodeSpec> children) {
    return NodeOfType(kFaceGroupType, std::move(children));
}
NodeSpec Switch(std::vector<NodeSpec> children) {
    return NodeOfType(kSwitchType, std::move(children));
}

NodeSpec Vertices(std::vector<Vec3> points) {
    NodeSpec node = OfType(kVerticesType);
    node.points = std::move(points);
    return node;
}
NodeSpec VertexNormals(std::vector<Vec3> normals) {
    NodeSpec node = OfType(kVertexNormalsType);
    node.points = std::move(normals);
    return node;
}
NodeSpec TexCoords(std::vector<Uv> uvs) {
    NodeSpec node = OfType(kTexCoordsType);
    node.uvs = std::move(uvs);
    return node;
}
NodeSpec Faces(std::vector<FaceSpec> faces) {
    NodeSpec node = OfType(kFacesType);
    node.faces = std::move(faces);
    return node;
}
NodeSpec TextureNode(TextureSpec texture) {
    NodeSpec node = OfType(kTextureType);
    node.texture = std::move(texture);
    return node;
}
NodeSpec PlainTexture(int32_t width, int32_t height, uint8_t index) {
    TextureSpec texture;
    texture.width = width;
    texture.height = height;
    // A width times height product of zero or less gives a texture with no pixels.
    texture.pixels.assign(static_cast<size_t>(std::max(0, width * height)), index);
    return TextureNode(std::move(texture));
}
NodeSpec TextureRef(std::string name) {
    NodeSpec node = OfType(kTextureRefType);
    node.name = std::move(name);
    return node;
}

// Entry-only specs. Their type and contents are never written, because EmitTable acts only on the
// entry kind.
NodeSpec EmptySlot() {
    NodeSpec node;
    node.entry = EntryKind::Empty;
    return node;
}
NodeSpec RawEntry(int32_t stored) {
    NodeSpec node;
    node.entry = EntryKind::Raw;
    node.rawEntry = stored;
    return node;
}
NodeSpec LinkTo(std::string label) {
    NodeSpec node;
    node.entry = EntryKind::Link;
    node.link = std::move(label);
    return node;
}

int32_t BuiltOpt::At(const std::string& label) const {
    const auto found = nodes.find(label);
    if (found == nodes.end()) throw std::out_of_range("no node labelled " + label);
    return found->second;
}

int32_t BuiltOpt::PayloadAt(const std::string& label) const {
    const auto found = payloads.find(label);
    if (found == payloads.end()) throw std::out_of_range("no payload labelled " + label);
    return found->second;
}

int32_t BuiltOpt::Stored(int32_t position) const {
    return static_cast<int32_t>(static_cast<uint32_t>(position) +
                                static_cast<uint32_t>(offsetBase));
}

void BuiltOpt::Patch(size_t position, int32_t value) {
    // The bounds check makes a patch fail rather than grow the file, so a patch cannot add bytes
    // past the end.
    if (position + 4 > bytes.size()) throw std::out_of_range("patch beyond the end of the file");
    const auto bits = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        bytes[position + k] = static_cast<uint8_t>(bits >> 8 * k);
}

std::vector<uint8_t> BuiltOpt::Prefix(size_t size) const {
    // A size at or beyond the file length copies the whole file.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

BuiltOpt BuildOpt(const OptSpec& layout) {
    // Each call uses a fresh Writer, so separate builds share no labels or links.
    return Writer(layout).Build();
}

}  // namespace kesh::test

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/track_bytes.h"

namespace Quenvaro::shader_bytes {

using track_bytes::Bytes;

// Records of the shader library packed by hand, field after field, after their stored layouts.

/// The tree header of the current form: marker, header word, sub-version word, header ID, block version,
/// name, flag.
inline Bytes Header(const std::string& name, uint32_t header_id = 0) {
    return std::move(Bytes().U32(0xFFFFFFFF).U32(0).U32(0).U32(header_id).U32(0).Text(name).Bool(false));
}

/// The start of every item: the header, the item's version, its library ID and its comment.
inline Bytes ItemHead(const std::string& name, uint32_t id, const std::string& comment = "") {
    return std::move(Header(name).I32(0).U32(id).Text(comment));
}

struct Child {
    bool is_folder;
    int kind;
    Bytes record;
};

inline Bytes Folder(const std::string& name, const std::vector<Child>& children) {
    Bytes b = Header(name);
    b.U32(0).I32(static_cast<int>(children.size()));
    for (const Child& child : children) {
        b.Bool(child.is_folder).I32(child.kind).Append(child.record);
    }
    return b;
}

inline Child FolderChild(const std::string& name, const std::vector<Child>& children) {
    return {true, -1, Folder(name, children)};
}

/// A shader with one text, and the given uniforms; no functions, parameters or constants unless given.
inline Bytes Shader(const std::string& name, uint32_t id, int kind, const std::vector<uint32_t>& uniforms,
                    const std::string& text = "void main() {}", const Bytes& parameters = Bytes().I32(0),
                    const Bytes& constants = Bytes().I32(0)) {
    Bytes b = ItemHead(name, id);
    b.I32(0).Bool(false).I32(kind).U32(1);
    b.I32(1).I32(0).U32(1).Text(text);
    b.I32(static_cast<int>(uniforms.size()));
    for (uint32_t uniform : uniforms) {
        b.U32(uniform);
    }
    return std::move(b.I32(0).Append(parameters).Append(constants));
}

inline Child ShaderChild(const std::string& name, uint32_t id, int kind, const std::vector<uint32_t>& uniforms = {}) {
    return {false, 0, Shader(name, id, kind, uniforms)};
}

inline Bytes Technique(const std::string& name, uint32_t id, uint32_t vertex, uint32_t pixel) {
    Bytes b = ItemHead(name, id);
    return std::move(b.I32(0).U32(vertex).U32(pixel).Bool(false).Bool(false).Bool(true).I32(1).I32(0).I32(0).I32(0));
}

/// A value of a float type with the given fields.
inline Bytes FloatValue(const std::string& name, uint32_t id, int type, const std::vector<float>& fields) {
    Bytes b = ItemHead(name, id);
    b.I32(0).I32(type).Text(name).Bool(false).Bool(false);
    for (float field : fields) {
        b.F32(field);
    }
    return b;
}

/// The texture record of a texture value, with its backdrop in the current form.
inline Bytes Texture(uint32_t picture, int a = 0, int b = 0) {
    Bytes t;
    t.U32(0).U32(picture).I32(a).I32(b).U32(0);
    return std::move(t.Bool(false).I32(0x1B4DA8).U32(0).Bool(false).I32(20).I32(20).U32(0xFF666666).U32(0xFF333333));
}

inline Bytes TextureValue(const std::string& name, uint32_t id, uint32_t picture, bool external = false, int a = 0,
                          int b = 0) {
    Bytes v = ItemHead(name, id);
    v.I32(0).I32(10).Text(name).Bool(external).Bool(false);
    return std::move(v.Append(Texture(picture, a, b)));
}

/// Reads a tree node, whose `Serialize` takes the tree's flag, from the first `length` bytes.
template <class Item>
track_bytes::ReadEnd ReadTree(const Bytes& bytes, Item& item, size_t length = SIZE_MAX) {
    struct Node {
        Item& item;
        void Serialize(CKyrelStream& stream) { item.Serialize(stream, false); }
    } node{item};
    return track_bytes::Read(bytes.bytes(), node, length);
}

template <class Item>
std::vector<unsigned char> WriteTree(Item& item) {
    struct Node {
        Item& item;
        void Serialize(CKyrelStream& stream) { item.Serialize(stream, false); }
    } node{item};
    return track_bytes::Write(node);
}

}  // namespace Quenvaro::shader_bytes

// File records, picture lists and managers, models and mesh lists, materials, and the pictures themselves.

#include <zlib.h>

#include <cmath>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// The versions of a file record that first store each piece of frame geometry.
constexpr uint32_t kFilerNamesFrom = 1;
constexpr uint32_t kFilerGeometryFrom = 2;
constexpr uint32_t kFilerFormatFrom = 3;
constexpr uint32_t kFilerKindFrom = 4;
constexpr uint32_t kFilerAlphaFrom = 5;
// Counts the sums that follow the length word in a checksum: one plain total and kSteppedSums
// stepped ones. ChecksumOf returns one word more than this, because the data length comes first.
constexpr int kChecksumSums = 9;
constexpr size_t kSteppedSums = 8;
constexpr uint32_t kFramedFormatWord = 18;

// These two versions gate fields in WriteMaterial. A version 0 material stores neither
// zero_setting nor percent_units, version 1 stores the first, and version 2 stores both.
constexpr int kMaterialZeroSettingFrom = 1;
constexpr int kMaterialPercentFrom = 2;
// Tracks of this kind carry pictures and picture data in WriteMaterialLayer. Every other kind ends
// after its track and whatever WriteTimelineTrackExtension adds.
constexpr int kLayerTrackKind = 8;
constexpr int kLayerContentValue = 5;
constexpr int kMaterialFrameRate = 30;
constexpr double kMaterialLength = 5.0;
// The three track kinds that have extra fields of their own in WriteTimelineTrackExtension.
constexpr int kEmitterTrackKind = 0;
constexpr int kTextTrackKind = 3;
constexpr int kSolidTrackKind = 4;

// Writes the corners with no count in front, so a caller whose format needs one goes through
// WriteCountedFaces instead.
void WriteFaces(ByteWriter& out, const std::vector<MeshFace>& faces) {
    for (const MeshFace& face : faces) {
        out.I32(face.a).I32(face.b).I32(face.c);
    }
}

void WriteCountedFaces(ByteWriter& out, const std::vector<MeshFace>& faces) {
    out.I32(static_cast<int32_t>(faces.size()));
    WriteFaces(out, faces);
}

void WriteCountedInts(ByteWriter& out, const std::vector<int>& values) {
    out.I32(static_cast<int32_t>(values.size()));
    for (int value : values) {
        out.I32(value);
    }
}

// Unlike WriteCountedInts, this puts no count before the values. Most callers write the size
// themselves first; the index lists of a compiled layout go out without one.
void WriteWords(ByteWriter& out, const std::vector<uint32_t>& values) {
    for (uint32_t value : values) {
        out.U32(value);
    }
}

// A shared array of vectors of `width` floats: the count of vectors, then the floats.
void WriteVectors(ByteWriter& out, const std::vector<float>& values, size_t width) {
    // The integer division drops trailing floats that do not fill a vector, and the loop bound
    // drops the same ones, so count and data agree. Seven floats at width 3 give a count of 2 and
    // six floats.
    out.I32(static_cast<int32_t>(values.size() / width));
    for (size_t i = 0; i < values.size() / width * width; ++i) {
        out.F32(values[i]);
    }
}

// Gives the floats per vector for a set type. Colour sets would fall into the default, but
// WriteAttributeSet writes those as packed words and does not ask for their width.
size_t ValueWidth(int set_type) {
    switch (set_type) {
        case kSetUv:
            return 2;
        case kSetTangent:
            return 4;
        default:
            return 3;
    }
}

void WriteBox(ByteWriter& out, const MeshBoxRecord& box) {
    out.I32(box.version).F32(box.largest);
    for (float value : box.size) {
        out.F32(value);
    }
    for (float value : box.relative) {
        out.F32(value);
    }
    for (float value : box.corners) {
        out.F32(value);
    }
}

void WritePartFaces(ByteWriter& out, const PartFacesRecord& part) {
    out.I32(part.version).I32(part.value);
    WriteCountedInts(out, part.indices);
}

// Faces and values are shared independently of each other: share_kind decides whether the faces
// are written in full or only counted, and owns_values does the same for the values. The set type
// is not written here; it only selects the value layout, so it must match the slot of the object
// the set came from.
void WriteAttributeSet(ByteWriter& out, const AttributeSetRecord& set, int set_type) {
    out.I32(set.version).Text(set.name).I32(set.share_kind).I32(set.share_index);
    if (set.share_kind == 0) {
        WriteCountedFaces(out, set.faces);
    } else {
        out.I32(set.shared_face_count);
    }
    // The ownership flag goes out here, but the values or the shared count it governs come last,
    // after the render parts and the generated flag. Moving either end changes the layout.
    out.Bool(set.owns_values).I32(static_cast<int32_t>(set.render_parts.size()));
    for (const RenderPartRecord& part : set.render_parts) {
        out.I32(part.version);
        WriteCountedFaces(out, part.faces);
        WriteCountedInts(out, part.map);
    }
    out.Bool(set.generated);
    if (!set.owns_values) {
        out.I32(set.shared_value_count);
    } else if (set_type == kSetColour) {
        out.I32(static_cast<int32_t>(set.colours.size()));
        WriteWords(out, set.colours);
    } else {
        WriteVectors(out, set.values, ValueWidth(set_type));
    }
}

// The set indices go out without a count, while the uv sets are preceded by theirs.
void WriteMeshFormat(ByteWriter& out, const MeshFormatRecord& format) {
    out.I32(format.version);
    for (int index : format.set_indices) {
        out.I32(index);
    }
    out.I32(static_cast<int32_t>(format.uv_sets.size()));
    WriteWords(out, format.uv_sets);
    out.Bool(format.colour);
}

void WriteColourFormat(ByteWriter& out, const ColourFormatRecord& format) {
    out.I32(format.version).I32(static_cast<int32_t>(format.layers.size()));
    for (const ColourBlendRecord& blend : format.layers) {
        out.I32(blend.version).Bool(blend.on).I32(blend.colour_set).I32(blend.rgb_operation);
        out.I32(blend.rgb_parameter).I32(blend.alpha_operation).I32(blend.alpha_parameter);
    }
    out.Bool(format.red).Bool(format.green).Bool(format.blue).Bool(format.maximum_grey).Bool(format.particle_tint);
}

void WritePartCompilation(ByteWriter& out, const PartCompilationRecord& compilation) {
    out.I32(static_cast<int32_t>(compilation.layouts.size()));
    for (const CompiledLayoutRecord& layout : compilation.layouts) {
        out.I32(layout.class_id).I32(layout.version).I32(layout.part);
        WriteMeshFormat(out, layout.format);
        // The requested format is optional, so a flag precedes it and nothing follows a false one.
        out.Bool(layout.requested.has_value());
        if (layout.requested) {
            WriteMeshFormat(out, *layout.requested);
        }
        WriteColourFormat(out, layout.colour);
        out.I32(layout.colour_part).I32(layout.vertex_count);
        // Each optional index list is a presence flag and then the bare words. Its length is not
        // written, so an absent list and an empty one differ only in the flag.
        for (const auto& indices : layout.indices) {
            out.Bool(indices.has_value());
            if (indices) {
                WriteWords(out, *indices);
            }
        }
        // Here only the number of lists is written. The inner lists, like the optional ones above,
        // carry no length of their own.
        out.I32(static_cast<int32_t>(layout.uv_indices.size()));
        for (const auto& indices : layout.uv_indices) {
            WriteWords(out, indices);
        }
        WriteCountedFaces(out, layout.faces);
    }
    out.I32(static_cast<int32_t>(compilation.colour_parts.size()));
    for (const ColourPartRecord& part : compilation.colour_parts) {
        out.I32(part.version);
        WriteColourFormat(out, part.format);
        WriteCountedFaces(out, part.corners);
        out.I32(static_cast<int32_t>(part.colours.size()));
        WriteWords(out, part.colours);
    }
}

// Writes a flat record whose arrays have no counts. The order of the fields is the whole layout,
// so the pairs and triples must stay in this sequence even though they look alike.
void WriteTextureInfo(ByteWriter& out, const TextureInfoRecord& info) {
    out.I32(info.version).Text(info.first_text).Text(info.second_text).I32(info.first_int).F32(info.first_float);
    for (int value : info.ints) {
        out.I32(value);
    }
    out.Bool(info.flags[0]).Bool(info.flags[1]);
    for (float value : info.first_pair) {
        out.F32(value);
    }
    for (float value : info.first_triple) {
        out.F32(value);
    }
    for (float value : info.second_pair) {
        out.F32(value);
    }
    for (float value : info.second_triple) {
        out.F32(value);
    }
    for (float value : info.third_triple) {
        out.F32(value);
    }
    out.I32(info.last_int).Text(info.third_text);
    for (int value : info.six) {
        out.I32(value);
    }
}

// The record keeps its slots as sparse pairs of index and array, while the output is dense: one
// flag for each slot from 0 up to slot_count, with the array after a true flag. With slot_count 3
// and one entry for slot 1, the output is false, true and the array, then false. Entries whose
// index is outside that range are not written.
void WriteMeshMaterial(ByteWriter& out, const MeshMaterialRecord& material) {
    out.I32(material.version).Text(material.name).I32(material.slot_count);
    for (int slot = 0; slot < material.slot_count; ++slot) {
        const TextureArrayRecord* present = nullptr;
        // The search does not stop at the first match, so if two entries name the same slot, the
        // later one is written.
        for (const auto& [index, array] : material.slots) {
            if (index == slot) {
                present = &array;
            }
        }
        out.Bool(present != nullptr);
        if (present == nullptr) {
            continue;
        }
        out.I32(present->version).I32(static_cast<int32_t>(present->textures.size()));
        for (const auto& texture : present->textures) {
            // The version is held once for the whole array but repeated in front of each texture.
            out.I32(present->texture_version).I32(static_cast<int32_t>(texture.size()));
            for (const TextureInfoRecord& info : texture) {
                WriteTextureInfo(out, info);
            }
        }
    }
}

void WriteMeshObject(ByteWriter& out, const MeshObjectRecord& object) {
    out.I32(object.version).Text(object.name).I32(static_cast<int32_t>(object.parts.size()));
    for (const PartFacesRecord& part : object.parts) {
        WritePartFaces(out, part);
    }
    // The set type doubles as the index into object.sets, and the types go out in ascending order.
    // A type without sets still writes its zero count, which keeps the later types in place.
    for (int type = kSetVertex; type <= kSetColour; ++type) {
        const auto& sets = object.sets[static_cast<size_t>(type)];
        out.I32(static_cast<int32_t>(sets.size()));
        for (const AttributeSetRecord& set : sets) {
            WriteAttributeSet(out, set, type);
        }
    }
    out.I32(static_cast<int32_t>(object.smoothing.size()));
    for (const SmoothingSetRecord& set : object.smoothing) {
        out.I32(set.version).Text(set.name);
        WriteCountedInts(out, set.masks);
        out.Bool(set.generated);
    }
    WriteCountedInts(out, object.material_map);
    out.I32(static_cast<int32_t>(object.compilations.size()));
    for (const PartCompilationRecord& compilation : object.compilations) {
        WritePartCompilation(out, compilation);
    }
    out.I32(static_cast<int32_t>(object.merged.size()));
    for (const PartFacesRecord& merged : object.merged) {
        WritePartFaces(out, merged);
    }
    WriteBox(out, object.box);
}

// Adds the fields that only some kinds of track have. A kind not listed writes nothing, so it
// needs no placeholder.
void WriteTimelineTrackExtension(ByteWriter& out, const TrackRecord& track) {
    switch (track.kind) {
        case kEmitterTrackKind:
            out.I32(track.emitter_int);
            break;
        case kTextTrackKind:
            // The second text first, then the first and the third.
            out.Text(track.texts[1]).Text(track.texts[0]).Text(track.texts[2]);
            for (int value : track.text_ints) {
                out.I32(value);
            }
            out.Bool(track.text_flags[0]).Bool(track.text_flags[1]);
            break;
        case kSolidTrackKind:
            out.I32(track.solid_width).I32(track.solid_height).I32(track.content_value);
            break;
        default:
            break;
    }
}

// The kind and the resource word go ahead of the track body because the kind settles what comes
// after it. Tracks that are not picture layers return early and have no pictures, picture data or
// texture indices in the output, even if the record holds some.
void WriteMaterialLayer(ByteWriter& out, const MaterialLayerRecord& layer) {
    out.I32(layer.track.kind).U32(layer.track.resource_word);
    WriteTrack(out, layer.track);
    if (layer.track.kind != kLayerTrackKind) {
        WriteTimelineTrackExtension(out, layer.track);
        return;
    }
    WritePictureListWithCoords(out, layer.pictures);
    WritePictureData(out, layer.data);
    out.I32(layer.multitexture_index).I32(layer.texture_coord_index).Bool(layer.life_time_uv);
}

// The layers sit in the middle of the timeline's own fields, after the lengths and before the
// interval, which is why they are passed in and written here rather than after the call.
void WriteTimeline(ByteWriter& out, const TimelineSettingsRecord& timeline,
                   const std::vector<MaterialLayerRecord>& layers) {
    out.U32(timeline.version).I32(timeline.width).I32(timeline.height).F64(timeline.pixel_ratio);
    out.I32(timeline.frame_rate).F64(timeline.start).F64(timeline.length).F64(timeline.extra_time);
    out.I32(static_cast<int32_t>(layers.size()));
    for (const MaterialLayerRecord& layer : layers) {
        WriteMaterialLayer(out, layer);
    }
    out.F64(timeline.interval_start).F64(timeline.interval_end).F64(timeline.current_time).F64(timeline.mark_time);
    out.Bool(timeline.interest_flag);
    for (int value : timeline.interest_rect) {
        out.I32(value);
    }
}

// Writes one PNG chunk. The length counts the data alone, without the type or the trailing sum,
// and goes out most significant byte first, as PNG requires: the 13 bytes of an IHDR give 00 00 00
// 0D. The type must have at least four characters, since exactly four are read.
void PngChunk(ByteWriter& out, const char* type, const std::vector<uint8_t>& data) {
    const auto size = static_cast<uint32_t>(data.size());
    const uint8_t length[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    out.Bytes(length, 4).Bytes(type, 4).Bytes(data);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    const auto sum = static_cast<uint32_t>(crc);
    const uint8_t crc_bytes[4] = {static_cast<uint8_t>(sum >> 24), static_cast<uint8_t>(sum >> 16),
                                  static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
    out.Bytes(crc_bytes, 4);
}

// Returns the bytes most significant first, for the picture sizes in the PNG header; 300 becomes
// 00 00 01 2C.
std::vector<uint8_t> BigEndian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// File records and picture lists.

std::array<uint32_t, 10> ChecksumOf(const std::vector<uint8_t>& data) {
    // Word 0 is the length, word 1 the plain total, and words 2 to 9 the stepped sums. For the
    // bytes 1, 2, 3 the length is 3 and the total 6; step 1 gives 1 - 2 + 3 = 2, step 2 gives 1 +
    // 2 - 3 = 0, and from step 3 on all the bytes lie in the adding half, so each sum is 6. Empty
    // data gives ten zeros.
    std::array<uint32_t, 10> words{};
    words[0] = static_cast<uint32_t>(data.size());
    for (uint8_t byte : data) {
        words[1] += byte;
    }
    for (size_t step = 1; step <= kSteppedSums; ++step) {
        // Blocks of 2 x step bytes, the data padded with zeros to whole blocks: the first half adds, the second
        // subtracts.
        uint32_t sum = 0;
        // The zero padding would not change a sum, so the loop stops at the real data. Sums are
        // unsigned and wrap below zero: the bytes 1, 2 at step 1 give 0xFFFFFFFF.
        for (size_t i = 0; i < data.size(); ++i) {
            if (i % (2 * step) < step) {
                sum += data[i];
            } else {
                sum -= data[i];
            }
        }
        words[1 + step] = sum;
    }
    return words;
}

// Folds the ten words into one by subtracting all the sums from the length, modulo 2^32. The bytes
// 1, 2, 3 have sums adding up to 44, so the result is 3 - 44, which wraps to 4294967255.
uint32_t ChecksumToInt(const std::array<uint32_t, 10>& words) {
    uint32_t value = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        value -= words[i];
    }
    return value;
}

// Builds a record whose frame covers the whole picture, starting at 0, 0 with the source size. The
// bytes are taken as they are; the width and height are not checked against them.
FilerRecord FilerRecord::Picture(std::string name, std::vector<uint8_t> bytes, int width, int height) {
    FilerRecord filer;
    // The copy has to come before the next line moves the name away.
    filer.file_name = name;
    filer.name = std::move(name);
    filer.data = std::move(bytes);
    filer.source_width = width;
    filer.source_height = height;
    filer.frame_x = 0;
    filer.frame_y = 0;
    filer.frame_width = width;
    filer.frame_height = height;
    filer.format_word = kFramedFormatWord;
    return filer;
}

// The marker and version decide which fields exist. A record without a marker is just the two
// leading texts, the data and the checksum; each higher version adds its fields after those of the
// versions before it, except that the two extra texts of version 1 stand ahead of the data.
void WriteFiler(ByteWriter& out, const FilerRecord& filer) {
    out.Text(filer.file_name).Text(filer.extracted_path);
    // A record without a marker counts as version 0 whatever its version field says, so all the
    // version tests below fail for it.
    const uint32_t v = filer.marker ? filer.version : 0;
    if (filer.marker) {
        out.U32(kFilerMarker).U32(v).Text(filer.name);
        if (v >= kFilerNamesFrom) {
            out.Text(filer.third_name).Text(filer.path);
        }
    }
    out.U32(static_cast<uint32_t>(filer.data.size())).Bytes(filer.data);
    if (v >= kFilerGeometryFrom) {
        out.I32(filer.source_width).I32(filer.source_height);
        out.I32(filer.frame_x).I32(filer.frame_y).I32(filer.frame_width).I32(filer.frame_height);
    }
    if (v >= kFilerFormatFrom) {
        out.U32(filer.format_word);
    }
    if (v >= kFilerKindFrom) {
        out.I32(filer.frame_kind);
    }
    if (v >= kFilerAlphaFrom) {
        out.I32(filer.alpha);
    }
    // The count covers the sums but not the length word in front of them, so a count of 9 goes
    // with ten words.
    out.I32(filer.checksum_count);
    // A checksum set on the record replaces the computed one, which lets a record carry words that
    // do not match its data. Either way the expression yields an array that lives until the loop
    // ends.
    for (uint32_t word : filer.checksum ? *filer.checksum : ChecksumOf(filer.data)) {
        out.U32(word);
    }
    // Counts above nine are filled up with zeros: a count of 11 writes the ten words and then two
    // zeros. A count of nine or less adds nothing.
    for (int extra = kChecksumSums; extra < filer.checksum_count; ++extra) {
        out.U32(0);
    }
}

// Makes a list that carries an id and no pictures of its own, for pointing at a list stored
// elsewhere.
PictureListRecord PictureListRecord::Referring(uint32_t list_id) {
    PictureListRecord list;
    list.id = list_id;
    return list;
}

void WritePictureList(ByteWriter& out, const PictureListRecord& list) {
    out.I32(list.state).U32(list.id).I32(static_cast<int32_t>(list.pictures.size()));
    for (const FilerRecord& picture : list.pictures) {
        WriteFiler(out, picture);
    }
}

void WritePictureListWithCoords(ByteWriter& out, const PictureListRecord& list) {
    WritePictureList(out, list);
    // Coordinates follow only when the list holds its own pictures and the first of them has no
    // data. That first picture decides for the whole list; the data of later ones is not looked
    // at.
    if (list.IsIntoManager() || list.pictures.empty() || !list.pictures.front().data.empty()) {
        return;
    }
    for (size_t i = 0; i < list.pictures.size(); ++i) {
        // One set of coordinates goes out for each picture and no count is written, so pictures
        // beyond the end of coords get default ones to keep the number right. Surplus coords are
        // ignored.
        const TextureCoords coords = i < list.coords.size() ? list.coords[i] : TextureCoords{};
        out.F32(coords.left).F32(coords.top).F32(coords.right).F32(coords.bottom).I32(coords.width).I32(coords.height);
    }
}

void WritePictureManager(ByteWriter& out, const std::vector<PictureListRecord>& lists) {
    out.I32(static_cast<int32_t>(lists.size()));
    for (const PictureListRecord& list : lists) {
        WritePictureList(out, list);
    }
}

void WriteVideoClip(ByteWriter& out, const VideoClipRecord& clip) {
    // Two reserved words, always 0, sit between the two words.
    out.Text(clip.first_text).Text(clip.second_text).I32(clip.width).I32(clip.height);
    out.U32(clip.first_word).U32(0).U32(0).U32(clip.second_word).I32(clip.value).Text(clip.third_text);
}

// ---------------------------------------------------------------------------------------------------------
// Models and mesh lists.

MeshModelRecord MeshModelRecord::Cube(float half_side) {
    // Builds a complete model with one object, one frame and one material. Its counts and index
    // lists are tied together by hand, so a change to the corners or faces must be carried through
    // to the shared counts, the map and the box.
    MeshModelRecord model;
    const float h = half_side;
    // Corners 0 to 3 lie at z = -h and 4 to 7 at z = +h. Each group of four runs round its square,
    // which is the order the faces below rely on.
    model.positions = {-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h, -h, -h, h, h, -h, h, h, h, h, -h, h, h};
    model.uvs = {0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0};
    // Twelve triangles, two for each side of the cube. The uv set uses the same faces, so corner i
    // takes both position i and uv pair i.
    model.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                   {3, 6, 2}, {3, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    constexpr int kCorners = 8;
    RenderPartRecord part;
    part.faces = model.faces;
    // The map is the identity: render corner i is shared corner i, since no corner is split
    // between faces.
    for (int i = 0; i < kCorners; ++i) {
        part.map.push_back(i);
    }
    MeshObjectRecord object;
    object.name = "cube";
    PartFacesRecord faces;
    // The object's single part lists all twelve faces by index.
    for (int i = 0; i < static_cast<int>(model.faces.size()); ++i) {
        faces.indices.push_back(i);
    }
    object.parts = {faces};
    // Both sets take the model's shared arrays and faces, drawn through one render part.
    AttributeSetRecord vertices;
    vertices.name = "positions";
    // Any value other than 0 makes WriteAttributeSet store the face count, here 12, instead of a
    // face list.
    vertices.share_kind = 2;
    vertices.shared_face_count = static_cast<int>(model.faces.size());
    // With values not owned, only the count of 8 is written. It must equal the number of position
    // and uv vectors in the model's shared arrays.
    vertices.owns_values = false;
    vertices.shared_value_count = kCorners;
    vertices.render_parts = {part};
    // Copied once the vertex set is complete, so that the two differ only in name. A field set on
    // vertices after this line would not reach the uv set.
    AttributeSetRecord uvs = vertices;
    uvs.name = "uvs";
    object.sets[kSetVertex] = {vertices};
    object.sets[kSetUv] = {uvs};
    object.material_map = {0};
    MeshBoxRecord box;
    box.largest = 2 * h;
    // The size is the full side, twice the half side, and relative is each side divided by the
    // largest, which is 1 throughout for a cube. The corners hold three points: the lowest corner,
    // the centre and the highest corner.
    box.size = {2 * h, 2 * h, 2 * h};
    box.relative = {1.0f, 1.0f, 1.0f};
    box.corners = {-h, -h, -h, 0, 0, 0, h, h, h};
    object.box = box;
    model.objects = {object};
    model.frames = {MeshFrameRecord{0, 0, 1, box}};
    // One vertex set and one uv set are the most any object here has. Giving the object further
    // sets means raising the matching entry.
    model.greatest_set_counts = {1, 1, 0, 0, 0, 0, 0};
    MeshMaterialRecord material;
    material.name = "cube";
    model.materials = {material};
    return model;
}

// The shared arrays come first, ahead of the objects whose sets may refer to them by count alone.
// Each width given here must match how the array was filled, because the count written is floats
// divided by width.
void WriteMeshModel(ByteWriter& out, const MeshModelRecord& model) {
    out.I32(model.version);
    WriteCountedFaces(out, model.faces);
    WriteVectors(out, model.positions, 3);
    WriteVectors(out, model.uvs, 2);
    WriteVectors(out, model.normals, 3);
    WriteVectors(out, model.tangents, 4);
    WriteVectors(out, model.binormals, 3);
    out.I32(static_cast<int32_t>(model.colours.size()));
    WriteWords(out, model.colours);
    out.I32(static_cast<int32_t>(model.frames.size()));
    for (const MeshFrameRecord& frame : model.frames) {
        out.I32(frame.version).I32(frame.first_object).I32(frame.object_count);
        WriteBox(out, frame.box);
    }
    for (int count : model.greatest_set_counts) {
        out.I32(count);
    }
    out.I32(static_cast<int32_t>(model.objects.size()));
    for (const MeshObjectRecord& object : model.objects) {
        WriteMeshObject(out, object);
    }
    out.I32(static_cast<int32_t>(model.materials.size()));
    for (const MeshMaterialRecord& material : model.materials) {
        WriteMeshMaterial(out, material);
    }
}

// Each entry holds its file record and then either a model or a link to use in its place.
void WriteMeshList(ByteWriter& out, const MeshListRecord& list) {
    out.I32(list.version).U32(list.id).I32(static_cast<int32_t>(list.entries.size()));
    for (const MeshEntryRecord& entry : list.entries) {
        WriteFiler(out, entry.file);
        out.I32(entry.version).Bool(entry.owns_model);
        if (entry.owns_model) {
            // Owning a model and having one are separate: an entry that owns its model but has
            // none writes true, then false, and no model data. The link is left out in both owning
            // cases.
            out.Bool(entry.model.has_value());
            if (entry.model) {
                WriteMeshModel(out, *entry.model);
            }
        } else {
            out.I32(entry.link);
        }
        out.I32(entry.frame);
    }
    // Version 0 lists have no state field.
    if (list.version > 0) {
        out.I32(list.state);
    }
    out.I32(static_cast<int32_t>(list.materials.size()));
    // The pairs go out in the order they are held, entry first and then material.
    for (const auto& [entry, material] : list.materials) {
        out.I32(entry).I32(material);
    }
    for (int value : list.greatest) {
        out.I32(value);
    }
}

void WriteMeshManager(ByteWriter& out, const std::vector<MeshListRecord>& lists) {
    out.I32(static_cast<int32_t>(lists.size()));
    for (const MeshListRecord& list : lists) {
        WriteMeshList(out, list);
    }
}

void WriteColourFormats(ByteWriter& out, const std::vector<ColourFormatRecord>& formats) {
    out.I32(static_cast<int32_t>(formats.size()));
    for (const ColourFormatRecord& format : formats) {
        WriteColourFormat(out, format);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Materials.

void WritePictureData(ByteWriter& out, const PictureDataRecord& data) {
    // Has no version-dependent parts: the version is written, but every field follows whatever its
    // value.
    out.I32(data.version).I32(data.part);
    out.Bool(data.mirror_horizontally)
        .Bool(data.mirror_vertically)
        .Bool(data.random_mirror)
        .Bool(data.random_start_frame);
    out.I32(data.pass_value).F32(data.frame_rate_min).F32(data.frame_rate_max);
    out.Bool(data.frame_rate_range).Bool(data.frames_over_life).I32(data.blending).U32(data.technique_id);
    out.U32(data.vertex_shader_id).U32(data.pixel_shader_id).Bool(data.blend_typed_frames);
    out.I32(data.stage_values[0]).I32(data.stage_values[1]);
    out.I32(data.colour_operation).I32(data.colour_argument1).I32(data.colour_argument2);
    out.I32(data.alpha_operation).I32(data.alpha_argument1).I32(data.alpha_argument2);
    out.Bool(data.normals);
}

// Makes a new layer a picture layer by default, so WriteMaterialLayer writes its pictures and
// data. The track's own defaults must already provide a first group with a first property, since
// at() throws if either is absent.
MaterialLayerRecord::MaterialLayerRecord() {
    track.kind = kLayerTrackKind;
    track.content_value = kLayerContentValue;
    // A layer's channels loop over the material timeline's length.
    for (KeyArrayRecord& channel : track.groups.at(0).properties.at(0).arrays) {
        channel.period = kMaterialLength;
        channel.speed_flag = true;
    }
}

// The length is the same constant that the layer constructor gives to its channels. Changing the
// timeline length of one material later does not alter the channel periods of its layers.
MaterialRecord::MaterialRecord() {
    timeline.frame_rate = kMaterialFrameRate;
    timeline.length = kMaterialLength;
}

// Gives a material with exactly one picture layer; everything not passed in keeps the defaults
// from the two constructors.
MaterialRecord MaterialRecord::WithLayer(uint32_t material_id, std::string material_name, PictureListRecord pictures) {
    MaterialRecord material;
    material.id = material_id;
    material.name = std::move(material_name);
    MaterialLayerRecord layer;
    layer.pictures = std::move(pictures);
    material.layers.push_back(std::move(layer));
    return material;
}

// The material's own version gates its optional fields, while the timeline's version is a separate
// number written further down.
void WriteMaterial(ByteWriter& out, const MaterialRecord& material) {
    out.I32(material.version).U32(material.id).Text(material.name);
    out.F32(material.first_setting).F32(material.second_setting).I32(material.frames_setting);
    out.Bool(material.single_frame_type);
    if (material.version >= kMaterialZeroSettingFrom) {
        out.I32(material.zero_setting);
    }
    if (material.version >= kMaterialPercentFrom) {
        out.Bool(material.percent_units);
    }
    out.U32(material.timeline_version).Bool(material.item_material);
    WriteTimeline(out, material.timeline, material.layers);
}

// The version belongs to the manager alone. Materials write their own, so one manager can hold
// materials of different versions.
void WriteMaterialManager(ByteWriter& out, const std::vector<MaterialRecord>& materials, int version) {
    out.I32(version).I32(static_cast<int32_t>(materials.size()));
    for (const MaterialRecord& material : materials) {
        WriteMaterial(out, material);
    }
}

// A link carries either its own material or only a reference to one. The id and cached index are
// written in both cases, so they follow the embedded material when there is one.
void WriteMaterialLink(ByteWriter& out, const MaterialLinkRecord& link) {
    out.I32(link.version).Bool(link.own.has_value());
    if (link.own) {
        // Version 0 embeds just the picture data of the first layer, or default data if the
        // material has no layers. Later versions embed the whole material.
        if (link.version == 0) {
            WritePictureData(out, link.own->layers.empty() ? PictureDataRecord{} : link.own->layers.front().data);
        } else {
            // The first layer's pictures travel in the particle type's texture block, not here.
            MaterialRecord own = *link.own;
            // The change is made on a copy, so the caller's record keeps its pictures. The layer
            // still writes a picture list, only an empty one, so the layout stays the same.
            if (!own.layers.empty()) {
                own.layers.front().pictures = PictureListRecord{};
            }
            WriteMaterial(out, own);
        }
    }
    out.U32(link.material_id).I32(link.cached_index);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures.

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    constexpr uint8_t kBitDepth = 8;
    constexpr uint8_t kColourTypeRgba = 6;
    constexpr uint8_t kNoFilter = 0;
    // The pixels are four bytes each, row by row from the top, and rgba must hold at least width x
    // height x 4 of them, since the rows are copied without a size check.
    ByteWriter out;
    out.Bytes(kSignature, sizeof kSignature);
    std::vector<uint8_t> header = BigEndian(static_cast<uint32_t>(width));
    const std::vector<uint8_t> tall = BigEndian(static_cast<uint32_t>(height));
    header.insert(header.end(), tall.begin(), tall.end());
    // After the bit depth and colour type come the compression method, filter method and interlace
    // method, all 0, which brings the header to its 13 bytes.
    header.insert(header.end(), {kBitDepth, kColourTypeRgba, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    std::vector<uint8_t> rows;
    const auto stride = static_cast<size_t>(width) * 4;
    // PNG puts a filter byte in front of each row, so the packed input is larger than the pixels:
    // a 2 x 2 picture has 2 x (1 + 8) = 18 bytes.
    for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
        rows.push_back(kNoFilter);
        rows.insert(rows.end(), rgba.begin() + static_cast<std::ptrdiff_t>(row * stride),
                    rgba.begin() + static_cast<std::ptrdiff_t>((row + 1) * stride));
    }
    // compressBound gives the worst case for the buffer. compress then replaces packed_size with
    // the size it really used, and the resize cuts off the unused tail before the chunk is
    // written.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packed_size);
    compress(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out.Take();
}

// Draws a white dot that is opaque in the middle and fades to nothing at the edge. Colour stays
// white even where alpha is 0; only alpha varies.
std::vector<uint8_t> DotPng(int size) {
    std::vector<uint8_t> rgba;
    // The centre is measured between pixel positions, so an even size has it between two pixels:
    // size 4 gives 1.5, and the dot stays symmetrical.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance is scaled so that 1 is half the picture's side, and alpha is 1 minus its
            // square. At size 4, pixel 1, 1 has a squared distance of 0.125 and alpha 223, pixel
            // 0, 1 has 0.625 and alpha 96, and the corner lies beyond 1 and gets 0. Without that
            // cut-off the corners would go negative.
            const double distance = std::hypot(x - centre, y - centre) / (size / 2.0);
            const double alpha = distance >= 1.0 ? 0.0 : 1.0 - distance * distance;
            rgba.insert(rgba.end(), {255, 255, 255, static_cast<uint8_t>(std::lround(alpha * 255.0))});
        }
    }
    return EncodePng(size, size, rgba);
}

}  // namespace Quenvaro::testing

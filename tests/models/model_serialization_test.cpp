/*
 * Reads a hand-packed model through MESH_MODEL::Serialize and checks the result, its copies, its
 * rewritten record and its answer to spoiled or shortened input. PackModel supplies the bytes,
 * with marks by which a test can overwrite one field. ReadModel puts a sentinel word behind them,
 * so a reader that stops too early or too late is noticed. A set either owns its faces and values
 * or views those of a vertex set or the model, and comparing data pointers tells the two apart.
 * ExpectSameModel compares content instead and serves the copy and round-trip tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "models/compiled_layout.h"
#include "models/model.h"
#include "models/model_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::OpenForReading;
using testing::ModelShape;
using testing::PackModel;

constexpr uint32_t kSentinel = 0x5EED5EED;

/// Reads a model from `bytes`, then the word behind it.
std::unique_ptr<MESH_MODEL> ReadModel(ByteWriter bytes, bool* damaged = nullptr, uint32_t* behind = nullptr) {
    // The writer is taken by value, so the sentinel lands on a copy and the caller's bytes stay as
    // they were.
    bytes.U32(kSentinel);
    CKyrelStreamMemory stream;
    OpenForReading(stream, bytes.data(), bytes.size());
    auto model = std::make_unique<MESH_MODEL>();
    model->Serialize(stream);
    // The flag is taken before the extra word is read, so a failure of that read is not charged to
    // the model.
    if (damaged != nullptr) {
        *damaged = stream.IsDamaged();
    }
    uint32_t word = 0;
    stream >> word;
    if (behind != nullptr) {
        *behind = word;
    }
    return model;
}

/// Compares two models as they draw: arrays, frames, and every object with its sets, values and render parts.
void ExpectSameModel(const MESH_MODEL& a, const MESH_MODEL& b) {
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.uvs, b.uvs);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.tangents, b.tangents);
    EXPECT_EQ(a.binormals, b.binormals);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.greatest_set_counts, b.greatest_set_counts);
    // A fatal check leaves only this helper, not the calling test. The loop below indexes both
    // models with one counter and needs equal counts.
    ASSERT_EQ(a.GetObjectCount(), b.GetObjectCount());
    for (int o = 0; o < a.GetObjectCount(); ++o) {
        const MESH_OBJECT& x = *a.objects[o];
        const MESH_OBJECT& y = *b.objects[o];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.parts, y.parts);
        EXPECT_EQ(x.material_map, y.material_map);
        EXPECT_EQ(x.merged_objects, y.merged_objects);
        EXPECT_EQ(x.box, y.box);
        ASSERT_EQ(x.GetSetCount(), y.GetSetCount());
        for (int i = 0; i < x.GetSetCount(); ++i) {
            const MESH_SET& s = *x.GetSet(i);
            const MESH_SET& t = *y.GetSet(i);
            SCOPED_TRACE("object " + std::to_string(o) + " set " + std::to_string(i));
            EXPECT_EQ(s.GetType(), t.GetType());
            EXPECT_EQ(s.name, t.name);
            EXPECT_EQ(s.generated, t.generated);
            EXPECT_EQ(s.OwnsValues(), t.OwnsValues());
            EXPECT_EQ(s.GetCount(), t.GetCount());
            // Faces are compared by content, whether a set owns or borrows them; ownership is
            // compared for values only.
            EXPECT_TRUE(std::equal(s.GetFaces().begin(), s.GetFaces().end(), t.GetFaces().begin(), t.GetFaces().end()));
            EXPECT_EQ(s.GetRenderParts(), t.GetRenderParts());
            for (int v = 0; v < s.GetCount(); ++v) {
                // Sets of different kinds hold different value types, so the set itself compares
                // the two untyped pointers.
                EXPECT_TRUE(s.IsEqualPtr(s.GetDataPtr(v), t.GetDataPtr(v)));
            }
        }
        ASSERT_EQ(x.smoothing_sets.size(), y.smoothing_sets.size());
        for (size_t i = 0; i < x.smoothing_sets.size(); ++i) {
            EXPECT_EQ(x.smoothing_sets[i]->masks, y.smoothing_sets[i]->masks);
            EXPECT_EQ(x.smoothing_sets[i]->name, y.smoothing_sets[i]->name);
        }
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_TRUE(*a.materials[i] == *b.materials[i]);
        EXPECT_EQ(a.materials[i]->name, b.materials[i]->name);
    }
}

TEST(ModelRecord, HandPackedModelWithEverySharingIsReadToItsLastByte) {
    // Both results start out wrong, so the checks below pass only if ReadModel has really filled
    // them in.
    bool damaged = true;
    uint32_t behind = 0;
    const std::unique_ptr<MESH_MODEL> model = ReadModel(PackModel(), &damaged, &behind);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(behind, kSentinel);

    // The record carries version 3, but the model holds 0 after reading: the stored number is not
    // kept.
    EXPECT_EQ(model->version, 0);
    EXPECT_EQ(model->faces.size(), 2u);
    EXPECT_EQ(model->positions[3], CPointVector3(3.0f, 6.0f, -1.0f));
    ASSERT_EQ(model->frames.size(), 2u);
    EXPECT_EQ(model->frames[1].first_object, 1);
    // PackBox writes base + 3 as the first float and ends with nine floats from base to base + 8.
    // With base 20 the largest size is 23, and the maximum is the last three, 26 to 28.
    EXPECT_EQ(model->frames[1].box.largest_size, 23.0f);
    EXPECT_EQ(model->frames[1].box.Maximum(), CPointVector3(26.0f, 27.0f, 28.0f));
    // The stored figures said 9 of every kind; the objects hold at most one.
    EXPECT_EQ(model->greatest_set_counts, (std::array<int, 7>{1, 1, 1, 1, 0, 1, 1}));
    ASSERT_EQ(model->GetObjectCount(), 2);

    const MESH_OBJECT& plain = *model->objects[0];
    EXPECT_EQ(plain.name, "plain");
    const MESH_VERTEX_SET* vertices = plain.GetVertexSet(0);
    ASSERT_EQ(vertices->GetFaceCount(), 2);
    EXPECT_TRUE(vertices->OwnsFaces());
    EXPECT_EQ(vertices->GetFaces()[1], (MESH_FACE{{2, 1, 3}}));
    // Faces of the vertex set, faces of the model, values of the model.
    const MESH_UV_SET* uvs = plain.GetUvSet(0);
    EXPECT_FALSE(uvs->OwnsFaces());
    // Equal pointers, not just equal faces, show that the set views the vertex set's list and
    // holds no copy.
    EXPECT_EQ(uvs->GetFaces().data(), vertices->GetFaces().data());
    EXPECT_FALSE(uvs->OwnsValues());
    EXPECT_EQ(uvs->GetValues().data(), model->uvs.data());
    // The set uses only the first 4 of the model's 6 coordinates; a view's count may be smaller
    // than the array behind it.
    EXPECT_EQ(uvs->GetCount(), 4);
    const MESH_NORMAL_SET* normals = plain.GetNormalSet(0);
    // The packed face kind selects the source: 0 for a list of the set's own, 1 for the vertex set
    // named by the index, 2 for the model's list, as here.
    EXPECT_EQ(normals->GetFaces().data(), model->faces.data());
    EXPECT_EQ(normals->GetFaceCount(), 2);
    EXPECT_TRUE(normals->generated);
    EXPECT_EQ(normals->GetValues()[5], CPointVector3(0.0f, 0.0f, -1.0f));
    const MESH_COLOR_SET* colours = plain.GetColorSet(0);
    EXPECT_TRUE(colours->OwnsFaces());
    EXPECT_EQ(colours->GetValues().data(), model->colours.data());
    EXPECT_EQ(colours->GetCount(), 2);
    ASSERT_EQ(plain.smoothing_sets.size(), 1u);
    EXPECT_EQ(plain.smoothing_sets[0]->masks, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(plain.smoothing_sets[0]->generated);
    ASSERT_EQ(plain.merged_objects.size(), 1u);
    EXPECT_EQ(plain.merged_objects[0].merged_id, 42);
    EXPECT_EQ(plain.box.Minimum(), CPointVector3(30.0f, 31.0f, 32.0f));

    const MESH_OBJECT& parted = *model->objects[1];
    ASSERT_EQ(parted.GetPartCount(), 1);
    EXPECT_EQ(parted.parts[0].faces, (std::vector<int>{0, 1}));
    // Sets with render parts drop their face lists; a set sharing a dropped list has no faces either.
    EXPECT_EQ(parted.GetVertexSet(0)->GetFaceCount(), 0);
    EXPECT_EQ(parted.GetUvSet(0)->GetFaceCount(), 0);
    EXPECT_TRUE(parted.GetUvSet(0)->GetFaces().empty());
    // A render part's corners are local and go through its map to reach a value, so local corner 0
    // of this part means UV 2.
    EXPECT_EQ(parted.GetUvSet(0)->GetRenderPart(0)->map, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(parted.GetTangentSet(0)->GetFaceCount(), 0);
    // Only the face list is given up for the render parts; the values are still borrowed from the
    // model.
    EXPECT_EQ(parted.GetTangentSet(0)->GetValues().data(), model->tangents.data());
    EXPECT_EQ(parted.GetColorSet(0)->GetValues()[0], 0xFF00FF00u);
    EXPECT_EQ(parted.GetVertexSet(0)->GetRenderPart(0)->faces[1], (MESH_FACE{{0, 2, 3}}));
    // An entry is a part index or -1. With a single part, 0 and -1 are the only values accepted,
    // and the spoiled records below try 1 and -2.
    EXPECT_EQ(parted.material_map, (std::vector<int>{0, -1}));

    ASSERT_EQ(model->materials.size(), 1u);
    const MESH_MATERIAL& material = *model->materials[0];
    EXPECT_EQ(material.name, "steel");
    for (int slot = 0; slot < MESH_MATERIAL::kSlotCount; ++slot) {
        EXPECT_EQ(material.slots[slot] != nullptr, slot == 3) << slot;
    }
    const MESH_TEXTURE_INFO& info = material.slots[3]->textures[0].infos[0];
    EXPECT_EQ(info.second_text, "map.png");
    // The 13 packed floats are i / 2, and the last triple takes i = 10, 11 and 12.
    EXPECT_EQ(info.third_triple, CPointVector3(5.0f, 5.5f, 6.0f));
    EXPECT_EQ(info.third_text, "extra");
    EXPECT_EQ(info.last_values[5], 15);
    EXPECT_EQ(model->FindMaterial("steel"), 0);
    EXPECT_EQ(model->FindMaterial("brass"), -1);
}

TEST(ModelRecord, CopyOutlivesItsSourceAndSharesWithinItself) {
    std::unique_ptr<MESH_MODEL> source = ReadModel(PackModel());
    MESH_MODEL copy;
    copy = *source;
    // One copy is made by assignment and the other by construction, both before the source is
    // destroyed. A view still pointing into the source would then dangle when the two are
    // compared.
    const MESH_MODEL reference = *source;
    source.reset();

    ExpectSameModel(copy, reference);
    const MESH_OBJECT& plain = *copy.objects[0];
    // Equal content would not prove independence. These pointer checks show that each view was
    // turned to the copy's own arrays, keeping the sharing of the source.
    EXPECT_EQ(plain.GetUvSet(0)->GetFaces().data(), plain.GetVertexSet(0)->GetFaces().data());
    EXPECT_EQ(plain.GetUvSet(0)->GetValues().data(), copy.uvs.data());
    EXPECT_EQ(plain.GetNormalSet(0)->GetFaces().data(), copy.faces.data());
    EXPECT_EQ(plain.GetColorSet(0)->GetValues().data(), copy.colours.data());
    EXPECT_EQ(plain.GetUvSet(0)->GetValues()[3], CPointVector(3.0f / 8.0f, 5.0f / 8.0f));
    // The links from set to object and from object to model must also name the copy, not the model
    // it came from.
    EXPECT_EQ(plain.GetVertexSet(0)->GetObject(), &plain);
    EXPECT_EQ(plain.GetModel(), &copy);
}

TEST(ModelRecord, MaterialWritesAllSlotsAndReadsNoMoreThanItHolds) {
    MESH_MATERIAL material;
    material.name = "m";
    material.slots[3] = std::make_unique<MESH_TEXTURE_ARRAY>();
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    material.Serialize(out);
    ByteWriter expected;
    expected.I32(0).Text("m").I32(17);
    // An empty slot is written as a single flag. Slot 3 holds an empty texture array, which adds
    // two zero integers behind its flag.
    for (int slot = 0; slot < 17; ++slot) {
        expected.Bool(slot == 3);
        if (slot == 3) {
            expected.I32(0).I32(0);
        }
    }
    EXPECT_EQ(test_bytes::Contents(out), expected.bytes());

    ModelShape shape;
    // The record now has 19 slots, with 3 and 18 present. The material has no place for slot 18,
    // yet its contents must still be read past, or the sentinel would not come out right.
    shape.extra_slots = true;
    bool damaged = true;
    uint32_t behind = 0;
    const std::unique_ptr<MESH_MODEL> model = ReadModel(PackModel(shape), &damaged, &behind);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(behind, kSentinel);
    ASSERT_EQ(model->materials.size(), 1u);
    for (int slot = 0; slot < MESH_MATERIAL::kSlotCount; ++slot) {
        EXPECT_EQ(model->materials[0]->slots[slot] != nullptr, slot == 3) << slot;
    }
}

TEST(ModelRecord, BadCountsAndIndicesDamageTheStreamAndLeaveNothingToDraw) {
    struct Spoil {
        const char* mark;
        int value;
        // An optional second edit, for a fault that takes two fields: a vertex set borrows from
        // itself only if its kind is 1 and its index is 0.
        const char* second_mark = nullptr;
        int second_value = 0;
    };
    // Marks with A belong to the object without parts, those with B to the parted one. Many values
    // sit just past a limit: with two objects, a frame that starts at 1 may count 1 but not 2.
    const Spoil spoils[] = {
        {"positions count", -1},
        {"faces count", 0x7FFFFFFF},
        {"A vertex sets", 1000000},
        {"A uv kind", 3},
        {"A uv index", 1},
        {"A uv index", -1},
        {"A uv face count", 3},      // more faces than the vertex set lends
        {"A normal face count", 3},  // more faces than the model's list holds
        {"A vertex corner", 4},      // a corner past the set's four values
        {"A vertex corner", -1},
        {"A colour value count", 3},  // more shared values than the model's colours
        {"A masks count", -5},
        {"B vertex kind", 1, "B vertex index", 0},  // a vertex set lending to itself
        {"B vertex kind", 1},
        {"B vertex part map", 4},     // a map entry past the values
        {"B vertex part corner", 4},  // a local index past the map
        {"B vertex part map count", 0x10000000},
        {"B tangent value count", 2},
        {"B material map", 1},  // the object has one part
        {"B material map", -2},
        {"frame 1 first", 2},
        {"frame 1 count", -1},
        {"frame 1 count", 2},
        {"slot count", -1},
        {"infos count", 0x7FFFFFFF},
    };
    for (const Spoil& spoil : spoils) {
        // Packing anew for every row keeps one row's damage out of the next.
        ByteWriter bytes = PackModel();
        bytes.Put(spoil.mark, spoil.value);
        if (spoil.second_mark != nullptr) {
            bytes.Put(spoil.second_mark, spoil.second_value);
        }
        bool damaged = false;
        const std::unique_ptr<MESH_MODEL> model = ReadModel(bytes, &damaged);
        EXPECT_TRUE(damaged) << spoil.mark << " = " << spoil.value;
        // Damage anywhere must empty the whole model. A bad slot count is met only after positions
        // and objects have been read, and those have to go as well.
        EXPECT_EQ(model->GetObjectCount(), 0) << spoil.mark;
        EXPECT_TRUE(model->positions.empty()) << spoil.mark;
    }

    ModelShape short_part;
    short_part.short_uv_part = true;
    ModelShape missing_part;
    missing_part.missing_vertex_part = true;
    // The short part has 1 face where the object's part lists 2, and the missing one leaves 0
    // render parts for 1 part. A set has to match its object's parts in both respects.
    for (const ModelShape& shape : {short_part, missing_part}) {
        bool damaged = false;
        const std::unique_ptr<MESH_MODEL> model = ReadModel(PackModel(shape), &damaged);
        EXPECT_TRUE(damaged);
        EXPECT_EQ(model->GetObjectCount(), 0);
    }
}

TEST(ModelRecord, EveryTruncationEndsCleanly) {
    const ByteWriter bytes = PackModel();
    // Cuts the record at every length from 0 to one byte short of complete, so each field is at
    // some point the one that is missing or split.
    for (uint32_t size = 0; size < bytes.size(); ++size) {
        CKyrelStreamMemory stream;
        OpenForReading(stream, bytes.data(), size);
        MESH_MODEL model;
        model.Serialize(stream);
        // Whatever was read must hold together as a whole model does.
        for (const std::unique_ptr<MESH_OBJECT>& object : model.objects) {
            for (int i = 0; i < object->GetSetCount(); ++i) {
                // A mismatch here would mean that an object was kept with a set only partly read.
                EXPECT_EQ(object->GetSet(i)->GetRenderPartCount(), object->GetPartCount()) << size;
            }
        }
        EXPECT_LE(model.GetObjectCount(), 2);
    }
}

TEST(ModelRecord, WrittenModelReadsBackFieldByField) {
    const std::unique_ptr<MESH_MODEL> model = ReadModel(PackModel());
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    model->Serialize(out);
    out.ChangeMode(kStreamRead);
    MESH_MODEL back;
    back.Serialize(out);
    EXPECT_FALSE(out.IsDamaged());
    // No sentinel is used here; reaching the exact end shows that the reader took all that was
    // written.
    EXPECT_EQ(out.GetPosition(), out.GetLength());
    // The comparison is by content because the first read already changed stored figures: the
    // greatest set counts were 9 in the packed record and are 1 or 0 in the model.
    ExpectSameModel(back, *model);
    // The parted object's tangent set had the model's faces and render parts: the list is still there.
    EXPECT_EQ(back.faces.size(), 2u);
}

}  // namespace
}  // namespace Quenvaro

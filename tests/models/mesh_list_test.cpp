/*
 * Checks mesh lists by building them in memory, passing them through a memory stream and comparing
 * what comes back with what went in. Serialize works in both directions, so the stream's mode
 * decides whether a list is written or filled. Other cases overwrite marked fields of a
 * hand-packed record, cut a record short or spoil stored layouts, then look at what the reader
 * keeps. The rest covers how a shared model passes between entries, how an animation frame is
 * picked, how equal materials merge and how the manager finds a list. Several checks rely on
 * sanitizers and deliberately touch a model after its former owner has gone.
 */
#include "models/mesh_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/random.h"
#include "models/compiled_layout.h"
#include "models/mesh_builder.h"
#include "models/mesh_file_record.h"
#include "models/mesh_manager.h"
#include "models/model.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using testing::AddLinkedEntry;
using testing::AddOwningEntry;
using testing::CubeModel;

std::vector<unsigned char> Written(CMeshListLib& list) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    list.Serialize(stream);
    return test_bytes::Contents(stream);
}

/// Reads `bytes` into `list`; true when the stream was read to its last byte without damage.
bool ReadWhole(CMeshListLib& list, const std::vector<unsigned char>& bytes) {
    // Both conditions in the result count: a reader that stops early without reporting damage
    // would still fail on the position.
    CKyrelStreamMemory stream;
    test_bytes::OpenForReading(stream, reinterpret_cast<const char*>(bytes.data()),
                               static_cast<uint32_t>(bytes.size()));
    list.Serialize(stream);
    return !stream.IsDamaged() && stream.GetPosition() == stream.GetLength();
}

/// A list of three entries showing one cube: entry 0 owns it, entries 1 and 2 borrow it.
void FillSharedList(CMeshListLib& list) {
    FilerMesh* owner = AddOwningEntry(list, CubeModel(false));
    AddLinkedEntry(list, owner);
    AddLinkedEntry(list, owner);
}

// Sharing has to survive the stream as sharing: three entries come back with one model between
// them, not three equal copies.
TEST(MeshList, LinkedEntriesReadBackBorrowingTheFirstEntrysModel) {
    CMeshListLib source;
    FillSharedList(source);
    CMeshListLib list;
    ASSERT_TRUE(ReadWhole(list, Written(source)));
    ASSERT_EQ(list.GetOwnCount(), 3);
    EXPECT_EQ(list.GetModelCount(), 1);
    MESH_MODEL* model = list.GetModel(0);
    ASSERT_NE(model, nullptr);
    // GetModel counts the entries that own a model slot, while GetEntry counts them all. Index 1
    // is therefore past the end here, although entry 1 does show a model.
    EXPECT_EQ(list.GetModel(1), nullptr);
    EXPECT_EQ(list.GetEntry(0)->model, model);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(list.GetEntry(i)->link, list.GetEntry(0));
        EXPECT_EQ(list.GetEntry(i)->model, model);
    }
    EXPECT_EQ(list.GetFrameByModel(model), 0);
    EXPECT_EQ(list.version, CMeshListLib::kCurrentVersion);
    EXPECT_EQ(list.current, 0);
}

TEST(MeshList, ClearingTheOwnerHandsItsModelToTheFirstBorrower) {
    CMeshListLib list;
    FillSharedList(list);
    list.GetEntry(1)->frame_index = 0;
    list.GetEntry(2)->frame_index = 0;
    MESH_MODEL* model = list.GetModel(0);
    list.GetEntry(0)->Clear();
    FilerMesh* heir = list.GetEntry(1);
    EXPECT_TRUE(heir->OwnsModelSlot());
    EXPECT_EQ(heir->model, model);
    EXPECT_EQ(list.GetEntry(2)->link, heir);
    EXPECT_EQ(list.GetEntry(0)->model, nullptr);
    EXPECT_EQ(list.GetModel(0), nullptr) << "the cleared entry owns an empty slot";
    // The model index moves from 0 to 1 because the cleared entry still takes up a slot of its own
    // ahead of the heir's.
    EXPECT_EQ(list.GetModel(1), model);
    // Removing the heir hands the model on once more; the sanitizers see that nothing is freed early.
    ASSERT_TRUE(list.Delete(1));
    // Deleting closed the gap, so entry 1 is now the former entry 2, the last borrower left.
    EXPECT_EQ(list.GetEntry(1)->model, model);
    EXPECT_TRUE(list.GetEntry(1)->OwnsModelSlot());
    EXPECT_EQ(list.GetEntry(1)->frame_index, 0);
    // Reading through the old pointer touches the model after two handovers, which a sanitizer
    // reports if either of them freed it.
    EXPECT_EQ(model->GetObjectCount(), 1);
}

TEST(MeshList, AMovedModelTakesItsBorrowersAlong) {
    // Within the list the borrowers follow the model to its new owner; removing entries in any order then
    // frees it exactly once, after its last user (the sanitizers watch).
    for (const int removed_first : {0, 3, 1}) {
        // The list holds entries 0 to 3 once the target is added. Removing 0 first takes the
        // emptied former owner, 3 takes the new owner while two borrowers remain, and 1 takes a
        // borrower.
        CMeshListLib list;
        FillSharedList(list);
        // A null model gives the target an empty slot of its own to receive the moved one.
        FilerMesh* target = AddOwningEntry(list, nullptr);
        MESH_MODEL* model = list.GetModel(0);
        list.GetEntry(0)->Move(target);
        EXPECT_EQ(target->model, model);
        EXPECT_TRUE(target->OwnsModelSlot());
        EXPECT_EQ(list.GetEntry(0)->model, nullptr);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(list.GetEntry(i)->link, target);
            EXPECT_EQ(list.GetEntry(i)->model, model);
        }
        ASSERT_TRUE(list.Delete(removed_first));
        // Deleting from the front until the list is empty makes ownership pass along, and reading
        // the object count in each round touches the model of each remaining entry that shows one.
        while (list.GetOwnCount() > 0) {
            for (int i = 0; i < list.GetOwnCount(); ++i) {
                const FilerMesh* entry = list.GetEntry(i);
                if (entry->model != nullptr) {
                    EXPECT_EQ(entry->model->GetObjectCount(), 1);
                }
            }
            ASSERT_TRUE(list.Delete(0));
        }
    }

    // Into another list the model goes alone: the borrowers left behind get a copy of their own, and an entry
    // of another list lends nothing.
    CMeshListLib list;
    FillSharedList(list);
    // Held by pointer so that the second list can be destroyed before the first, while the heir's
    // copy is still to be read.
    auto elsewhere = std::make_unique<CMeshListLib>();
    FilerMesh* target = AddOwningEntry(*elsewhere, nullptr);
    MESH_MODEL* model = list.GetModel(0);
    list.GetEntry(0)->Move(target);
    EXPECT_EQ(target->model, model);
    FilerMesh* heir = list.GetEntry(1);
    EXPECT_TRUE(heir->OwnsModelSlot());
    ASSERT_NE(heir->model, nullptr);
    // A link across lists would dangle once the other list goes, so the heir holds a different
    // model object. Entry 2 then borrows from the heir, so the two share one copy.
    EXPECT_NE(heir->model, model);
    EXPECT_EQ(list.GetEntry(2)->link, heir);
    EXPECT_EQ(list.GetEntry(2)->model, heir->model);
    // The refused link also drops the old one: entry 2 had been borrowing from the heir and now
    // shows nothing.
    list.GetEntry(2)->SetLink(target, 1);
    EXPECT_EQ(list.GetEntry(2)->link, nullptr);
    EXPECT_EQ(list.GetEntry(2)->model, nullptr);
    // Destroys the moved model along with its list. The heir's model must still be readable
    // afterwards.
    elsewhere.reset();
    EXPECT_EQ(heir->model->GetObjectCount(), 1);
}

// Assignment carries over the figures and the sharing pattern but not the id: a source with id 5
// gives a copy marked as its own list. Links must point at entries of the copy, not of the source.
TEST(MeshList, ACopyIsAnOwnListWithItsOwnModelSharedTheSameWay) {
    auto source = std::make_unique<CMeshListLib>();
    FillSharedList(*source);
    source->id = 5;
    source->greatest_part_face_count = 12;
    CMeshListLib copy;
    copy = *source;
    EXPECT_EQ(copy.id, CListLib::kOwnList);
    EXPECT_EQ(copy.greatest_part_face_count, 12);
    ASSERT_EQ(copy.GetOwnCount(), 3);
    MESH_MODEL* model = copy.GetModel(0);
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model, source->GetModel(0));
    EXPECT_EQ(copy.GetEntry(1)->link, copy.GetEntry(0));
    EXPECT_EQ(copy.GetEntry(2)->model, model);
    // Freed before the copy is put to use, so a pointer still leading into the source would show
    // up in the compilation below.
    source.reset();

    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    const MESH_FORMAT_COLOR colour;
    // The result is an index into the layouts of a part. Nothing had been compiled yet, so the new
    // layout is number 0, and with positions alone the cube needs one vertex per corner, 8.
    EXPECT_EQ(copy.FindCompiFormat(&format, &colour), 0);
    EXPECT_EQ(model->objects[0]->part_compilations[0].layouts[0]->GetVertexCount(), 8);
}

// The figures stored in the record are tried both too small (0) and far too large (1000000).
// Reading must replace them with values worked out from the models, since buffers sized by a low
// figure would be overrun.
TEST(MeshList, FiguresAreThoseTheModelsNeedWhateverTheRecordSays) {
    CMeshListLib source;
    FillSharedList(source);
    MESH_OBJECT* object = source.GetModel(0)->objects[0].get();
    testing::ObjectBuilder(*object).Set<CPointVector>(kUvSetType, std::vector<CPointVector>(5),
                                                      std::vector<MESH_FACE>(12));
    // The builder pushes the set straight into the object without telling the model, so the model
    // is refreshed before the list is written.
    source.GetModel(0)->RefreshMaxSets();
    for (const int stored : {0, 1000000}) {
        source.greatest_uv_set_count = stored;
        source.greatest_part_value_count = stored;
        source.greatest_uv_value_count = stored;
        source.greatest_part_face_count = stored;
        CMeshListLib list;
        ASSERT_TRUE(ReadWhole(list, Written(source)));
        EXPECT_EQ(list.greatest_uv_set_count, 1);
        // The part uses 8 corner values, while the UV set holds 5. The different numbers show that
        // the two figures are kept apart.
        EXPECT_EQ(list.greatest_part_value_count, 8);
        EXPECT_EQ(list.greatest_uv_value_count, 5);
        EXPECT_EQ(list.greatest_part_face_count, 12);
    }
}

/// A mesh list record packed by hand around one entry whose model is `model_bytes`. The entry carries three
/// file bytes, which reading frees.
ByteWriter PackList(const std::vector<unsigned char>& model_bytes, bool second_entry_linked) {
    ByteWriter bytes;
    // Mark names the place of the value that follows, so a test can later overwrite just that
    // value with Put and leave the rest of the record intact.
    bytes.I32(1).U32(0xFFFFFFFFu).Mark("entries").I32(second_entry_linked ? 2 : 1);
    const auto file_record = [&bytes] {
        bytes.Text("cube.kmf").Text("").U32(0x95746712u).U32(5).Text("cube").Text("").Text("");
        bytes.U32(3).U8('a').U8('b').U8('c');
        bytes.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1);
        bytes.U32(0xFFFFFFFFu).I32(2).I32(2);
        // The byte sum matches the three bytes packed above: 97 + 98 + 99 = 294.
        bytes.I32(9).U32(3).U32(294).U32(98).U32(96);
        for (int i = 0; i < 6; ++i) {
            bytes.U32(294);
        }
    };
    file_record();
    // The first entry carries its model inline, followed by its frame. The linked entry below has
    // false in place of the model and gives the index of its lender instead.
    bytes.I32(4).Bool(true).Bool(true).Bytes(model_bytes).Mark("frame").I32(0);
    if (second_entry_linked) {
        file_record();
        bytes.I32(0).Bool(false).Mark("link").I32(0).I32(0);
    }
    // The material table has one row, a pair of entry and material index. It has to agree with the
    // material map inside the packed model, which holds one item per table row.
    bytes.Mark("state").I32(6).Mark("table").I32(1).Mark("table entry").I32(0).Mark("table material").I32(0);
    bytes.I32(0).I32(0).I32(0).I32(0);
    return bytes;
}

/// A cube with one material, which its one part uses, as the model record of a list entry.
std::vector<unsigned char> CubeWithMaterial(int map_entries) {
    std::unique_ptr<MESH_MODEL> model = CubeModel(false);
    model->materials.push_back(std::make_unique<MESH_MATERIAL>());
    model->objects[0]->parts[0].material = 0;
    // The map has one item per row of the list's material table, giving the part that uses that
    // material. One item fits the single row that PackList writes; two do not.
    model->objects[0]->material_map.assign(static_cast<size_t>(map_entries), 0);
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    model->Serialize(stream);
    return test_bytes::Contents(stream);
}

TEST(MeshListRecord, HandPackedListReadsToItsLastByte) {
    ByteWriter bytes = PackList(CubeWithMaterial(1), true);
    CMeshListLib list;
    ASSERT_TRUE(ReadWhole(list, bytes.bytes()));
    EXPECT_EQ(list.state, 6);
    EXPECT_EQ(list.id, CListLib::kOwnList);
    ASSERT_EQ(list.GetOwnCount(), 2);
    EXPECT_TRUE(list.GetEntry(0)->data.empty()) << "an entry keeps only its model";
    EXPECT_EQ(list.GetEntry(0)->checksum.byte_sum, 294u);
    EXPECT_EQ(list.GetEntry(1)->model, list.GetModel(0));
    EXPECT_NE(list.GetPart(0), nullptr);
    EXPECT_EQ(list.GetPart(1), nullptr);

    // An index that names no earlier entry is no damage: the entry shows nothing.
    for (const int link : {1, 7, -1}) {
        // The bad links are the entry itself (1), a place past the two entries (7) and a negative
        // index. Put overwrites the same marked place, so each round replaces the value of the one
        // before.
        bytes.Put("link", link);
        CMeshListLib unlinked;
        ASSERT_TRUE(ReadWhole(unlinked, bytes.bytes())) << link;
        EXPECT_EQ(unlinked.GetEntry(1)->model, nullptr);
        EXPECT_EQ(unlinked.GetEntry(1)->link, nullptr);
    }
}

TEST(MeshListRecord, BadCountsAndIndicesDamageTheStreamAndLeaveNothingToDraw) {
    // Each case names a mark set by PackList, the value to put there, and the length of the
    // material map inside the model.
    struct Case {
        std::string field;
        int value;
        int map_entries;
    };
    // With one entry, one material and one table row, index 0 is the one valid choice for the
    // entry, material and frame fields, so 1 and -1 fall just outside. In the last case the entry
    // count of 1 is already right and the fault is the map of two items against one row.
    const Case cases[] = {
        {"entries", -1, 1},    {"entries", 1 << 24, 1}, {"table", -1, 1},         {"table", 1 << 26, 1},
        {"table entry", 1, 1}, {"table entry", 2, 1},   {"table material", 1, 1}, {"table material", -1, 1},
        {"frame", 1, 1},       {"frame", -1, 1},        {"table", 0, 1},          {"entries", 1, 2},
    };
    for (const Case& c : cases) {
        ByteWriter bytes = PackList(CubeWithMaterial(c.map_entries), false);
        bytes.Put(c.field, c.value);
        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, bytes.data(), bytes.size());
        CMeshListLib list;
        list.Serialize(stream);
        EXPECT_TRUE(stream.IsDamaged()) << c.field << " " << c.value;
        // Damage found late in the record must also undo entries already read, so the list ends up
        // empty rather than half filled.
        EXPECT_EQ(list.GetOwnCount(), 0) << c.field << " " << c.value;
        EXPECT_TRUE(list.material_table.empty());
    }
}

TEST(MeshListRecord, StoredLayoutsThatDoNotFitAreDroppedAndCompiledAgain) {
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    format.set_indices[kFormatNormalSet] = 0;
    const MESH_FORMAT_COLOR colour;

    // The spoilers capture nothing, which lets the lambdas convert to plain function pointers. The
    // last field tells whether the stored layouts should survive reading.
    struct Case {
        const char* name;
        void (*spoil)(CMeshListLib& list);
        bool kept;
    };
    // The first cube has 8 normals and 8 vertices, numbered 0 to 7, so 8 is the first index out of
    // range in both. Swapping the second cube's layouts leaves each one intact but makes index 0
    // mean positions with normals in one model and positions alone in the other.
    const Case cases[] = {
        {"fitting layouts", [](CMeshListLib&) {}, true},
        {"an index past the part's values",
         [](CMeshListLib& list) {
             list.GetModel(0)->objects[0]->part_compilations[0].layouts[0]->attribute_indices[kFormatNormalSet][2] = 8;
         },
         false},
        {"a face past the vertices",
         [](CMeshListLib& list) {
             list.GetModel(0)->objects[0]->part_compilations[0].layouts[0]->faces[3].corners[1] = 8;
         },
         false},
        {"parts that disagree on the order",
         [](CMeshListLib& list) {
             MESH_PART_COMPI& second = list.GetModel(1)->objects[0]->part_compilations[0];
             std::swap(second.layouts[0], second.layouts[1]);
         },
         false},
    };
    for (const Case& c : cases) {
        CMeshListLib source;
        AddOwningEntry(source, CubeModel(false));
        AddOwningEntry(source, CubeModel(true));
        MESH_FORMAT positions;
        positions.set_indices[kFormatVertexSet] = 0;
        // The order of these two requests fixes the numbering: positions with normals become
        // layout 0, positions alone layout 1, in both models.
        ASSERT_EQ(source.FindCompiFormat(&format, &colour), 0);
        ASSERT_EQ(source.FindCompiFormat(&positions, &colour), 1);
        c.spoil(source);

        CMeshListLib list;
        ASSERT_TRUE(ReadWhole(list, Written(source))) << c.name;
        const int kept = list.GetModel(0)->objects[0]->part_compilations[0].GetCompiCount();
        EXPECT_EQ(kept, c.kept ? 2 : 0) << c.name;
        // Layouts are kept or dropped for the list as a whole, because one index has to mean the
        // same format in each part. A fault in the first model therefore costs the second its
        // layouts too.
        EXPECT_EQ(list.GetModel(1)->objects[0]->part_compilations[0].GetCompiCount(), kept) << c.name;
        // Either way the request is answered, by a stored layout or a new one.
        EXPECT_EQ(list.FindCompiFormat(&format, &colour), 0) << c.name;
        // Normals per side split each corner between the three sides it touches: 6 sides with 4
        // corners give 24 vertices, against 8 for the smooth cube.
        EXPECT_EQ(list.GetModel(1)->objects[0]->part_compilations[0].layouts[0]->GetVertexCount(), 24) << c.name;
    }
}

TEST(MeshListRecord, AStoredColourCompilationOfAnotherFaceCountIsCompiledAgain) {
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    format.colour = true;
    MESH_FORMAT_COLOR blended;
    blended.Add();
    CMeshListLib source;
    AddOwningEntry(source, CubeModel(false));
    MESH_OBJECT& object = *source.GetModel(0)->objects[0];
    // No format has been requested yet, so the part's compilation record is created by hand to
    // hold the planted colour part.
    object.part_compilations.resize(1);
    // A compilation of the blend that colours none of the part's twelve faces.
    object.part_compilations[0].colour_parts.push_back(std::make_unique<MESH_COLOR_PART>());
    object.part_compilations[0].colour_parts.back()->colour_format = blended;

    CMeshListLib list;
    ASSERT_TRUE(ReadWhole(list, Written(source)));
    EXPECT_TRUE(list.GetModel(0)->objects[0]->part_compilations[0].colour_parts.empty());
    // The request must lead to freshly compiled colours for all 12 faces. The vertex count stays
    // at 8, so colour splits no corner of this cube.
    ASSERT_EQ(list.FindCompiFormat(&format, &blended), 0);
    const MESH_COMPI& layout = *list.GetModel(0)->objects[0]->part_compilations[0].layouts[0];
    EXPECT_EQ(layout.GetType(), kLayoutVertexColorSet);
    EXPECT_EQ(layout.GetFaceCount(), 12);
    EXPECT_EQ(layout.GetVertexCount(), 8);
}

/// Draws every part of every model of `list` with the layout `format` and `colour` find, into buffers just
/// large enough: the sanitizers see any read or write outside what the list holds.
void DrawEveryPart(CMeshListLib& list, const MESH_FORMAT& format, const MESH_FORMAT_COLOR& colour) {
    // One index serves each part of each model, which works because the layouts are numbered alike
    // throughout the list. A list that came back empty simply skips the loops.
    const int index = list.FindCompiFormat(&format, &colour);
    // Shared by all the parts, so the scratch arrays are also reused between parts of different
    // sizes.
    MESH_TEMPORARY_ARRAYS scratch;
    for (int m = 0; m < list.GetModelCount(); ++m) {
        MESH_MODEL* model = list.GetModel(m);
        // A slot may be empty, so the model is tested before its object count is read.
        for (int o = 0; model != nullptr && o < model->GetObjectCount(); ++o) {
            MESH_OBJECT* object = model->GetObject(o);
            for (int p = 0; p < object->GetPartCount(); ++p) {
                MESH_COMPI* layout = object->part_compilations[static_cast<size_t>(p)].GetCompi(index);
                ASSERT_NE(layout, nullptr);
                const size_t vertices = static_cast<size_t>(layout->GetVertexCount());
                std::vector<CPointVector3> positions(vertices);
                std::vector<CPointVector3> normals(vertices);
                std::vector<uint32_t> colours(vertices);
                MESH_COPY_GPU request;
                request.scratch = &scratch;
                // 12 and 4 are the byte sizes of one element in these buffers: three floats, or
                // one 32-bit colour.
                request.streams[kPositionStream] = {reinterpret_cast<unsigned char*>(positions.data()), 12};
                request.streams[kNormalStream] = {reinterpret_cast<unsigned char*>(normals.data()), 12};
                request.streams[kColourStream] = {reinterpret_cast<unsigned char*>(colours.data()), 4};
                // The data goes to the transformation array first and from there to the output
                // streams. Both steps use the same request, so they share its scratch arrays.
                layout->CopyDataToTransformationArray(&request);
                layout->CopyDataFromTransformArrayToGPU(&request);
                for (const MESH_FACE& face : layout->faces) {
                    for (const int corner : face.corners) {
                        // A failed assertion leaves this helper but not the calling test, so a
                        // truncation loop goes on to the next length with the failure recorded.
                        ASSERT_LT(static_cast<size_t>(corner), vertices);
                    }
                }
            }
        }
    }
}

TEST(MeshListRecord, EveryTruncationEndsCleanlyAndDrawsOnlyWhatItHolds) {
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    format.set_indices[kFormatNormalSet] = 0;
    format.colour = true;
    MESH_FORMAT_COLOR blended;
    blended.Add();
    CMeshListLib source;
    FilerMesh* owner = AddOwningEntry(source, CubeModel(true));
    // Triangles 0, 2, 3 and 0, 3, 1 of the first side share corners 0 and 3. Colour indices 0, 1,
    // 0 and 1, 1, 0 give corner 0 the values 0 and 1, and corner 3 likewise, so both split. The
    // other sides follow the same scheme, which yields 12 * 3 = 36 vertices instead of 24.
    testing::ObjectBuilder(*source.GetModel(0)->objects[0])
        .Set<uint32_t>(kColorSetType, {0xFF0000FFu, 0xFFFFFFFFu},
                       testing::Faces({0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0,
                                       0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1}));
    AddLinkedEntry(source, owner);
    AddOwningEntry(source, CubeModel(false));
    // Compiled before writing so that the record contains layouts and some of the truncations cut
    // through them.
    ASSERT_EQ(source.FindCompiFormat(&format, &blended), 0);
    const std::vector<unsigned char> bytes = Written(source);
    // Runs over each proper prefix, the empty one included. Whether the stream reports damage is
    // not checked here, just that reading returns and that what was kept can be drawn.
    for (size_t size = 0; size < bytes.size(); ++size) {
        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(size));
        CMeshListLib list;
        list.Serialize(stream);
        DrawEveryPart(list, format, blended);
    }
    CMeshListLib whole;
    ASSERT_TRUE(ReadWhole(whole, bytes));
    DrawEveryPart(whole, format, blended);
    const MESH_PART_COMPI& stored = whole.GetModel(0)->objects[0]->part_compilations[0];
    // Drawing requested the same format again, and the count of one shows that no second layout
    // was added beside it.
    ASSERT_EQ(stored.GetCompiCount(), 1);
    EXPECT_EQ(stored.layouts[0]->GetType(), kLayoutVertexNormalColorSet);
    // The colours part every side's two triangles: no corner of one meets the other's with the same colour.
    EXPECT_EQ(stored.layouts[0]->GetVertexCount(), 36);
}

TEST(MeshFrame, FramesFollowTheAgeAndStayWithinTheList) {
    struct Case {
        const char* name;
        MESH_ANIMATION animation;
        unsigned long age;
        unsigned int life;
        int seed;
        int frames;
        int expected;
    };
    // The fields are: stretch over the life, start at a random frame, and the lowest and highest
    // speed in frames per second.
    const MESH_ANIMATION stretched{true, false, 0.0f, 0.0f};
    const MESH_ANIMATION ten{false, false, 10.0f, 10.0f};
    // Stretched, age 999 of 1000 over 10 frames gives 9.99, cut to 9. At ten per second, 450 ms
    // gives frame 4, which wraps to 0 of 4. Backwards, 250 ms gives -2.5, cut toward zero to -2,
    // which wraps to 2. Seed 3 starts at frame 3, and 3 + 2 = 5 wraps to 1. Seed -5 wraps to 3,
    // not to a negative frame.
    const Case cases[] = {
        {"stretched, last", stretched, 999, 1000, 0, 10, 9},
        {"stretched, first", stretched, 0, 1000, 0, 10, 0},
        {"stretched, past the life", stretched, 5000, 1000, 0, 10, 9},
        {"stretched, no life", stretched, 5, 0, 0, 10, 9},
        {"stretched, no life no age", stretched, 0, 0, 0, 10, 0},
        {"ten per second", ten, 250, 1000, 0, 4, 2},
        {"ten per second, wrapped", ten, 450, 1000, 0, 4, 0},
        {"backwards", {false, false, -10.0f, -10.0f}, 250, 1000, 0, 4, 2},
        {"random start", {false, true, 10.0f, 10.0f}, 250, 1000, 3, 4, 1},
        {"negative seed", {false, true, 10.0f, 10.0f}, 0, 1000, -5, 4, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMeshListLib::GetMeshFrame(c.age, c.life, c.seed, c.frames, c.animation), c.expected) << c.name;
    }
}

// The speed is drawn with the shared generator, seeded by the particle, and the generator's index
// is put back afterwards. Otherwise asking for a frame would change later random draws elsewhere,
// and the speed would vary from call to call.
TEST(MeshFrame, ARandomSpeedIsTheParticlesOwnAndLeavesTheGeneratorAlone) {
    const MESH_ANIMATION range{false, false, 1.0f, 50.0f};
    SetRndIndex(1234);
    // The long age makes small differences in speed visible: over 100 seconds, 0.01 frames per
    // second more moves the result by one frame.
    const int first = CMeshListLib::GetMeshFrame(100000, 1000, 77, 1000, range);
    EXPECT_EQ(GetRndIndex(), 1234u);
    SetRndIndex(99);
    EXPECT_EQ(CMeshListLib::GetMeshFrame(100000, 1000, 77, 1000, range), first);
    EXPECT_EQ(GetRndIndex(), 99u);
    // The speed is the generator's draw from the seed.
    SetRndIndex(77);
    const float speed = GetRndFloat(1.0f, 50.0f);
    // Follows the expected arithmetic step by step, since the cut to a whole frame can tip on a
    // rounding difference. A speed of 25 would give 2500 frames, which wraps to 500.
    EXPECT_EQ(first, static_cast<int>(100000.0f * speed * 0.001) % 1000);
}

// Both models hold their own plain and textured material, four objects in total. The table must
// compare them by content and end up with two rows.
TEST(MeshList, RefreshMergesEqualMaterialsAndMapsEveryPart) {
    CMeshListLib list;
    for (int m = 0; m < 2; ++m) {
        std::unique_ptr<MESH_MODEL> model = CubeModel(false);
        model->materials.push_back(std::make_unique<MESH_MATERIAL>());
        auto textured = std::make_unique<MESH_MATERIAL>();
        textured->slots[3] = std::make_unique<MESH_TEXTURE_ARRAY>();
        model->materials.push_back(std::move(textured));
        // The first cube's part uses the plain material, the second's the textured one.
        model->objects[0]->parts[0].material = m;
        // Counts as an authoring tool may have shared them between the frames of an animation.
        model->greatest_set_counts[kUvSetType] = 2 + m;
        AddOwningEntry(list, std::move(model));
    }
    list.RefreshModelsInfo();
    // The list takes the larger of 2 and 3, while the first model keeps its own 2. No UV set
    // exists here, so the figures come from the counts stored in the models.
    EXPECT_EQ(list.greatest_uv_set_count, 3);
    EXPECT_EQ(list.GetModel(0)->greatest_set_counts[kUvSetType], 2);
    ASSERT_EQ(list.material_table.size(), 2u);
    // Both rows point at the first model's materials, the first place where each distinct material
    // occurs.
    EXPECT_EQ(list.material_table[0], (MATERIAL_PTR{0, 0}));
    EXPECT_EQ(list.material_table[1], (MATERIAL_PTR{0, 1}));
    // A map is indexed by table row and gives the part that uses the material, or -1 for none. The
    // first cube's part uses row 0, the second's row 1.
    EXPECT_EQ(list.GetModel(0)->objects[0]->material_map, (std::vector<int>{0, -1}));
    EXPECT_EQ(list.GetModel(1)->objects[0]->material_map, (std::vector<int>{-1, 0}));
    EXPECT_EQ(list.greatest_part_face_count, 12);
    EXPECT_EQ(list.greatest_part_value_count, 8);
}

TEST(MeshManager, FindsReferredListsByIdAndOwnListsByTheirFiles) {
    CMeshManager manager;
    for (int i = 0; i < 3; ++i) {
        auto* managed = static_cast<CMeshListLib*>(manager.Add());
        FilerMesh* entry = AddOwningEntry(*managed, CubeModel(false));
        // Lengths 1, 2 and 3 make the three files distinguishable for the lookup by checksum
        // further down.
        entry->checksum.length = static_cast<uint32_t>(i + 1);
    }
    CMeshListLib referring;
    referring.id = 2;
    EXPECT_EQ(manager.GetMeshList(&referring), manager.GetMeshListByIndex(2));
    EXPECT_EQ(referring.cached_index, 2);
    // Repeated with the cached index now set, and the answer must be the same.
    EXPECT_EQ(manager.GetMeshList(&referring), manager.GetMeshListByIndex(2));
    referring.id = 9;
    // The cached index still says 2 at this point, so a lookup that relied on it without comparing
    // the id would return the wrong list.
    EXPECT_EQ(manager.GetMeshList(&referring), nullptr);

    CMeshListLib own;
    // The length of 2 matches the list at index 1. The models differ, with side normals here and
    // smooth ones there, so the match rests on the file data and not on the geometry.
    AddOwningEntry(own, CubeModel(true))->checksum.length = 2;
    EXPECT_EQ(manager.GetMeshList(&own), manager.GetMeshListByIndex(1));
    EXPECT_EQ(manager.GetMeshListByIndex(3), nullptr);
}

}  // namespace
}  // namespace Quenvaro

/*
 * Checks how a part of a mesh object is compiled for drawing: corners that agree in every
 * attribute a format asks for become one vertex, and the faces are rewritten to the vertex
 * numbers. Some tests go through CMeshListLib::FindCompiFormat, which finds or compiles a format
 * across the list's models and answers its index; others call MESH_PART_COMPI::AddCompi on a
 * single part. The record tests pass compilations and formats through memory streams, whole and
 * with spoiled counts. A disabled test at the end measures the time of a large compilation.
 */
#include "models/compiled_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/mesh_builder.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "models/vertex_layouts.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using testing::AddOwningEntry;
using testing::CubeModel;
using testing::Faces;
using testing::ModelWithOneObject;
using testing::ObjectBuilder;
using testing::TestRandom;

// Asks for the first position set and the first normal set. The other slots keep their defaults,
// and a layout compiled from this is of class kLayoutVertexNormal.
MESH_FORMAT PositionsAndNormals() {
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    format.set_indices[kFormatNormalSet] = 0;
    return format;
}

// The layout index goes through at(), so a layout that was never compiled throws and fails the
// test; the object and part indices are not checked.
const MESH_COMPI& LayoutOf(const MESH_MODEL& model, int object, int part, int index) {
    return *model.objects[static_cast<size_t>(object)]->part_compilations[static_cast<size_t>(part)].layouts.at(
        static_cast<size_t>(index));
}

TEST(CompiledLayout, CubeJoinsCornersThatShareEveryValue) {
    struct Case {
        bool side_normals;
        int vertices;
    };
    // The 12 triangles have 36 corners. Without side normals they join into the cube's 8
    // positions. With them each position meets three sides and so three normals, which gives 8 * 3
    // = 24 vertices.
    for (const Case& c : {Case{false, 8}, Case{true, 24}}) {
        CMeshListLib list;
        AddOwningEntry(list, CubeModel(c.side_normals));
        const MESH_FORMAT format = PositionsAndNormals();
        const MESH_FORMAT_COLOR colour;
        ASSERT_EQ(list.FindCompiFormat(&format, &colour), 0);
        const MESH_COMPI& layout = LayoutOf(*list.GetModel(0), 0, 0, 0);
        EXPECT_EQ(layout.GetType(), kLayoutVertexNormal);
        EXPECT_EQ(layout.GetVertexCount(), c.vertices) << "side normals " << c.side_normals;
        EXPECT_EQ(layout.GetFaceCount(), 12);

        // Asking again finds the layout; nothing is compiled twice.
        EXPECT_EQ(list.FindCompiFormat(&format, &colour), 0);
        EXPECT_EQ(list.GetModel(0)->objects[0]->part_compilations[0].GetCompiCount(), 1);
    }
}

TEST(CompiledLayout, ANewFormatIsCompiledInEveryPartUnderOneIndex) {
    CMeshListLib list;
    AddOwningEntry(list, CubeModel(false));
    MESH_OBJECT* object = nullptr;
    auto second = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    // Two parts of one triangle each, so that the list has a model with several parts to keep in
    // step with the cube.
    build.Part({0}).Part({1});
    build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, Faces({0, 1, 2, 2, 1, 3}));
    AddOwningEntry(list, std::move(second));

    const MESH_FORMAT_COLOR colour;
    MESH_FORMAT positions;
    positions.set_indices[kFormatVertexSet] = 0;
    const MESH_FORMAT lit = PositionsAndNormals();
    // The index stands for the same format in every part of every model, so a new format has to be
    // compiled everywhere at once. Asking for the first format again after the second must still
    // give 0.
    EXPECT_EQ(list.FindCompiFormat(&positions, &colour), 0);
    EXPECT_EQ(list.FindCompiFormat(&lit, &colour), 1);
    EXPECT_EQ(list.FindCompiFormat(&positions, &colour), 0);
    for (int m = 0; m < 2; ++m) {
        const MESH_MODEL& model = *list.GetModel(m);
        for (const auto& obj : model.objects) {
            for (const MESH_PART_COMPI& compilations : obj->part_compilations) {
                ASSERT_EQ(compilations.GetCompiCount(), 2);
                EXPECT_EQ(compilations.layouts[0]->GetType(), kLayoutVertex);
                EXPECT_EQ(compilations.layouts[1]->GetType(), kLayoutVertexNormal);
            }
        }
    }
    // The second model has no normals: its lit layouts keep their class and draw zero normals.
    EXPECT_EQ(LayoutOf(*list.GetModel(1), 0, 1, 1).GetVertexCount(), 3);
}

TEST(CompiledLayout, AskingAgainAddsNothingWhenTheFirstObjectHasNoParts) {
    std::unique_ptr<MESH_MODEL> model = CubeModel(false);
    // Puts an object without parts ahead of the cube. It has no compilations to search, so a
    // lookup that consulted the first object alone would miss the layout and compile it a second
    // time. The cube is now objects[1].
    model->objects.insert(model->objects.begin(), std::make_unique<MESH_OBJECT>(model.get()));
    CMeshListLib list;
    AddOwningEntry(list, std::move(model));
    const MESH_FORMAT format = PositionsAndNormals();
    const MESH_FORMAT_COLOR colour;
    EXPECT_EQ(list.FindCompiFormat(&format, &colour), 0);
    EXPECT_EQ(list.FindCompiFormat(&format, &colour), 0);
    EXPECT_EQ(list.GetModel(0)->objects[1]->part_compilations[0].GetCompiCount(), 1);
}

// Two triangles of a quad have six corners but share the two on the diagonal. Whether those join
// depends on the UV set that the format picks.
TEST(CompiledLayout, QuadSharesTheCornersOfItsDiagonal) {
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0, 1});
    build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, Faces({0, 1, 2, 2, 1, 3}));
    build.Set<CPointVector>(kUvSetType, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, Faces({0, 1, 2, 2, 1, 3}));
    // A second UV set that cuts the quad along its diagonal: corner C gets two coordinates.
    build.Set<CPointVector>(kUvSetType, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}}, Faces({0, 1, 2, 4, 1, 3}));

    struct Case {
        uint32_t uv_set;
        int vertices;
        std::vector<MESH_FACE> faces;
    };
    // With UV set 1 the corners pair position and UV as 0/0, 1/1, 2/2, then 2/4, 1/1, 3/3. The
    // pair 2/4 is new and becomes vertex 3, 1/1 is found again as vertex 1, and 3/3 becomes vertex
    // 4: five vertices and a second face of {3, 1, 4}.
    const Case cases[] = {{0, 4, Faces({0, 1, 2, 2, 1, 3})}, {1, 5, Faces({0, 1, 2, 3, 1, 4})}};
    for (const Case& c : cases) {
        MESH_FORMAT format;
        format.set_indices[kFormatVertexSet] = 0;
        format.uv_sets = {c.uv_set};
        MESH_PART_COMPI compilations;
        const MESH_FORMAT_COLOR colour;
        compilations.AddCompi(object, 0, &format, &colour);
        const MESH_COMPI& layout = *compilations.layouts[0];
        EXPECT_EQ(layout.GetType(), kLayoutVertexUV);
        EXPECT_EQ(layout.GetVertexCount(), c.vertices);
        EXPECT_EQ(layout.faces, c.faces) << "UV set " << c.uv_set;
    }
}

// The order of unified vertices is the order in which corners first show a combination of values: the host
// sees it in its indices. A plain quadratic search over random geometry gives the reference.
TEST(CompiledLayout, VerticesAreNumberedInOrderOfFirstAppearance) {
    // The fixed seed gives the same geometry in every run, so a failure can be repeated.
    TestRandom random(7);
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    const int face_count = 300;
    std::vector<int> part0;
    std::vector<int> part1;
    for (int f = 0; f < face_count; ++f) {
        (f % 3 == 0 ? part0 : part1).push_back(f);
    }
    build.Part(part0).Part(part1);
    const auto random_faces = [&random](int values) {
        std::vector<MESH_FACE> faces(face_count);
        for (MESH_FACE& face : faces) {
            for (int& corner : face.corners) {
                corner = random.Below(values);
            }
        }
        return faces;
    };
    // Only the indices matter here, so the values are left at their defaults. The sets allow 12 *
    // 5 * 3 * 2 = 360 combinations while part 1 has 600 corners, so some corners are bound to
    // repeat a combination.
    build.Set<CPointVector3>(kVertexSetType, std::vector<CPointVector3>(12), random_faces(12));
    build.Set<CPointVector3>(kNormalSetType, std::vector<CPointVector3>(5), random_faces(5));
    build.Set<CPointVector>(kUvSetType, std::vector<CPointVector>(3), random_faces(3));
    build.Set<CPointVector>(kUvSetType, std::vector<CPointVector>(2), random_faces(2));

    MESH_FORMAT format = PositionsAndNormals();
    // The UV sets are asked for in reverse, to show that a layout's UV channels follow the
    // format's order and not the object's.
    format.uv_sets = {1, 0};
    MESH_PART_COMPI compilations;
    const MESH_FORMAT_COLOR colour;
    const int part = 1;
    compilations.AddCompi(object, part, &format, &colour);
    const MESH_COMPI& layout = *compilations.layouts[0];

    // Listed in the format's order: positions, normals, UV set 1, UV set 0. The columns of each
    // key, and the comparisons at the end of the test, rely on it.
    const MESH_RENDER_PART* parts[] = {
        object->GetVertexSet(0)->GetRenderPart(part), object->GetNormalSet(0)->GetRenderPart(part),
        object->GetUvSet(1)->GetRenderPart(part), object->GetUvSet(0)->GetRenderPart(part)};
    std::vector<std::vector<int>> unique;
    std::vector<int> corner_vertex;
    for (int f = 0; f < parts[0]->GetFaceCount(); ++f) {
        for (int j = 0; j < 3; ++j) {
            // A corner's key is its four indices local to the render parts, the same numbers that
            // the layout stores per vertex.
            std::vector<int> key;
            for (const MESH_RENDER_PART* render_part : parts) {
                key.push_back(render_part->faces[static_cast<size_t>(f)].corners[static_cast<size_t>(j)]);
            }
            size_t number = 0;
            // Stops at the first equal key, or runs to the end when the combination is new and
            // takes the next number.
            while (number < unique.size() && unique[number] != key) {
                ++number;
            }
            if (number == unique.size()) {
                unique.push_back(key);
            }
            corner_vertex.push_back(static_cast<int>(number));
        }
    }
    ASSERT_EQ(layout.GetVertexCount(), static_cast<int>(unique.size()));
    for (size_t c = 0; c < corner_vertex.size(); ++c) {
        // Corners were pushed three per face, so corner 7, for instance, is corner 1 of face 2.
        ASSERT_EQ(layout.faces[c / 3].corners[c % 3], corner_vertex[c]) << "corner " << c;
    }
    for (size_t v = 0; v < unique.size(); ++v) {
        // Each vertex must also lead back to the combination it stands for; right face numbers
        // alone would not show that.
        EXPECT_EQ(layout.attribute_indices[kFormatVertexSet][v], unique[v][0]);
        EXPECT_EQ(layout.attribute_indices[kFormatNormalSet][v], unique[v][1]);
        EXPECT_EQ(layout.uv_indices[0][v], unique[v][2]);
        EXPECT_EQ(layout.uv_indices[1][v], unique[v][3]);
    }
}

TEST(CompiledLayout, IndicesPastTheObjectFallBackAndTheRequestIsKept) {
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0});
    build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Faces({0, 1, 2}));
    build.Set<CPointVector3>(kVertexSetType, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, Faces({0, 1, 2}));
    CMeshListLib list;
    AddOwningEntry(list, std::move(model));

    MESH_FORMAT format;
    // The object has position sets 0 and 1, so index 2 is one past the end.
    format.set_indices[kFormatVertexSet] = 2;
    const MESH_FORMAT_COLOR colour;
    ASSERT_EQ(list.FindCompiFormat(&format, &colour), 0);
    const MESH_COMPI& layout = LayoutOf(*list.GetModel(0), 0, 0, 0);
    EXPECT_EQ(layout.format.set_indices[kFormatVertexSet], 0);
    ASSERT_NE(layout.requested_format, nullptr);
    // The layout uses set 0 but answers with the format it was asked for. That is how the second
    // request below finds it; compared with the adjusted format it would look new and be compiled
    // again.
    EXPECT_EQ(layout.GetFormatOfCompilation(), format);
    EXPECT_EQ(list.FindCompiFormat(&format, &colour), 0);
    EXPECT_EQ(list.GetModel(0)->objects[0]->part_compilations[0].GetCompiCount(), 1);

    // A request that fits keeps no copy.
    format.set_indices[kFormatVertexSet] = 1;
    ASSERT_EQ(list.FindCompiFormat(&format, &colour), 1);
    EXPECT_EQ(LayoutOf(*list.GetModel(0), 0, 0, 1).requested_format, nullptr);
}

// Without positions there is nothing to number, so the layout has no vertices and no faces. It
// keeps the class that the format calls for, and Fits accepts it.
TEST(CompiledLayout, AnObjectWithoutPositionsGivesAnEmptyLayout) {
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0});
    build.Set<CPointVector3>(kNormalSetType, {{0, 0, 1}}, Faces({0, 0, 0}));
    MESH_PART_COMPI compilations;
    const MESH_FORMAT format = PositionsAndNormals();
    const MESH_FORMAT_COLOR colour;
    compilations.AddCompi(object, 0, &format, &colour);
    EXPECT_EQ(compilations.layouts[0]->GetType(), kLayoutVertexNormal);
    EXPECT_EQ(compilations.layouts[0]->GetVertexCount(), 0);
    EXPECT_EQ(compilations.layouts[0]->GetFaceCount(), 0);
    EXPECT_TRUE(compilations.Fits(object, 0));
}

TEST(CompiledLayout, ABlendForAPartPastTheCompilationsLandsWhereItWasAskedFor) {
    // Compiling the blend gives the object compilations for all three parts, which moves the one asked.
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0}).Part({1}).Part({0, 1});
    build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, Faces({0, 1, 2, 2, 1, 3}));
    build.Set<uint32_t>(kColorSetType, {0xFF0000FFu}, Faces({0, 0, 0, 0, 0, 0}));
    // Leaves compilations for the first part only, although the object has three.
    object->part_compilations.resize(1);
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    format.colour = true;
    MESH_FORMAT_COLOR colour;
    colour.Add();
    // The call runs on element 0 but compiles part 2. While it runs the vector grows from one
    // element to three, which can move that very element, so a reference to it held across the
    // growth would dangle. The layout has to land in element 0, and the blended colours with part
    // 2.
    EXPECT_EQ(object->part_compilations[0].AddCompi(object, 2, &format, &colour), 0);
    ASSERT_EQ(object->part_compilations.size(), 3u);
    ASSERT_EQ(object->part_compilations[0].GetCompiCount(), 1);
    // Part 2 has both faces and a single colour, so the quad's four positions are not split.
    EXPECT_EQ(object->part_compilations[0].layouts[0]->GetVertexCount(), 4);
    EXPECT_EQ(object->part_compilations[2].colour_parts.size(), 1u);
}

TEST(CompiledLayout, ClassFollowsNormalsTangentsUVsAndColour) {
    struct Case {
        int normal;
        int tangent;
        bool uvs;
        bool colour;
        bool layers;
        int id;
    };
    // Tangents count only beside normals: the second row asks for a tangent set without them and
    // gets kLayoutVertexColor. Layers count only when colour is asked for: the fourth row has a
    // layer but no colour and stays kLayoutVertexNormal.
    const Case cases[] = {
        {-1, -1, false, false, false, kLayoutVertex},
        {-1, 0, false, true, false, kLayoutVertexColor},
        {-1, -1, true, true, true, kLayoutVertexUVColorSet},
        {0, -1, false, false, true, kLayoutVertexNormal},
        {0, 0, true, false, false, kLayoutVertexNormalTangentUV},
        {0, 0, false, true, true, kLayoutVertexNormalTangentColorSet},
        {0, -1, true, true, false, kLayoutVertexNormalUVColor},
    };
    for (const Case& c : cases) {
        MESH_FORMAT format;
        format.set_indices[kFormatVertexSet] = 0;
        format.set_indices[kFormatNormalSet] = c.normal;
        format.set_indices[kFormatTangentSet] = c.tangent;
        if (c.uvs) {
            format.uv_sets = {0};
        }
        format.colour = c.colour;
        MESH_FORMAT_COLOR colour;
        if (c.layers) {
            colour.Add();
        }
        EXPECT_EQ(MESH_COMPI::CreateCompi(&format, &colour)->GetType(), c.id);
    }
    // Each id must create a layout that reports the same id, and ids outside 0 to kLayoutCount - 1
    // must give null.
    for (int id = 0; id < kLayoutCount; ++id) {
        EXPECT_EQ(MESH_COMPI::CreateCompi(id)->GetType(), id);
    }
    EXPECT_EQ(MESH_COMPI::CreateCompi(kLayoutCount), nullptr);
    EXPECT_EQ(MESH_COMPI::CreateCompi(-1), nullptr);
}

/// A part with colours blended from a layer, so that its record carries every field.
struct BlendedPart {
    BlendedPart() {
        model = ModelWithOneObject(&object);
        ObjectBuilder build(*object);
        // The first part has both faces and the second has none, so that an empty layout is
        // written and read as well.
        build.Part({0, 1}).Part({});
        build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                 Faces({0, 1, 2, 2, 1, 3}));
        build.Set<CPointVector>(kUvSetType, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, Faces({0, 1, 2, 2, 1, 3}));
        // Position 1 has colour 0 in the first face and colour 1 in the second, so it splits and
        // the first part gets five vertices from four positions.
        build.Set<uint32_t>(kColorSetType, {0xFF0000FFu, 0xFF00FF00u}, Faces({0, 0, 1, 1, 1, 0}));
        object->part_compilations.resize(2);
        // There is no position set 7. The layout falls back to one that exists and keeps the
        // request, so the optional requested format is part of the record.
        format.set_indices[kFormatVertexSet] = 7;
        format.uv_sets = {0};
        format.colour = true;
        colour.Add();
        object->part_compilations[0].AddCompi(object, 0, &format, &colour);
        object->part_compilations[1].AddCompi(object, 1, &format, &colour);
    }

    std::unique_ptr<MESH_MODEL> model;
    // Points into the model, which owns the object and has to live as long as this pointer is
    // used.
    MESH_OBJECT* object = nullptr;
    MESH_FORMAT format;
    MESH_FORMAT_COLOR colour;
};

// The same Serialize writes or reads according to how the stream was opened; here it writes into
// memory.
std::vector<unsigned char> Written(MESH_PART_COMPI& compilations, MESH_OBJECT* object) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    compilations.Serialize(stream, object);
    return test_bytes::Contents(stream);
}

TEST(CompiledLayoutRecord, LayoutsReadBackAsWrittenAndFitTheirPart) {
    BlendedPart blended;
    for (int part = 0; part < 2; ++part) {
        MESH_PART_COMPI& source = blended.object->part_compilations[static_cast<size_t>(part)];
        const std::vector<unsigned char> bytes = Written(source, blended.object);

        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()));
        MESH_PART_COMPI read;
        read.Serialize(stream, blended.object);
        EXPECT_FALSE(stream.IsDamaged());
        // Ending exactly at the stream's length shows that reading took up as many bytes as
        // writing produced.
        EXPECT_EQ(stream.GetPosition(), stream.GetLength());
        ASSERT_EQ(read.GetCompiCount(), 1);
        const MESH_COMPI& a = *source.layouts[0];
        const MESH_COMPI& b = *read.layouts[0];
        EXPECT_EQ(b.GetType(), kLayoutVertexUVColorSet);
        // A pointer cannot come from the bytes; it has to be the object handed to Serialize.
        EXPECT_EQ(b.object, blended.object);
        EXPECT_EQ(b.part, part);
        EXPECT_EQ(b.format, a.format);
        ASSERT_NE(b.requested_format, nullptr);
        EXPECT_EQ(*b.requested_format, blended.format);
        EXPECT_EQ(b.colour_format, a.colour_format);
        EXPECT_EQ(b.colour_part, a.colour_part);
        EXPECT_EQ(b.GetVertexCount(), part == 0 ? 5 : 0);
        EXPECT_EQ(b.attribute_indices, a.attribute_indices);
        EXPECT_EQ(b.has_attribute, a.has_attribute);
        EXPECT_EQ(b.uv_indices, a.uv_indices);
        EXPECT_EQ(b.faces, a.faces);
        ASSERT_EQ(read.colour_parts.size(), source.colour_parts.size());
        for (size_t i = 0; i < read.colour_parts.size(); ++i) {
            EXPECT_EQ(read.colour_parts[i]->colours, source.colour_parts[i]->colours);
            EXPECT_EQ(read.colour_parts[i]->corner_colours, source.colour_parts[i]->corner_colours);
        }
        // Writing the copy again must give the same bytes, which also covers written fields that
        // the comparisons above leave out.
        EXPECT_EQ(Written(read, blended.object), bytes);
    }
}

TEST(CompiledLayoutRecord, ALayoutOfUnknownIdIsReadPastAndDropped) {
    BlendedPart blended;
    MESH_PART_COMPI& source = blended.object->part_compilations[0];
    std::vector<unsigned char> bytes = Written(source, blended.object);
    // The id of the only layout follows the layout count.
    const int32_t unknown = 99;
    // Skips the four bytes of the layout count. The copy goes through memcpy because a byte buffer
    // promises no alignment for an int32_t.
    std::memcpy(bytes.data() + 4, &unknown, sizeof(unknown));

    CKyrelStreamMemory stream;
    test_bytes::OpenForReading(stream, reinterpret_cast<const char*>(bytes.data()),
                               static_cast<uint32_t>(bytes.size()));
    MESH_PART_COMPI read;
    read.Serialize(stream, blended.object);
    EXPECT_FALSE(stream.IsDamaged());
    // The rest of the unknown layout is still read field by field, so the stream stays in step and
    // the colour part behind it arrives whole.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_EQ(read.GetCompiCount(), 0);
    EXPECT_EQ(read.colour_parts.size(), 1u);
    // The stream is sound, yet the compilations have lost a layout. They remember that, and Fits
    // turns them down for the part they came from.
    EXPECT_TRUE(read.HasDroppedLayouts());
    EXPECT_FALSE(read.Fits(blended.object, 0));
}

TEST(CompiledLayoutRecord, CountsTheStreamCannotHoldDamageIt) {
    // One layout of id 0: version, part, a format, no requested format, a colour blend, the colour part and then
    // the counts spoiled one at a time.
    const auto pack = [](int vertices, int uv_count, int faces) {
        ByteWriter bytes;
        bytes.I32(1).I32(kLayoutVertex).I32(0).I32(0);
        bytes.I32(0);
        for (int i = 0; i < kFormatSetTypeCount; ++i) {
            bytes.I32(i == 0 ? 0 : -1);
        }
        bytes.I32(0).Bool(false);
        bytes.Bool(false);
        bytes.I32(0).I32(0).Bool(true).Bool(true).Bool(true).Bool(false).Bool(true);
        bytes.I32(-1).I32(vertices);
        bytes.Bool(true);
        // Writes three indices at most, whatever the count claims, and none for a negative one. A
        // claimed count of 1 << 29 thus stays a short record.
        for (int v = 0; v < std::max(vertices, 0) && v < 3; ++v) {
            bytes.I32(0);
        }
        for (int i = 1; i < kFormatSetTypeCount; ++i) {
            bytes.Bool(false);
        }
        // One face of three zeros follows whatever face count is claimed, so only a count of 1
        // matches the data.
        bytes.I32(uv_count).I32(faces).I32(0).I32(0).I32(0);
        bytes.I32(0);
        return bytes;
    };
    struct Case {
        int vertices;
        int uv_count;
        int faces;
        bool damaged;
    };
    // The first row is consistent and must pass. The others spoil one count each: negative
    // numbers, 17 UV channels, or amounts far beyond the record. For example, 1 << 28 faces of
    // three 4-byte corners would take 3 GiB, and 1 << 29 vertex indices 2 GiB.
    const Case cases[] = {
        {3, 0, 1, false}, {-1, 0, 1, true},      {3, 17, 1, true},
        {3, -1, 1, true}, {3, 0, 1 << 28, true}, {1 << 29, 0, 1, true},
    };
    for (const Case& c : cases) {
        const ByteWriter bytes = pack(c.vertices, c.uv_count, c.faces);
        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, bytes.data(), bytes.size());
        MESH_PART_COMPI read;
        // Reading gets along without an object here, since the record carries its own counts.
        read.Serialize(stream, nullptr);
        EXPECT_EQ(stream.IsDamaged(), c.damaged) << c.vertices << " " << c.uv_count << " " << c.faces;
    }
}

TEST(VertexFormatRecord, ReadsItsFieldsAndRefusesImpossibleChannelCounts) {
    ByteWriter bytes;
    // In order: the version, six set indices, the UV channel count, the two channels and the
    // colour flag. The mark lets the second half of the test overwrite the count alone.
    bytes.I32(7).I32(0).I32(-1).I32(2).I32(-1).I32(-1).I32(1).Mark("count").I32(2).U32(3).U32(1).Bool(true);
    {
        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, bytes.data(), bytes.size());
        MESH_FORMAT format;
        // Filled beforehand to show that reading replaces the channels and does not append to
        // them.
        format.uv_sets = {9, 9, 9};
        format.Serialize(stream);
        EXPECT_EQ(stream.GetPosition(), bytes.size());
        // The record says 7, but the format holds 0 after reading: the number is read past and not
        // kept.
        EXPECT_EQ(format.version, 0);
        EXPECT_EQ(format.set_indices, (std::array<int, 6>{0, -1, 2, -1, -1, 1}));
        EXPECT_EQ(format.uv_sets, (std::vector<uint32_t>{3, 1}));
        EXPECT_TRUE(format.colour);

        CKyrelStreamMemory written;
        written.Open(nullptr, 0, kStreamWrite);
        // Set back by hand, as reading did not keep it; otherwise the written bytes would differ
        // from the packed ones in the first field.
        format.version = 7;
        format.Serialize(written);
        EXPECT_EQ(test_bytes::Contents(written), bytes.bytes());
    }
    for (const int count : {-1, 17, 1 << 20}) {
        // Each count is put into a fresh copy, so the cases do not build on one another.
        ByteWriter spoiled = bytes;
        spoiled.Put("count", count);
        CKyrelStreamMemory stream;
        test_bytes::OpenForReading(stream, spoiled.data(), spoiled.size());
        MESH_FORMAT format;
        format.Serialize(stream);
        EXPECT_TRUE(stream.IsDamaged()) << count;
        // A refused count must leave no channels behind, not a partly filled list.
        EXPECT_TRUE(format.uv_sets.empty());
    }
}

// A measurement, not a check: run with --gtest_also_run_disabled_tests on a release build.
TEST(CompiledLayoutMeasure, DISABLED_CompilingOneHundredThousandTriangles) {
    // 250 by 200 cells of two triangles make 100,000 triangles over 251 * 201 = 50,451 positions.
    const int columns = 250;
    const int rows = 200;
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    std::vector<CPointVector3> positions;
    std::vector<CPointVector> uvs;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            positions.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
            uvs.push_back({static_cast<float>(x) / columns, static_cast<float>(y) / rows});
        }
    }
    std::vector<MESH_FACE> faces;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // A row holds columns + 1 = 251 positions, and b is the position one row further than
            // a. For x = 0, y = 1, a is 251 and b is 502, which gives the faces {251, 502, 252}
            // and {252, 502, 503}.
            const int a = y * (columns + 1) + x;
            const int b = a + columns + 1;
            faces.push_back({{a, b, a + 1}});
            faces.push_back({{a + 1, b, b + 1}});
        }
    }
    std::vector<int> all(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        all[f] = static_cast<int>(f);
    }
    ObjectBuilder build(*object);
    build.Part(all);
    build.Set<CPointVector3>(kVertexSetType, positions, faces);
    build.Set<CPointVector3>(kNormalSetType, std::vector<CPointVector3>(positions.size(), {0, 0, 1}), faces);
    build.Set<CPointVector>(kUvSetType, uvs, faces);
    build.Set<uint32_t>(kColorSetType, std::vector<uint32_t>(positions.size(), 0xFF8040C0u), faces);

    MESH_FORMAT format = PositionsAndNormals();
    format.uv_sets = {0};
    format.colour = true;
    struct Run {
        const char* name;
        bool blended;
    };
    for (const Run& run : {Run{"positions, normals, UVs", false}, Run{"the same with a colour blend", true}}) {
        MESH_FORMAT_COLOR colour;
        if (run.blended) {
            colour.Add();
        }
        // Clearing first makes each run compile from nothing. With resize alone the element of the
        // first run would stay, and layouts[0] would still be that run's layout.
        object->part_compilations.clear();
        object->part_compilations.resize(1);
        // Only the compilation lies between the two readings; the mesh was built beforehand and
        // the printing comes after.
        const auto start = std::chrono::steady_clock::now();
        object->part_compilations[0].AddCompi(object, 0, &format, &colour);
        const auto stop = std::chrono::steady_clock::now();
        const MESH_COMPI& layout = *object->part_compilations[0].layouts[0];
        std::printf("%zu triangles, %s: %d vertices in %.2f ms\n", faces.size(), run.name, layout.GetVertexCount(),
                    std::chrono::duration<double, std::milli>(stop - start).count());
        // All the sets use the same faces, so no position is split and there are as many vertices
        // as positions, with or without the blend.
        EXPECT_EQ(layout.GetVertexCount(), static_cast<int>(positions.size()));
    }
}

}  // namespace
}  // namespace Quenvaro

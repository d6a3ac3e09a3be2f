/*
 * Checks what the sorter's FillBuffer writes into vertex and index arrays that the host owns.
 * Hand-made groups come from QuadGroups, while the tests with a live emitter use the sorter
 * returned by GetSorter, laid out by PrepareVertexBuffer. Both take the same path: describe the
 * quads, lay them out, ask the sorter for each array's description, hand it memory, fill, then
 * read the bytes back and compare them with values worked out here. Settings on the emitter,
 * sorter and passes are therefore made before the layout, and the memory must outlive both the
 * filling and the reading.
 */
#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "animation/key_array.h"
#include "effect/particle_type.h"
#include "emitter/library_camera.h"
#include "emitter/live_emitter.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "particles/particle.h"
#include "render/particle_sorter.h"
#include "render/quad_groups.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

using testing::ColourOf;
using testing::CornerOf;
using testing::FloatAt;
using testing::HostArray;
using testing::PassFormat;
using testing::QuadGroups;
using testing::WordAt;

/// Every array of the layout in host memory, `padding` bytes past each element.
std::vector<std::unique_ptr<HostArray>> GiveArrays(CParticleSorter& sorter, int arrays, int padding) {
    // The vector owns the buffers whose memory the sorter has been given, so a caller holds it
    // until the last read. Going through unique_ptr keeps each HostArray at one address while the
    // vector grows, which also keeps the pointers from Find valid.
    std::vector<std::unique_ptr<HostArray>> memory;
    for (int i = 0; i < arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        // EXPECT and not ASSERT, because a fatal googletest assertion can stand only in a function
        // that returns void.
        EXPECT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
        // Index arrays take no padding: their stride is fixed.
        memory.push_back(std::make_unique<HostArray>(info, info.kind == KYREL_ARRAY_INDICES ? 0 : padding));
        EXPECT_EQ(memory.back()->Give(sorter, i), KYREL_RESULT_SUCCESS);
    }
    return memory;
}

std::vector<std::unique_ptr<HostArray>> GiveArrays(QuadGroups& q, int arrays, int padding) {
    return GiveArrays(q.sorter, arrays, padding);
}

// Returns a borrowed pointer into the list, or null when the layout has no such array. The index
// tells apart arrays of one kind, such as the second set of coordinates (index 1); the other kinds
// are looked up with index 0.
const HostArray* Find(const std::vector<std::unique_ptr<HostArray>>& arrays, int kind, int index = 0) {
    for (const auto& array : arrays) {
        if (array->info().kind == kind && array->info().index == index) {
            return array.get();
        }
    }
    return nullptr;
}

/// The colour word in the host's byte order, written out from the most significant byte as the host sees it.
uint32_t Ordered(uint32_t colour, int order) {
    // The incoming word holds alpha, blue, green and red from the top byte down. With 0x11223344,
    // ARGB gives 0x11443322, BGRA gives 0x22334411 and RGBA gives 0x44332211.
    const uint32_t a = colour >> 24;
    const uint32_t b = (colour >> 16) & 0xFF;
    const uint32_t c = (colour >> 8) & 0xFF;
    const uint32_t d = colour & 0xFF;
    switch (order) {
        case KYREL_COLOUR_ARGB:
            return a << 24 | d << 16 | c << 8 | b;
        case KYREL_COLOUR_BGRA:
            return b << 24 | c << 16 | d << 8 | a;
        case KYREL_COLOUR_RGBA:
            return d << 24 | c << 16 | b << 8 | a;
        // KYREL_COLOUR_ABGR has no case of its own: the word is already in that order and passes
        // through unchanged.
        default:
            return colour;
    }
}

/// The closed form of what two groups (the second drawn by two passes) give in separate arrays, for every
/// position width and colour order, with strides padded and guard bytes around every array.
TEST(RenderFill, SeparateArraysHoldEveryCornerAndColourInTheirPassRanges) {
    for (bool is_3d : {false, true}) {
        for (int order = 0; order < 4; ++order) {
            SCOPED_TRACE(::testing::Message() << "3d " << is_3d << " order " << order);
            QuadGroups q;
            q.emitter.is_3d = is_3d;
            q.AddGroup(3, {PassFormat(true, 0)});
            // PassFormat takes the colour bit, the number of coordinate sets and, optionally, the
            // normal bit. A group's records are repeated for each of its passes, so this setup
            // needs 4 * (3 + 2 + 2) = 28 vertices.
            q.AddGroup(2, {PassFormat(false, 1), PassFormat(true, 0)});
            const int arrays = q.Layout(8, order);
            auto memory = GiveArrays(q, arrays, 8);
            ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);

            const HostArray* position = Find(memory, KYREL_ARRAY_POSITION);
            const HostArray* colour = Find(memory, KYREL_ARRAY_COLOUR);
            ASSERT_NE(position, nullptr);
            ASSERT_NE(colour, nullptr);
            // Two floats make an 8-byte position and three make 12 bytes; what remains of the
            // stride is padding that the fill must leave alone.
            const int floats = is_3d ? 3 : 2;
            for (int g = 0; g < 2; ++g) {
                for (const RENDER_PASS& pass : q.parts[static_cast<size_t>(g)].passes) {
                    for (int k = 0; k < q.sorter.groups[static_cast<size_t>(g)].record_count; ++k) {
                        for (int i = 0; i < 4; ++i) {
                            // A pass owns a run of vertices, four to a record. In a pass that
                            // starts at vertex 12, corner 3 of record 1 is vertex 12 + 4 + 3 = 19.
                            const int v = pass.first_vertex + 4 * k + i;
                            const KYREL_POSITION corner = CornerOf(g, k, i);
                            EXPECT_EQ(FloatAt(position->Element(v)), corner.x) << v;
                            EXPECT_EQ(FloatAt(position->Element(v) + 4), corner.y) << v;
                            if (is_3d) {
                                EXPECT_EQ(FloatAt(position->Element(v) + 8), corner.z) << v;
                            }
                            // The colour array need not reach down to the vertices of an
                            // uncoloured pass, so its elements are read for coloured passes only.
                            if (IsVertexFormatColor(pass.vertex_format)) {
                                EXPECT_EQ(WordAt(colour->Element(v)), Ordered(ColourOf(g, k), order)) << v;
                            }
                        }
                    }
                }
            }
            // The argument is the number of bytes an element really uses; the padding behind them
            // and the guard bytes must still hold the pattern.
            EXPECT_TRUE(position->Untouched(4 * floats));
            // The colour array starts past the uncoloured pass; below its first vertex nothing is written.
            EXPECT_GT(colour->info().first, 0);
            EXPECT_TRUE(colour->Untouched(4));
        }
    }
}

TEST(RenderFill, InterleavedAndSeparateArraysAgreeByteForByte) {
    for (int padding : {0, 12}) {
        SCOPED_TRACE(padding);
        // Two equal setups are needed because a layout is kept in the sorter: one is laid out
        // apart and the other interleaved, from the same groups.
        auto make = [] {
            auto q = std::make_unique<QuadGroups>();
            q->AddGroup(4, {PassFormat(true, 1), PassFormat(false, 1)});
            q->AddGroup(3, {PassFormat(true, 0)});
            return q;
        };
        auto separate = make();
        auto interleaved = make();
        const int separate_arrays = separate->Layout(8, KYREL_COLOUR_BGRA, false);
        // The first argument limits the number of arrays. The four that this setup needs apart
        // (position, colour, coordinates, indices) do not fit in 2, so the attributes share one
        // vertex array beside the index array.
        const int interleaved_arrays = interleaved->Layout(2, KYREL_COLOUR_BGRA, false);
        ASSERT_EQ(separate_arrays, 4);
        ASSERT_EQ(interleaved_arrays, 2);
        auto separate_memory = GiveArrays(*separate, separate_arrays, padding);
        auto interleaved_memory = GiveArrays(*interleaved, interleaved_arrays, padding);
        ASSERT_EQ(separate->sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(interleaved->sorter.FillBuffer(), KYREL_RESULT_SUCCESS);

        const HostArray* vertices = Find(interleaved_memory, KYREL_ARRAY_VERTEX);
        ASSERT_NE(vertices, nullptr);
        EXPECT_TRUE(vertices->Untouched(vertices->info().element_size));
        // Position, colour, then coordinates, each where the layout reported it, vertex by vertex.
        int offset = 0;
        for (int kind : {KYREL_ARRAY_POSITION, KYREL_ARRAY_COLOUR, KYREL_ARRAY_TEXTURE}) {
            const HostArray* alone = Find(separate_memory, kind);
            ASSERT_NE(alone, nullptr);
            EXPECT_TRUE(alone->Untouched(alone->info().element_size));
            const int bytes = alone->info().element_size;
            // The range is half open and comes from the separate array, so vertices outside the
            // attribute's own range are not compared.
            for (int v = alone->info().first; v < alone->info().end; ++v) {
                EXPECT_EQ(std::memcmp(alone->Element(v), vertices->Element(v) + offset, static_cast<size_t>(bytes)), 0)
                    << "kind " << kind << " vertex " << v;
            }
            // The next attribute begins right behind this one inside the interleaved vertex, so
            // the order of kinds in the loop must match the layout's order.
            offset += bytes;
        }
        const HostArray* separate_indices = Find(separate_memory, KYREL_ARRAY_INDICES);
        const HostArray* interleaved_indices = Find(interleaved_memory, KYREL_ARRAY_INDICES);
        // Both layouts asked for two-byte indices, hence 2 bytes times the count. Here 4 records
        // in two passes and 3 in one make 11 quads, or 66 indices and 132 bytes.
        EXPECT_EQ(std::memcmp(separate_indices->Element(0), interleaved_indices->Element(0),
                              static_cast<size_t>(2 * separate_indices->info().count)),
                  0);
        EXPECT_TRUE(interleaved_indices->Untouched(2));
    }
}

/// Record-major order: each record's indices in every pass of its group before the next record.
std::vector<uint32_t> ExpectedIndices(const QuadGroups& q) {
    // Needs a finished layout, since the first vertex of each pass is read from it, and assumes
    // that the records are drawn in the order they were added.
    std::vector<uint32_t> indices;
    for (int g = 0; g < q.sorter.group_count; ++g) {
        for (int k = 0; k < q.sorter.groups[static_cast<size_t>(g)].record_count; ++k) {
            for (const RENDER_PASS& pass : q.parts[static_cast<size_t>(g)].passes) {
                const auto b = static_cast<uint32_t>(pass.first_vertex + 4 * k);
                // Two triangles share the edge between corners 1 and 3. A quad whose first vertex
                // is 4 gives 4, 5, 7 and 7, 5, 6.
                for (uint32_t index : {b, b + 1, b + 3, b + 3, b + 1, b + 2}) {
                    indices.push_back(index);
                }
            }
        }
    }
    return indices;
}

std::vector<uint32_t> ReadIndices(const HostArray& array) {
    // Widens both index sizes to 32 bits, so one expected list serves two-byte and four-byte
    // arrays.
    std::vector<uint32_t> indices;
    for (int i = 0; i < array.info().count; ++i) {
        const uint8_t* at = array.Element(i);
        if (array.info().element_size == 2) {
            // The low byte comes first: bytes 0x34, 0x12 read as 0x1234.
            indices.push_back(static_cast<uint32_t>(at[0] | at[1] << 8));
        } else {
            indices.push_back(WordAt(at));
        }
    }
    return indices;
}

TEST(RenderFill, IndicesNumberTheQuadsOfEveryPassInBothWidths) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        QuadGroups q;
        q.AddGroup(3, {PassFormat(true, 0), PassFormat(false, 0)});
        q.AddGroup(2, {PassFormat(true, 0)});
        // The layout is an argument and the groups are passed by reference, so the sorter is
        // already laid out when GiveArrays asks it for its arrays.
        auto memory = GiveArrays(q, q.Layout(8, KYREL_COLOUR_ABGR, wide), 0);
        ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        const HostArray* indices = Find(memory, KYREL_ARRAY_INDICES);
        // Three records in two passes and two in one make 8 quads, so 48 indices are compared in
        // either width.
        EXPECT_EQ(ReadIndices(*indices), ExpectedIndices(q));
        EXPECT_TRUE(indices->Untouched(wide ? 4 : 2));
        EXPECT_TRUE(q.sorter.filled);
    }
}

TEST(RenderFill, PassOrderDrawsEachGroupPassAfterPass) {
    QuadGroups q;
    CRenderChanges program(false);
    // The program and the item flag are set before the layout and together lead to pass-by-pass
    // drawing. Tests that leave both alone expect record order. The sorter keeps a pointer to the
    // local program, which therefore has to live until the fill is done.
    q.sorter.program = &program;
    q.emitter.item_flag = 1;
    q.AddGroup(2, {PassFormat(true, 0), PassFormat(true, 0)});
    auto memory = GiveArrays(q, q.Layout(8), 0);
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    // Both records in pass 0 (vertices 0 to 7), then both in pass 1 (8 to 15).
    const std::vector<uint32_t> expected = {0, 1, 3,  3,  1, 2,  4,  5,  7,  7,  5,  6,
                                            8, 9, 11, 11, 9, 10, 12, 13, 15, 15, 13, 14};
    EXPECT_EQ(ReadIndices(*Find(memory, KYREL_ARRAY_INDICES)), expected);
}

TEST(RenderFill, AnUnsetArrayOrAnUnknownColourOrderWritesNothing) {
    // Each listed array left without memory in turn.
    for (int unset = 0; unset < 4; ++unset) {
        SCOPED_TRACE(unset);
        QuadGroups q;
        q.AddGroup(2, {PassFormat(true, 1)});
        const int arrays = q.Layout(8);
        std::vector<std::unique_ptr<HostArray>> memory;
        for (int i = 0; i < arrays; ++i) {
            KYREL_ARRAY_INFO info{};
            ASSERT_EQ(q.sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
            // The buffer is created even for the array that is held back, so the loop below can
            // check all four. GiveArrays is not used here because it would hand over each one.
            memory.push_back(std::make_unique<HostArray>(info, 0));
            if (i != unset) {
                memory.back()->Give(q.sorter, i);
            }
        }
        EXPECT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_ERROR);
        EXPECT_FALSE(q.sorter.filled);
        // The arrays that did get memory must be unchanged too, so the fill has to find the
        // missing one before its first write.
        for (const auto& array : memory) {
            EXPECT_TRUE(array->Pristine());
        }
    }
    // The interleaved index array left unset.
    {
        QuadGroups q;
        q.AddGroup(2, {PassFormat(true, 1)});
        // A limit of 1 still gives two arrays, the interleaved vertices at 0 and the indices at 1.
        // Only array 0 receives memory below.
        q.Layout(1);
        KYREL_ARRAY_INFO info{};
        q.sorter.GetVertexArrayData(0, &info);
        HostArray vertices(info, 0);
        vertices.Give(q.sorter, 0);
        EXPECT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_ERROR);
        EXPECT_TRUE(vertices.Pristine());
    }
    // The known orders are 0 to 3, so -1 and 4 sit just outside either end.
    for (int order : {-1, 4, 1000}) {
        SCOPED_TRACE(order);
        QuadGroups q;
        q.AddGroup(2, {PassFormat(true, 1)});
        // Layout and handing over memory still succeed with an unknown order, as GiveArrays
        // expects; the error appears when the buffer is filled.
        auto memory = GiveArrays(q, q.Layout(8, order), 4);
        EXPECT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_ERROR);
        for (const auto& array : memory) {
            EXPECT_TRUE(array->Pristine());
        }
    }
}

TEST(RenderFill, TwoByteIndicesNumberAtMost65536Vertices) {
    struct Case {
        int quads;
        int result;
    };
    // 16384 quads are vertices 0 to 65535; one more wraps round.
    for (const Case& c : {Case{16384, KYREL_RESULT_SUCCESS}, Case{16385, KYREL_RESULT_ERROR}}) {
        SCOPED_TRACE(c.quads);
        QuadGroups q;
        q.AddGroup(c.quads, {PassFormat(false, 0)});
        auto memory = GiveArrays(q, q.Layout(8, KYREL_COLOUR_ABGR, false), 0);
        // Set by hand so that the failing case can show that FillBuffer clears it even when it
        // returns an error.
        q.sorter.first_portion_pending = true;
        EXPECT_EQ(q.sorter.FillBuffer(), c.result);
        const HostArray* indices = Find(memory, KYREL_ARRAY_INDICES);
        if (c.result == KYREL_RESULT_SUCCESS) {
            const std::vector<uint32_t> read = ReadIndices(*indices);
            // The last quad starts at vertex 65532 and ends the list with b, b + 1, b + 3, b + 3,
            // b + 1, b + 2. The fourth index from the end is thus b + 3 = 65535, the largest value
            // two bytes can hold.
            EXPECT_EQ(read[read.size() - 4], 65535u);
            EXPECT_TRUE(q.sorter.filled);
        } else {
            for (const auto& array : memory) {
                EXPECT_TRUE(array->Pristine());
            }
            EXPECT_FALSE(q.sorter.filled);
            EXPECT_FALSE(q.sorter.first_portion_pending);
        }
    }
}

TEST(RenderFill, DistanceSortedQuadsCarryTheirSquaredCameraDistance) {
    struct Case {
        int mode;
        float sign;
    };
    // Mode 3 stores the squared distance negated and mode 4 stores it as it is, yet both are
    // expected to draw the farthest record first.
    for (const Case& c : {Case{3, -1.0f}, Case{4, 1.0f}}) {
        SCOPED_TRACE(c.mode);
        QuadGroups q;
        q.emitter.is_3d = true;
        q.emitter.sorting_mode = c.mode;
        CAMERA_DATA camera;
        camera.position = {1.0f, -2.0f, 0.5f};
        // The sorter keeps a pointer to this local camera and reads it during the fill, so both
        // have to stay in the same scope.
        q.sorter.camera = &camera;
        q.AddGroup(5, {PassFormat(false, 0)});
        auto memory = GiveArrays(q, q.Layout(8), 0);
        ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        for (int k = 0; k < 5; ++k) {
            // Record k is measured from (k, 2k, -k), and the camera stands at (1, -2, 0.5). Record
            // 0 gives 1 + 4 + 0.25 = 5.25 and record 4 gives 9 + 100 + 20.25 = 129.25.
            const double dx = k - 1.0;
            const double dy = 2.0 * k + 2.0;
            const double dz = -k - 0.5;
            // The quads are still found by record number after the fill: the drawing order shows
            // in the indices, not in the quads array.
            EXPECT_FLOAT_EQ(q.sorter.quads[static_cast<size_t>(k)].distance, c.sign * (dx * dx + dy * dy + dz * dz));
        }
        // Farthest first: the record furthest from the camera (the last) draws first.
        const std::vector<uint32_t> indices = ReadIndices(*Find(memory, KYREL_ARRAY_INDICES));
        // The farthest record is number 4, and with a single pass its first vertex is 4 * 4 = 16.
        EXPECT_EQ(indices[0], 16u);
    }
}

TEST(RenderFill, TheCornerMarkerMovesTheFarCornersOnly) {
    QuadGroups q;
    q.AddGroup(1, {PassFormat(false, 0)});
    // The marker belongs to a pass, so it can be set only once AddGroup has created the pass, and
    // it is set before the layout.
    q.parts[0].passes[0].corner_marker = true;
    auto memory = GiveArrays(q, q.Layout(8), 0);
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    const HostArray* position = Find(memory, KYREL_ARRAY_POSITION);
    const float s = 2000000.0f;
    // Corners run round the quad from corner 0, which stays put. Corners 1 and 2 move in x,
    // corners 2 and 3 in y, so corner 2 moves in both.
    const float dx[4] = {0.0f, s, s, 0.0f};
    const float dy[4] = {0.0f, 0.0f, s, s};
    for (int i = 0; i < 4; ++i) {
        const KYREL_POSITION corner = CornerOf(0, 0, i);
        // Floats near 2,000,000 are 0.125 apart, so the sum is rounded. An exact comparison still
        // holds because the expected value is rounded by the same float addition.
        EXPECT_EQ(FloatAt(position->Element(i)), corner.x + dx[i]);
        EXPECT_EQ(FloatAt(position->Element(i) + 4), corner.y + dy[i]);
    }
}

/// A textured fountain, gathered and laid out by the library: apart, with padded strides, and interleaved.
TEST(RenderFill, AFountainFillsTheSameBytesApartAndInterleaved) {
    InstallRenderPrograms();
    testing::EffectBuilder builder;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(1500.0, 1000.0 / 60.0);
    // This is the sorter that PrepareVertexBuffer lays out, and it is used for both layouts below.
    // The second layout needs its own memory, while the first set of buffers keeps its bytes for
    // the comparison.
    CParticleSorter& sorter = GetSorter();
    // The fountain's template is 2-D; a 2-D entry is made 3-D when it is loaded, so its corners carry z.
    ASSERT_FALSE(builder.Template(0).is_3d);
    ASSERT_TRUE(live.emitter.Is3d());

    KYREL_RENDERING_START start{};
    live.emitter.PrepareVertexBuffer(&start, false, 0, 0, 8, KYREL_COLOUR_RGBA, true);
    ASSERT_GT(start.particles, 0);
    ASSERT_EQ(start.arrays, 4);
    // One pass draws the particles, so each takes 4 vertices and 6 indices: 10 particles would
    // give 40 and 60.
    EXPECT_EQ(start.vertices, 4 * start.particles);
    EXPECT_EQ(start.indices, 6 * start.particles);
    EXPECT_EQ(start.format.flags, static_cast<uint32_t>(KYREL_VERTEX_COLOUR));
    EXPECT_EQ(start.format.texture_count, 1);
    auto apart = GiveArrays(sorter, start.arrays, 4);
    ASSERT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);

    // Each vertex holds its quad's corner, colour in the host's order and the corner of the frame.
    const HostArray* position = Find(apart, KYREL_ARRAY_POSITION);
    const HostArray* colour = Find(apart, KYREL_ARRAY_COLOUR);
    const HostArray* uv = Find(apart, KYREL_ARRAY_TEXTURE);
    ASSERT_TRUE(position != nullptr && colour != nullptr && uv != nullptr);
    const KYREL_TEXTURE& frame = *sorter.groups[0].render_part->link->GetTexturePtr(0);
    // The frame's corners go left top, right top, right bottom, left bottom, in step with corners
    // 0 to 3 of a quad.
    const float u[4] = {frame.left, frame.right, frame.right, frame.left};
    const float v[4] = {frame.top, frame.top, frame.bottom, frame.bottom};
    for (int k = 0; k < sorter.quad_count; ++k) {
        const KYREL_PARTICLE_SORT_2D& quad = sorter.quads[static_cast<size_t>(k)];
        for (int i = 0; i < 4; ++i) {
            // With one group in one pass starting at vertex 0, quad k owns vertices 4k to 4k + 3.
            const int vertex = 4 * k + i;
            EXPECT_EQ(FloatAt(position->Element(vertex)), quad.corners[i].x);
            EXPECT_EQ(FloatAt(position->Element(vertex) + 4), quad.corners[i].y);
            EXPECT_EQ(FloatAt(position->Element(vertex) + 8), quad.corners[i].z);
            EXPECT_EQ(WordAt(colour->Element(vertex)), Ordered(quad.colour, KYREL_COLOUR_RGBA));
            EXPECT_EQ(FloatAt(uv->Element(vertex)), u[i]);
            EXPECT_EQ(FloatAt(uv->Element(vertex) + 4), v[i]);
        }
    }
    for (const auto& array : apart) {
        EXPECT_TRUE(array->Untouched(array->info().element_size));
    }

    KYREL_RENDERING_START again{};
    // The emitter is not run in between, so the same particles are gathered again and the bytes
    // can be compared. A limit of 1 asks for the interleaved form.
    live.emitter.PrepareVertexBuffer(&again, false, 0, 0, 1, KYREL_COLOUR_RGBA, true);
    ASSERT_EQ(again.arrays, 2);
    EXPECT_EQ(again.vertices, start.vertices);
    auto together = GiveArrays(sorter, again.arrays, 0);
    ASSERT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    const HostArray* vertices = Find(together, KYREL_ARRAY_VERTEX);
    ASSERT_NE(vertices, nullptr);
    const int position_floats = 3;
    EXPECT_EQ(position->info().element_size, 4 * position_floats);
    // Three position floats, one colour word and two coordinates take 4 * 6 = 24 bytes, with the
    // parts at offsets 0, 12 and 16.
    EXPECT_EQ(vertices->info().element_size, 4 * (position_floats + 1 + 2));
    int offset = 0;
    for (const HostArray* alone : {position, colour, uv}) {
        const int bytes = alone->info().element_size;
        for (int vertex = 0; vertex < start.vertices; ++vertex) {
            ASSERT_EQ(
                std::memcmp(alone->Element(vertex), vertices->Element(vertex) + offset, static_cast<size_t>(bytes)), 0)
                << "kind " << alone->info().kind << " vertex " << vertex;
        }
        offset += bytes;
    }
    const HostArray* indices = Find(together, KYREL_ARRAY_INDICES);
    // PrepareVertexBuffer was asked for wide indices both times, hence 4 bytes each.
    EXPECT_EQ(std::memcmp(indices->Element(0), Find(apart, KYREL_ARRAY_INDICES)->Element(0),
                          static_cast<size_t>(4 * start.indices)),
              0);
    for (const auto& array : together) {
        EXPECT_TRUE(array->Untouched(array->info().element_size));
    }
}

/// A layer mirrored at random has two frames, the second flipped left to right; each particle shows the one
/// its seed (life plus slot) picks, and its coordinates are that frame's corners.
TEST(RenderFill, EachQuadTakesTheCoordinatesOfItsOwnFrame) {
    InstallRenderPrograms();
    testing::EffectBuilder builder;
    // The layer is edited through a reference into the builder before the live emitter is made
    // from it, so that the emitter loads the mirrored layer.
    testing::PictureDataRecord& layer = builder.Materials()[0].layers[0].data;
    layer.mirror_horizontally = true;
    layer.random_mirror = true;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(1000.0, 1000.0 / 60.0);
    CParticleSorter& sorter = GetSorter();
    KYREL_RENDERING_START start{};
    live.emitter.PrepareVertexBuffer(&start, false, 0, 0, 8, KYREL_COLOUR_ABGR, true);
    ASSERT_GT(start.particles, 1);
    auto memory = GiveArrays(sorter, start.arrays, 4);
    ASSERT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);

    CMaterialLink& link = *sorter.groups[0].render_part->link;
    ASSERT_EQ(link.GetFrameCount(0), 2);
    const KYREL_TEXTURE* frames = link.GetTexturePtr(0);
    // A flipped frame is an ordinary frame with left and right exchanged, so the corner tables
    // below need no special case for it.
    EXPECT_GT(frames[1].left, frames[1].right);
    const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
    ASSERT_NE(uv, nullptr);
    int shown[2] = {0, 0};
    for (int k = 0; k < sorter.quad_count; ++k) {
        // Quads are numbered in the order they were gathered, which is not the particle's slot;
        // the slot has to be read from the quad to find the particle's life.
        const int slot = sorter.quads[static_cast<size_t>(k)].particle_index;
        const uint32_t life = live.Set()->main[static_cast<size_t>(slot)].TotalLife();
        // A life of 1201 in slot 4 gives 1205, which is odd, so the second, mirrored frame is
        // shown. Unsigned wrap-round would not change the result, since 2 divides 2^32.
        const KYREL_TEXTURE& frame = frames[(life + static_cast<uint32_t>(slot)) % 2];
        ++shown[(life + static_cast<uint32_t>(slot)) % 2];
        const float u[4] = {frame.left, frame.right, frame.right, frame.left};
        const float v[4] = {frame.top, frame.top, frame.bottom, frame.bottom};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(FloatAt(uv->Element(4 * k + i)), u[i]) << k;
            EXPECT_EQ(FloatAt(uv->Element(4 * k + i) + 4), v[i]) << k;
        }
    }
    // Both frames must have been seen; otherwise the loop would pass without testing the choice
    // between them.
    EXPECT_GT(shown[0], 0);
    EXPECT_GT(shown[1], 0);
    EXPECT_TRUE(uv->Untouched(8));
}

/// Random layouts of groups, passes and attributes: every pass's vertices hold its corners, colours and
/// coordinates, nothing outside an array's elements changes, and the interleaved layout holds the same bytes.
TEST(RenderFill, RandomLayoutsStayInsideTheirArraysAndAgreeInterleaved) {
    InstallRenderPrograms();
    testing::EffectBuilder builder;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(200.0, 1000.0 / 60.0);
    KYREL_RENDERING_START start{};
    live.emitter.PrepareVertexBuffer(&start, false, 0, 0, 8, KYREL_COLOUR_ABGR, true);
    ASSERT_GT(start.particles, 0);
    // The hand-made groups borrow the link and the layer of the live emitter, so that emitter
    // stays in scope for the whole test.
    CMaterialLink* link = GetSorter().groups[0].render_part->link;
    CTrackMaterial* layer = link->GetTexturePtr(0)->layer;
    ASSERT_NE(layer, nullptr);
    const KYREL_TEXTURE& frame = *link->GetTexturePtr(0);
    const float frame_u[4] = {frame.left, frame.right, frame.right, frame.left};
    const float frame_v[4] = {frame.top, frame.top, frame.bottom, frame.bottom};

    // A fixed seed makes a failing round repeat with the same standard library, and the trace
    // names the round.
    std::mt19937 random(20261229);
    // Both ends are included, so pick(0, 1) is a coin toss and pick(1, 4) can give 4.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const bool is_3d = pick(0, 1) == 1;
        const int order = pick(0, 3);
        const bool wide = pick(0, 1) == 1;
        const int padding = 4 * pick(0, 2);
        // The program's normals flag gives every vertex a normal; passes with the normal bit write it.
        const bool normals = pick(0, 1) == 1;
        // At most 4 groups of 3 passes with 5 records make 60 quads, or 240 vertices, which
        // two-byte indices can number with room to spare.
        std::vector<std::vector<uint32_t>> groups(static_cast<size_t>(pick(1, 4)));
        std::vector<int> counts;
        for (auto& passes : groups) {
            passes.resize(static_cast<size_t>(pick(1, 3)));
            for (uint32_t& format : passes) {
                const bool colour = pick(0, 1) == 1;
                const int sets = pick(0, 3);
                format = PassFormat(colour, sets, pick(0, 1) == 1);
            }
            counts.push_back(pick(1, 5));
        }
        // The random choices are made before this point and captured by reference. Drawing inside
        // the lambda would give the two setups different layouts.
        auto make = [&] {
            auto q = std::make_unique<QuadGroups>();
            q->emitter.is_3d = is_3d;
            q->sorter.normals_wanted = normals;
            q->link = link;
            q->layer = layer;
            for (size_t g = 0; g < groups.size(); ++g) {
                q->AddGroup(counts[g], groups[g]);
            }
            return q;
        };
        auto apart = make();
        auto together = make();
        // Position, normal, colour, three coordinate sets and indices come to seven arrays, so a
        // limit of 16 keeps them apart.
        const int apart_arrays = apart->Layout(16, order, wide);
        const int together_arrays = together->Layout(1, order, wide);
        EXPECT_EQ(together_arrays, 2);
        auto apart_memory = GiveArrays(*apart, apart_arrays, padding);
        auto together_memory = GiveArrays(*together, together_arrays, padding);
        ASSERT_EQ(apart->sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(together->sorter.FillBuffer(), KYREL_RESULT_SUCCESS);

        for (const auto& array : apart_memory) {
            EXPECT_TRUE(array->Untouched(array->info().element_size));
        }
        const HostArray* position = Find(apart_memory, KYREL_ARRAY_POSITION);
        // This may be null when no pass of the round has colour; it is used only under the colour
        // test below.
        const HostArray* colour = Find(apart_memory, KYREL_ARRAY_COLOUR);
        for (size_t g = 0; g < groups.size(); ++g) {
            for (const RENDER_PASS& pass : apart->parts[g].passes) {
                for (int k = 0; k < counts[g]; ++k) {
                    for (int i = 0; i < 4; ++i) {
                        const int v = pass.first_vertex + 4 * k + i;
                        EXPECT_EQ(FloatAt(position->Element(v)), CornerOf(static_cast<int>(g), k, i).x);
                        if (IsVertexFormatColor(pass.vertex_format)) {
                            EXPECT_EQ(WordAt(colour->Element(v)), Ordered(ColourOf(static_cast<int>(g), k), order));
                        }
                        // A pass with two sets is looked up in coordinate arrays 0 and 1. The sets
                        // share one layer, so each is expected to hold the same frame corners.
                        for (int set = 0; set < GetVertexFormatTexture(pass.vertex_format); ++set) {
                            const HostArray* uv = Find(apart_memory, KYREL_ARRAY_TEXTURE, set);
                            ASSERT_NE(uv, nullptr);
                            EXPECT_EQ(FloatAt(uv->Element(v)), frame_u[i]);
                            EXPECT_EQ(FloatAt(uv->Element(v) + 4), frame_v[i]);
                        }
                    }
                }
            }
        }

        const HostArray* vertices = Find(together_memory, KYREL_ARRAY_VERTEX);
        ASSERT_NE(vertices, nullptr);
        EXPECT_TRUE(vertices->Untouched(vertices->info().element_size));
        int offset = 0;
        // The offset is summed in the order in which the separate arrays were listed, so this also
        // checks that the interleaved vertex keeps that order. It covers the normals as well.
        // Indices are skipped because they have an array of their own in both layouts.
        for (const auto& alone : apart_memory) {
            if (alone->info().kind == KYREL_ARRAY_INDICES) {
                continue;
            }
            const int bytes = alone->info().element_size;
            for (int v = alone->info().first; v < alone->info().end; ++v) {
                ASSERT_EQ(std::memcmp(alone->Element(v), vertices->Element(v) + offset, static_cast<size_t>(bytes)), 0)
                    << "kind " << alone->info().kind << " vertex " << v;
            }
            offset += bytes;
        }
        const HostArray* apart_indices = Find(apart_memory, KYREL_ARRAY_INDICES);
        EXPECT_EQ(ReadIndices(*apart_indices), ExpectedIndices(*apart));
        // The list built from the separate layout serves for both, so the two layouts must number
        // their vertices alike.
        EXPECT_EQ(ReadIndices(*Find(together_memory, KYREL_ARRAY_INDICES)), ExpectedIndices(*apart));
    }
}

/// Quad normals: the cross of the first two edges of the group's first quad for every quad, or of each quad's
/// own in the orientation mode whose quads each face their own way; a pass without the normal bit writes none.
TEST(RenderFill, QuadNormalsComeFromTheFirstQuadOrFromEachQuad) {
    struct Case {
        int orientation;
        KYREL_POSITION second_normal;
    };
    // Orientation 0 gives quad 1 the +z normal of quad 0, and orientation 9 gives it its own +x.
    for (const Case& c : {Case{0, {0.0f, 0.0f, 1.0f}}, Case{9, {1.0f, 0.0f, 0.0f}}}) {
        SCOPED_TRACE(c.orientation);
        QuadGroups q;
        q.emitter.is_3d = true;
        q.sorter.normals_wanted = true;
        q.AddGroup(2, {PassFormat(false, 0, true), PassFormat(false, 0, false)});
        CParticlesLib type(nullptr);
        type.orientation = c.orientation;
        // The group keeps a pointer to this local type, which must therefore live until the buffer
        // is filled.
        q.sorter.groups[0].particles = &type;
        // Quad 0 spans (2, 0, 0) x (2, 3, 0), whose normal is +z; quad 1 spans (0, 2, 0) x (0, 2, 5), +x.
        const KYREL_POSITION corners[2][4] = {{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}},
                                              {{0, 0, 0}, {0, 2, 0}, {0, 2, 5}, {0, 0, 5}}};
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 4; ++i) {
                // Replaces the corners that AddGroup left in the quads. It has to come before the
                // fill, which takes the normals from these corners.
                q.sorter.quads[static_cast<size_t>(k)].corners[i] = corners[k][i];
            }
        }
        auto memory = GiveArrays(q, q.Layout(8), 4);
        ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        const HostArray* normal = Find(memory, KYREL_ARRAY_NORMAL);
        ASSERT_NE(normal, nullptr);
        const RENDER_PASS& with = q.parts[0].passes[0];
        const RENDER_PASS& without = q.parts[0].passes[1];
        for (int k = 0; k < 2; ++k) {
            // The expected normals have unit length. For quad 0 the edges (2, 0, 0) and (0, 3, 0)
            // cross to (0, 0, 6), which becomes (0, 0, 1); for quad 1, (0, 2, 0) and (0, 0, 5)
            // cross to (10, 0, 0).
            const KYREL_POSITION want = k == 0 ? KYREL_POSITION{0.0f, 0.0f, 1.0f} : c.second_normal;
            for (int i = 0; i < 4; ++i) {
                const uint8_t* at = normal->Element(with.first_vertex + 4 * k + i);
                EXPECT_EQ(FloatAt(at), want.x) << k;
                EXPECT_EQ(FloatAt(at + 4), want.y) << k;
                EXPECT_EQ(FloatAt(at + 8), want.z) << k;
            }
        }
        // The last vertex is part of the pass, hence the <=. These vertices have room for a
        // normal, but their 12 bytes must still hold the fill pattern.
        for (int v = without.first_vertex; v <= without.last_vertex; ++v) {
            for (int b = 0; b < 12; ++b) {
                EXPECT_EQ(normal->Element(v)[b], HostArray::kPattern) << v;
            }
        }
        EXPECT_TRUE(normal->Untouched(12));
    }
}

/// A sorted list that leaves and re-enters a group: record-major order gives each record in every pass of its
/// group; pass-major order gives each run of one group pass after pass.
TEST(RenderFill, IndexOrdersFollowTheSortedListRecordByRecordOrRunByRun) {
    QuadGroups q;
    CRenderChanges program(false);
    q.sorter.program = &program;
    // Group 0: three records in two passes (vertices 0-11 and 12-23); group 1: one record (24-27).
    q.AddGroup(3, {PassFormat(true, 0), PassFormat(true, 0)});
    q.AddGroup(1, {PassFormat(true, 0)});
    auto memory = GiveArrays(q, q.Layout(8), 0);
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(q.parts[0].passes[1].first_vertex, 12);
    ASSERT_EQ(q.parts[1].passes[0].first_vertex, 24);

    // Quads are stored group by group, so the first three belong to group 0 and quads[3] to group
    // 1. The list visits group 0 twice: a run of two, then group 1, then a run of one.
    KYREL_PARTICLE_SORT_BASE* const list[4] = {&q.sorter.quads[0], &q.sorter.quads[1], &q.sorter.quads[3],
                                               &q.sorter.quads[2]};
    // Turns the first vertex of each quad into its six indices, so the cases can be written as
    // short lists of quads.
    auto quads = [](std::initializer_list<uint32_t> bases) {
        std::vector<uint32_t> indices;
        for (uint32_t b : bases) {
            for (uint32_t index : {b, b + 1, b + 3, b + 3, b + 1, b + 2}) {
                indices.push_back(index);
            }
        }
        return indices;
    };
    struct Case {
        int (CParticleSorter::*walk)();
        std::vector<uint32_t> indices;
    };
    // Record by record, quad 0 is drawn at 0 and 12, then quad 1 at 4 and 16. Run by run, the pair
    // goes through pass 0 at 0 and 4, then pass 1 at 12 and 16. After that both agree: 24 for
    // group 1, then 8 and 20, as a run of one looks the same either way.
    for (const Case& c : {Case{&CParticleSorter::GetPortion, quads({0, 12, 4, 16, 24, 8, 20})},
                          Case{&CParticleSorter::GetPortionPass, quads({0, 4, 12, 16, 24, 8, 20})}}) {
        // The list is copied in again for each case, so both walks start from the same order.
        std::copy(std::begin(list), std::end(list), q.sorter.sorted.begin());
        q.sorter.portion_function = c.walk;
        // Called directly after the earlier fill, it rewrites the index array by the list and walk
        // set here; the vertices and the memory already given stay in use.
        q.sorter.WriteIndices();
        EXPECT_EQ(ReadIndices(*Find(memory, KYREL_ARRAY_INDICES)), c.indices);
    }
}

/// Animated coordinates move with the emitter's time in whole milliseconds, or, for a layer animated over
/// life, with age x the material's length in milliseconds / life, in whole numbers.
TEST(RenderFill, AnimatedCoordinatesRunOnTheEmittersTimeOrOnEachParticlesLife) {
    InstallRenderPrograms();
    testing::EffectBuilder builder;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(700.0, 1000.0 / 60.0);
    KYREL_RENDERING_START start{};
    live.emitter.PrepareVertexBuffer(&start, false, 0, 0, 8, KYREL_COLOUR_ABGR, true);
    ASSERT_GT(start.particles, 1);
    CParticleSorter& live_sorter = GetSorter();
    CMaterialLink* link = live_sorter.groups[0].render_part->link;
    // A single frame covering 0 to 1 is required because the expected coordinates below are plain
    // zeros and ones with only the shift taken off.
    ASSERT_EQ(link->GetFrameCount(0), 1);
    const KYREL_TEXTURE& frame = *link->GetTexturePtr(0);
    ASSERT_EQ(frame.left, 0.0f);
    ASSERT_EQ(frame.top, 0.0f);
    ASSERT_EQ(frame.right, 1.0f);
    ASSERT_EQ(frame.bottom, 1.0f);
    // Live particles to draw, by slot.
    std::vector<int> slots;
    for (int k = 0; k < live_sorter.quad_count; ++k) {
        // These slots let the hand-made quads further down refer to real particles, whose life and
        // age the fill can then read.
        slots.push_back(live_sorter.quads[static_cast<size_t>(k)].particle_index);
    }

    // The coordinates slide up at 50 per cent of the frame a second; the material runs 2 s.
    CMaterial material;
    CTrackMaterial* layer = material.CreateFromTexture(nullptr);
    ASSERT_EQ(layer->GetTimeline(), &material.timeline);
    // The length is in seconds, so age over life is scaled to 2000 ms below. The assertion before
    // it makes sure that the layer runs on this timeline.
    material.timeline.settings.length = 2.0;
    layer->PositionChannel()->mode = kChannelModeSpeed;
    // In speed mode 50 means half a frame a second, which is the 0.5f in the expected shift.
    layer->PositionChannel()->initial = {0.0, 50.0, 0.0};
    // The channel was edited directly, so the layer is marked as needing compilation before
    // Compilation is called; the assertion that follows confirms that the animation was picked up.
    layer->uv_needs_compilation = true;
    layer->Compilation(&material);
    ASSERT_TRUE(layer->HasUvAnimation());

    for (bool over_life : {false, true}) {
        SCOPED_TRACE(over_life);
        layer->life_time_uv = over_life;
        QuadGroups q;
        q.link = link;
        q.layer = layer;
        // The fraction is there to show that it is dropped: 1500.75 counts as 1500 ms, a shift of
        // 0.75, so a v of 1 becomes 0.25.
        q.emitter.time = 1500.75;
        q.AddGroup(static_cast<int>(slots.size()), {PassFormat(false, 1)});
        // The quads' particle indices are slots in this set, so without it the fill could not
        // reach the particles' ages.
        q.sorter.groups[0].dimension = live.Set();
        for (size_t k = 0; k < slots.size(); ++k) {
            q.sorter.quads[k].particle_index = slots[k];
        }
        auto memory = GiveArrays(q, q.Layout(8), 4);
        ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
        ASSERT_NE(uv, nullptr);
        for (size_t k = 0; k < slots.size(); ++k) {
            const PARTICLE_MAIN& particle = live.Set()->main[static_cast<size_t>(slots[k])];
            const uint64_t life = particle.TotalLife();
            const uint64_t age = life - particle.life_left;
            // The product is taken in 64 bits before the whole-number division. With a life of
            // 1200 and 900 left, the age is 300 and 300 * 2000 / 1200 = 500 ms, a shift of 0.25.
            const uint64_t ms = over_life ? age * 2000u / life : 1500u;
            const float shift = 0.5f * static_cast<float>(ms) / 1000.0f;
            const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            for (int i = 0; i < 4; ++i) {
                const uint8_t* at = uv->Element(4 * static_cast<int>(k) + i);
                // Only v moves; u stays at the frame's edges. A tolerance replaces the exact
                // comparison because the shift may be rounded differently on the two sides.
                EXPECT_NEAR(FloatAt(at), u[i], 1e-5f) << k;
                EXPECT_NEAR(FloatAt(at + 4), v[i] - shift, 1e-5f) << k << " at " << ms << " ms";
            }
        }
        EXPECT_TRUE(uv->Untouched(8));
    }
}

}  // namespace
}  // namespace Quenvaro

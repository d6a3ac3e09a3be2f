/*
 * Checks how the sorter divides the vertices and indices of hand-built quad groups into host
 * arrays, and which host memory it accepts for them. Each test adds groups through QuadGroups,
 * calls Layout, and then reads the result back from GetVertexArrayData, the descriptors or the
 * passes' vertex ranges. Groups must be added before Layout, and memory is bound after it, since a
 * new layout drops earlier bindings. Nearly all checks stop at layout and binding; the only
 * FillBuffer call is one that has to fail.
 */
#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <vector>

#include "render/particle_sorter.h"
#include "render/quad_groups.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

using testing::PassFormat;
using testing::QuadGroups;

// One array as the layout should report it. Ranges count vertices for attribute arrays and single
// indices for the index array; the end is not stored because ExpectArrays derives it as first +
// count.
struct Expected {
    int kind;
    int index;
    int first;
    int count;
    int element_size;
};

// Compares the arrays in the order the layout lists them, so a reordering fails too. A failed
// ASSERT leaves only this helper, and the calling test carries on.
void ExpectArrays(CParticleSorter& sorter, int arrays, const std::vector<Expected>& expected) {
    ASSERT_EQ(arrays, static_cast<int>(expected.size()));
    for (int i = 0; i < arrays; ++i) {
        SCOPED_TRACE(i);
        KYREL_ARRAY_INFO info{};
        ASSERT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
        const Expected& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(info.kind, e.kind);
        EXPECT_EQ(info.index, e.index);
        EXPECT_EQ(info.first, e.first);
        EXPECT_EQ(info.count, e.count);
        EXPECT_EQ(info.end, e.first + e.count);
        EXPECT_EQ(info.element_size, e.element_size);
    }
    // Valid indices run from 0 to arrays - 1, so the nearest index on either side must be refused.
    KYREL_ARRAY_INFO info{};
    EXPECT_EQ(sorter.GetVertexArrayData(arrays, &info), KYREL_RESULT_ERROR);
    EXPECT_EQ(sorter.GetVertexArrayData(-1, &info), KYREL_RESULT_ERROR);
}

// Three quads give 3 * 4 = 12 vertices and 3 * 6 = 18 indices. A 2D position is two floats, hence
// 8 bytes. The limit of 8 leaves room for the four arrays, so nothing is interleaved.
TEST(RenderArrays, A2dColouredTexturedGroupGetsOneArrayPerAttribute) {
    QuadGroups q;
    q.AddGroup(3, {PassFormat(true, 1)});
    const int arrays = q.Layout(8);
    EXPECT_EQ(q.format.flags, static_cast<uint32_t>(KYREL_VERTEX_COLOUR));
    EXPECT_EQ(q.format.texture_count, 1);
    ExpectArrays(q.sorter, arrays,
                 {{KYREL_ARRAY_POSITION, 0, 0, 12, 8},
                  {KYREL_ARRAY_COLOUR, 0, 0, 12, 4},
                  {KYREL_ARRAY_TEXTURE, 0, 0, 12, 8},
                  {KYREL_ARRAY_INDICES, 0, 0, 18, 4}});
}

TEST(RenderArrays, TooFewArraysInterleaveEveryAttributeWithTheAlignmentRoundingTheVertex) {
    struct Case {
        int alignment;
        bool wide;
        int vertex_bytes;
        int index_bytes;
    };
    // The packed vertex is 8 + 4 + 8 = 20 bytes. The expected sizes treat the alignment as a power
    // of two: 4 rounds 20 up to a multiple of 16, giving 32, and 3 rounds it to a multiple of 8,
    // giving 24. The wide flag selects 4-byte or 2-byte indices.
    for (const Case& c : {Case{0, true, 20, 4}, Case{4, false, 32, 2}, Case{3, true, 24, 4}}) {
        SCOPED_TRACE(c.alignment);
        QuadGroups q;
        q.AddGroup(2, {PassFormat(true, 1)});
        const int arrays = q.Layout(2, KYREL_COLOUR_ABGR, c.wide, c.alignment);
        ExpectArrays(q.sorter, arrays,
                     {{KYREL_ARRAY_VERTEX, 0, 0, 8, c.vertex_bytes}, {KYREL_ARRAY_INDICES, 0, 0, 12, c.index_bytes}});
        // Colour after the two position floats, the coordinates after the colour, each vertex a stride apart.
        std::vector<uint8_t> memory(static_cast<size_t>(8 * c.vertex_bytes));
        // A stride of 0 stands for the element size. This single call has to place all the
        // interleaved attributes.
        ASSERT_EQ(q.sorter.SetVertexArrayData(0, memory.data(), 0, 0), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(q.sorter.colour_descriptor.memory, memory.data() + 8);
        EXPECT_EQ(q.sorter.texture_descriptors[0].memory, memory.data() + 12);
        EXPECT_EQ(q.sorter.colour_descriptor.stride, c.vertex_bytes);
        EXPECT_EQ(q.sorter.texture_descriptors[0].stride, c.vertex_bytes);
    }
}

// Vertices are not shared between passes: 100 quads in two passes take 800 vertices and 1200
// indices, with the second pass at 400 to 799. last_vertex is inclusive.
TEST(RenderArrays, EachPassOfAGroupHasItsOwnVertexRange) {
    for (int passes : {1, 2}) {
        SCOPED_TRACE(passes);
        QuadGroups q;
        if (passes == 1) {
            q.AddGroup(100, {PassFormat(true, 1)});
        } else {
            q.AddGroup(100, {PassFormat(true, 1), PassFormat(true, 1)});
        }
        q.Layout(8);
        EXPECT_EQ(q.sorter.position_descriptor.count, 400 * passes);
        EXPECT_EQ(q.sorter.index_descriptor.count, 600 * passes);
        for (int p = 0; p < passes; ++p) {
            const RENDER_PASS& pass = q.parts[0].passes[static_cast<size_t>(p)];
            EXPECT_EQ(pass.first_vertex, 400 * p);
            EXPECT_EQ(pass.last_vertex, 400 * p + 399);
        }
    }
}

TEST(RenderArrays, PassesTakeVerticesLargestVertexFirstAndArraysSpanTheirPassesOnly) {
    QuadGroups q;
    // Group 0: colour and one set (12 bytes). Group 1: two sets, no colour (16 bytes). Group 2: colour alone.
    q.AddGroup(2, {PassFormat(true, 1)});
    q.AddGroup(3, {PassFormat(false, 2)});
    q.AddGroup(1, {PassFormat(true, 0)});
    const int arrays = q.Layout(8);
    // Group 1 takes vertices 0 to 11, group 0 takes 12 to 19 and group 2 takes 20 to 23. Colour
    // therefore covers 12 to 23 in one run, and set 0 ends at 20.
    EXPECT_EQ(q.parts[1].passes[0].first_vertex, 0);
    EXPECT_EQ(q.parts[0].passes[0].first_vertex, 12);
    EXPECT_EQ(q.parts[2].passes[0].first_vertex, 20);
    EXPECT_EQ(q.format.texture_count, 2);
    // The colour array starts at the first coloured pass; set 1 ends with the only pass that has it.
    ExpectArrays(q.sorter, arrays,
                 {{KYREL_ARRAY_POSITION, 0, 0, 24, 8},
                  {KYREL_ARRAY_COLOUR, 0, 12, 12, 4},
                  {KYREL_ARRAY_TEXTURE, 0, 0, 20, 8},
                  {KYREL_ARRAY_TEXTURE, 1, 0, 12, 8},
                  {KYREL_ARRAY_INDICES, 0, 0, 36, 4}});
}

// With a third float the position grows from 8 to 12 bytes. The normal is requested both on the
// sorter and in the pass format.
TEST(RenderArrays, A3dEmitterAndTheProgramsNormalsWidenThePosition) {
    QuadGroups q;
    q.emitter.is_3d = true;
    q.sorter.normals_wanted = true;
    q.AddGroup(1, {PassFormat(false, 0, true)});
    const int arrays = q.Layout(8);
    EXPECT_EQ(q.format.flags, static_cast<uint32_t>(KYREL_VERTEX_NORMAL));
    ExpectArrays(
        q.sorter, arrays,
        {{KYREL_ARRAY_POSITION, 0, 0, 4, 12}, {KYREL_ARRAY_NORMAL, 0, 0, 4, 12}, {KYREL_ARRAY_INDICES, 0, 0, 6, 4}});
}

TEST(RenderArrays, BadArrayIndicesAndIndexStridesAreRefusedAndChangeNothing) {
    QuadGroups q;
    q.AddGroup(1, {PassFormat(true, 1)});
    q.Layout(8, KYREL_COLOUR_ABGR, false);
    uint8_t memory[64] = {};
    // Array 3 holds the indices, 2 bytes each here. Even a larger stride is refused for them,
    // whereas the position array below accepts 12 bytes for an 8-byte element.
    EXPECT_EQ(q.sorter.SetVertexArrayData(3, memory, 0, 4), KYREL_RESULT_ERROR);
    EXPECT_EQ(q.sorter.index_descriptor.memory, nullptr);
    EXPECT_EQ(q.sorter.SetVertexArrayData(3, memory, 0, 2), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(q.sorter.SetVertexArrayData(4, memory, 0, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(q.sorter.SetVertexArrayData(-1, memory, 0, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(q.sorter.SetVertexArrayData(0, memory, 0, -8), KYREL_RESULT_ERROR);
    // Strides below the element (two position floats, one colour word) would lay the elements over each other.
    EXPECT_EQ(q.sorter.SetVertexArrayData(0, memory, 0, 4), KYREL_RESULT_ERROR);
    EXPECT_EQ(q.sorter.SetVertexArrayData(1, memory, 0, 2), KYREL_RESULT_ERROR);
    EXPECT_EQ(q.sorter.colour_descriptor.memory, nullptr);
    EXPECT_EQ(q.sorter.position_descriptor.memory, nullptr);
    EXPECT_EQ(q.sorter.SetVertexArrayData(1, memory, 0, 4), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(q.sorter.SetVertexArrayData(0, memory, 4, 12), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(q.sorter.position_descriptor.memory, memory + 4);
    EXPECT_EQ(q.sorter.position_descriptor.stride, 12);

    QuadGroups interleaved;
    interleaved.AddGroup(1, {PassFormat(true, 1)});
    // Even with a limit of 1 the layout yields two arrays, the interleaved vertices at 0 and the
    // indices at 1.
    interleaved.Layout(1);
    EXPECT_EQ(interleaved.sorter.SetVertexArrayData(1, memory, 0, 2), KYREL_RESULT_ERROR);
    EXPECT_EQ(interleaved.sorter.SetVertexArrayData(1, memory, 0, 4), KYREL_RESULT_SUCCESS);
    // The interleaved vertex is 2 + 1 + 2 floats: 20 bytes at least.
    EXPECT_EQ(interleaved.sorter.SetVertexArrayData(0, memory, 0, 16), KYREL_RESULT_ERROR);
    EXPECT_EQ(interleaved.sorter.position_descriptor.memory, nullptr);
    EXPECT_EQ(interleaved.sorter.colour_descriptor.memory, nullptr);
    EXPECT_EQ(interleaved.sorter.SetVertexArrayData(0, memory, 0, 20), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(interleaved.sorter.colour_descriptor.memory, memory + 8);
    KYREL_ARRAY_INFO info{};
    EXPECT_EQ(interleaved.sorter.GetVertexArrayData(2, &info), KYREL_RESULT_ERROR);
}

TEST(RenderArrays, ANewLayoutForgetsTheHostMemoryOfTheLastOne) {
    QuadGroups q;
    q.AddGroup(1, {PassFormat(true, 1)});
    q.Layout(8);
    uint8_t memory[64] = {};
    // All four arrays can share one small buffer because nothing is ever written to it.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(q.sorter.SetVertexArrayData(i, memory, 0, 0), KYREL_RESULT_SUCCESS);
    }
    q.Layout(8);
    for (const RENDER_ARRAY_DESCRIPTOR* descriptor : q.sorter.active_descriptors) {
        EXPECT_EQ(descriptor->memory, nullptr);
    }
    EXPECT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_ERROR);
}

}  // namespace
}  // namespace Quenvaro

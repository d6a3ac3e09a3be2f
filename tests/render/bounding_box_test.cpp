// The box of what an emitter draws, against the quads the gathering builds for drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../effect/sample_manifest.h"
#include "effect/effect_file.h"
#include "effect/shared_cache.h"
#include "foundation/stream.h"

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "particles/beam_path.h"
#include "particles/particle_set.h"
#include "particles/particle_trail.h"
#include "particles/work_context.h"
#include "render/bounding_box.h"
#include "render/laid_trails.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::kStraightBeamPieces;
using testing::LayStraightBeam;
using testing::LiveEmitter;
using testing::MakeChain;

// Compares the box that MeasureDrawnExtent and CalculateBBox find with one worked out separately,
// from the sorter's gathered quads or, for meshes, from the vertices that a filled index buffer
// names. The tests first advance an emitter, then gather it for the expected extent, then measure.
// The work context and its sorter are shared by all tests and hold one gathered list at a time, so
// each gathering replaces the last, and the teardown empties the list and clears the active locker
// for the next test.
class BoundingBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InstallRenderPrograms();
        InstallBoundingBoxes();
    }
    void TearDown() override {
        GetSorter(GetContext()).CreateParticleList(nullptr, false);
        GetContext().active_locker = nullptr;
    }
};

// The extent of the corners of the quad records of the gathered groups whose type `type` names (-1: all), as
// drawing builds them in the library's axes. False when there are none.
bool GatheredExtent(CKyrelEmitter& emitter, int type, KYREL_BBOX& out) {
    // The gathering stays in the sorter after the return, and callers read quad_count from it. The
    // axis setting also stays changed. When nothing matches, out keeps what the caller put there.
    CParticleSorter& sorter = GetSorter(GetContext());
    GetContext().inverse_axis = KYREL_AXIS_pXpYpZ;
    sorter.CreateParticleList(&emitter, false);
    bool any = false;
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        if (type >= 0 && group.type_index != type) {
            continue;
        }
        // The quads of a group are one unbroken run in the sorter's array, from first_record on.
        for (int r = group.first_record; r < group.first_record + group.record_count; ++r) {
            for (const KYREL_POSITION& c : sorter.quads[static_cast<size_t>(r)].corners) {
                // The first corner found seeds both ends. Starting from the caller's zeroed box
                // would pull the origin into the extent, even where nothing is drawn near it.
                if (!any) {
                    out = KYREL_BBOX{c, c};
                    any = true;
                }
                out.minimum = {std::min(out.minimum.x, c.x), std::min(out.minimum.y, c.y),
                               std::min(out.minimum.z, c.z)};
                out.maximum = {std::max(out.maximum.x, c.x), std::max(out.maximum.y, c.y),
                               std::max(out.maximum.z, c.z)};
            }
        }
    }
    return any;
}

void ExpectSameBox(const KYREL_BBOX& box, const KYREL_BBOX& expected) {
    EXPECT_FLOAT_EQ(box.minimum.x, expected.minimum.x);
    EXPECT_FLOAT_EQ(box.minimum.y, expected.minimum.y);
    EXPECT_FLOAT_EQ(box.minimum.z, expected.minimum.z);
    EXPECT_FLOAT_EQ(box.maximum.x, expected.maximum.x);
    EXPECT_FLOAT_EQ(box.maximum.y, expected.maximum.y);
    EXPECT_FLOAT_EQ(box.maximum.z, expected.maximum.z);
}

// Two spray types of different sizes, in a flat and in a 3-D emitter.
EffectBuilder TwoTypes(bool is_3d) {
    EffectBuilder builder;
    builder.Template(0).Is3d(is_3d);
    // Added after the type the template already has, so it becomes type 1. It is larger and faster
    // than type 0, so that it can reach beyond it; the test asserts that this really happens.
    builder.Template(0).AddParticleType("wide").Size(60.0f, 90.0f).Velocity(150.0f, 250.0f);
    return builder;
}

TEST_F(BoundingBox, EnclosesExactlyTheQuadsOfEveryTypeDrawn) {
    for (const bool is_3d : {false, true}) {
        SCOPED_TRACE(is_3d ? "3-D" : "flat");
        LiveEmitter live(TwoTypes(is_3d));
        ASSERT_TRUE(live.Loaded());
        live.Run(700.0, 33.0);
        // Guards against an empty comparison: with no live particles of one type, the box would
        // say nothing about it.
        ASSERT_GT(live.LiveCount(0), 3);
        ASSERT_GT(live.LiveCount(1), 3);

        KYREL_BBOX expected{};
        ASSERT_TRUE(GatheredExtent(live.emitter, -1, expected));
        // The measurement leaves the work context as it found it.
        RENDER_LOCKER* const locker_before = GetContext().active_locker;
        // A marker in place of the axis setting. The box must still come out in the library's
        // axes, as the expected one was gathered, and the marker must still be there afterwards.
        GetContext().inverse_axis = 7;
        KYREL_BBOX box{};
        ASSERT_TRUE(MeasureDrawnExtent(live.emitter, box));
        ExpectSameBox(box, expected);
        EXPECT_EQ(GetContext().active_locker, locker_before);
        EXPECT_EQ(GetContext().inverse_axis, 7);
        GetContext().inverse_axis = KYREL_AXIS_pXpYpZ;

        // Stores the box in the emitter. GetBBox then hands out the stored one, which has to equal
        // the direct measurement as no time has passed.
        live.emitter.CalculateBBox();
        KYREL_BBOX kept{};
        ASSERT_TRUE(live.emitter.GetBBox(&kept));
        ExpectSameBox(kept, expected);

        // A type that is not shown does not widen the box; the wide type alone reaches beyond the other.
        KYREL_BBOX first_only{};
        // Gathered while both types are still shown and picked out by the group's type index, so
        // the expected box does not rest on the visibility flag tested below.
        ASSERT_TRUE(GatheredExtent(live.emitter, 0, first_only));
        KYREL_BBOX wide_only{};
        ASSERT_TRUE(GatheredExtent(live.emitter, 1, wide_only));
        // Without this, hiding the wide type might leave the box unchanged, and the next
        // comparison would pass even if the flag were ignored.
        ASSERT_LT(wide_only.minimum.x, first_only.minimum.x);
        CParticlesLib& wide = *live.emitter.GetParticleSystem()->GetParticles(1);
        wide.editor_visible = false;
        ASSERT_TRUE(MeasureDrawnExtent(live.emitter, box));
        ExpectSameBox(box, first_only);

        // With nothing shown there is no box, and the one kept is zeroed.
        live.emitter.GetParticleSystem()->GetParticles(0)->editor_visible = false;
        EXPECT_FALSE(MeasureDrawnExtent(live.emitter, box));
        live.emitter.CalculateBBox();
        // The box stored a moment ago must not survive: GetBBox answers false and also overwrites
        // kept, which still holds the extent from above.
        EXPECT_FALSE(live.emitter.GetBBox(&kept));
        EXPECT_EQ(kept.maximum.x, 0.0f);
    }
}

// A trail fountain drawn where its particles are simulated.
EffectBuilder Trails() {
    constexpr int kTrailMode = 3;
    EffectBuilder builder;
    builder.Template(0).ParticleType(0).type_mode = kTrailMode;
    builder.Template(0).interpolation = false;
    return builder;
}

TEST_F(BoundingBox, EnclosesTheRibbonPiecesOfTrails) {
    LiveEmitter live(Trails());
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    ASSERT_GT(live.LiveCount(0), 2);
    // Trails that reach far from their particles, each its own way.
    float k = 1.0f;
    // The factor k makes every chain different, so no single trail can stand for the others. The
    // second live slot, with k = 2, gets (-20, 4), (-20, -12) and (-5, 30).
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10.0f * k, 4.0f, 0.0f}, {-20.0f, -6.0f * k, 0.0f}, {-5.0f, 30.0f, 0.0f}});
        k += 1.0f;
    }

    KYREL_BBOX expected{};
    ASSERT_TRUE(GatheredExtent(live.emitter, -1, expected));
    // A chain of three points gives three quads for each particle. The count shows that the
    // expected box was built from the trails and not from plain sprites.
    ASSERT_EQ(GetSorter(GetContext()).quad_count, 3 * live.LiveCount(0));
    // What a preparation not yet filled keeps in the work context's ribbon lengths survives the measurement.
    ASSERT_GE(GetContext().temporary2.size(), sizeof(float) * static_cast<size_t>(set.used));
    const std::vector<unsigned char> prepared(GetContext().temporary2.size(), 0xA5);
    // Filled after the gathering and right before the measurement, so a byte changed by the
    // measurement shows up. The vectors are compared whole, which also catches a changed size.
    GetContext().temporary2 = prepared;
    KYREL_BBOX box{};
    ASSERT_TRUE(MeasureDrawnExtent(live.emitter, box));
    ExpectSameBox(box, expected);
    EXPECT_EQ(GetContext().temporary2, prepared);
}

// A beam lays its path on every particle: a path 100 long in 5 pieces, ending at the particle, reaches 100
// behind the hindmost one.
TEST_F(BoundingBox, EnclosesThePiecesOfBeams) {
    LiveEmitter live(Trails());
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    ASSERT_GT(live.LiveCount(0), 2);
    // Lays the path over the same trail emitter as above. The returned path's trail data is
    // destroyed by hand at the end, after the last measurement that needs it.
    BEAM_PATH& path = LayStraightBeam(set);

    KYREL_BBOX expected{};
    ASSERT_TRUE(GatheredExtent(live.emitter, -1, expected));
    ASSERT_EQ(GetSorter(GetContext()).quad_count, kStraightBeamPieces * live.LiveCount(0));
    // Where the walk places the particles.
    float hindmost = 0.0f;
    // GetNextParticle takes no emitter, so the context is given one before BeginRender opens the
    // walk. EndRender closes it again before anything is measured.
    GetContext().SetEmitter(&live.emitter);
    ASSERT_EQ(live.emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    // The walk hands out its iteration record, a particle's public part.
    for (int n = 0; const auto* p = reinterpret_cast<const KYREL_PARTICLE*>(set.GetNextParticle()); ++n) {
        // The first particle replaces the starting 0, which would otherwise win whenever all
        // particles lie at positive x.
        hindmost = n == 0 ? p->x : std::min(hindmost, p->x);
    }
    live.emitter.EndRender(0);
    // With the hindmost particle at -20 the box would begin at -120. The beam's width does not
    // enter into x, and the tolerance covers the rounding of the subtraction.
    EXPECT_NEAR(expected.minimum.x, hindmost - 100.0f, 1e-3);
    KYREL_BBOX box{};
    ASSERT_TRUE(MeasureDrawnExtent(live.emitter, box));
    ExpectSameBox(box, expected);
    path.trail.DestroyTrailData();
}

// Of a compound only the active children count: a level of detail that is not shown does not widen the box.
TEST_F(BoundingBox, ACompoundEnclosesItsActiveChildrenOnly) {
    EffectBuilder builder;
    builder.Template(0).interpolation = false;
    // The attached template is given much larger particles, so that its box can stick out beyond
    // that of the first child.
    builder.Template(0).Attach("far", builder.NextId()).ParticleType(0).Size(200.0f, 300.0f);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    ASSERT_EQ(live.emitter.children.size(), 2u);
    CKyrelEmitter& near = *live.emitter.children[0];
    CKyrelEmitter& far = *live.emitter.children[1];
    // Switched on by hand before the run, so that both children have particles. The assertion
    // after the run makes sure that it was not switched off on the way.
    far.active = true;
    live.Run(700.0, 33.0);
    ASSERT_TRUE(far.active);
    KYREL_BBOX near_box{};
    KYREL_BBOX far_box{};
    ASSERT_TRUE(GatheredExtent(near, -1, near_box));
    // The second gathering replaces the first in the sorter, which is why each extent is kept in a
    // box of its own.
    ASSERT_TRUE(GatheredExtent(far, -1, far_box));
    ASSERT_LT(far_box.minimum.x, near_box.minimum.x);
    // The union is taken side by side for each axis, since the far child need not be the outer one
    // on every side.
    const KYREL_BBOX both{
        {std::min(near_box.minimum.x, far_box.minimum.x), std::min(near_box.minimum.y, far_box.minimum.y),
         std::min(near_box.minimum.z, far_box.minimum.z)},
        {std::max(near_box.maximum.x, far_box.maximum.x), std::max(near_box.maximum.y, far_box.maximum.y),
         std::max(near_box.maximum.z, far_box.maximum.z)}};
    KYREL_BBOX box{};
    ASSERT_TRUE(MeasureDrawnExtent(live.emitter, box));
    ExpectSameBox(box, both);

    // Its particles still exist, as nothing has been advanced since; only the flag keeps them out.
    // For the same reason near_box is still the right expectation.
    far.active = false;
    live.emitter.CalculateBBox();
    ASSERT_TRUE(live.emitter.GetBBox(&box));
    ExpectSameBox(box, near_box);
}

// Every vertex the host is handed an index of, for the mesh particles of an authored effect.
TEST_F(BoundingBox, EnclosesExactlyTheIndexedVerticesOfMeshParticles) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    std::ifstream in(*dir + "/meshes.kyr", std::ios::binary);
    // Read once, outside the loop. Each path opens a new stream, cache and file over the same
    // bytes.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* path : {"//cubes", "//pyramids"}) {
        SCOPED_TRACE(path);
        CKyrelStreamMemory stream;
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        CQfxManager cache;
        CKyrelFile file(&cache);
        // The test takes -1 as success, here and from Load below.
        ASSERT_EQ(file.OpenStream(&stream, true), -1);
        // Declared after the cache and the file, so it is destroyed before either of them.
        CKyrelEmitter emitter;
        ASSERT_EQ(emitter.Load(&file, path, false), -1);
        for (int frame = 0; frame < 40; ++frame) {
            emitter.UpdateInterpolation(33.0);
        }
        GetContext().inverse_axis = KYREL_AXIS_pXpYpZ;
        CParticleSorter& sorter = GetSorter(GetContext());
        sorter.CreateParticleList(&emitter, false);
        // Makes sure that meshes were gathered, as the buffers are meant to hold mesh vertices.
        ASSERT_GT(sorter.mesh_particle_count, 0);
        KYREL_VERTEX_FORMAT format{};
        // The order matters from here on: the buffers are worked out for the gathered list, each
        // array's size is asked for, memory is handed over, and only then can FillBuffer write.
        const int arrays = sorter.CalculateBuffers(&format, 0, 0, 8, KYREL_COLOUR_ABGR, true);
        ASSERT_GT(arrays, 0);
        std::vector<std::vector<uint8_t>> memory;
        std::vector<KYREL_ARRAY_INFO> infos;
        for (int i = 0; i < arrays; ++i) {
            KYREL_ARRAY_INFO info{};
            ASSERT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
            infos.push_back(info);
            // One block per array, of end elements times the element size. When the outer vector
            // grows it moves the inner ones, whose storage stays where it is, so addresses already
            // given to the sorter remain valid.
            memory.emplace_back(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size));
            ASSERT_EQ(sorter.SetVertexArrayData(i, memory.back().data(), 0, 0), KYREL_RESULT_SUCCESS);
        }
        ASSERT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        const uint8_t* positions = nullptr;
        const uint8_t* indices = nullptr;
        int position_size = 0;
        int index_count = 0;
        for (size_t i = 0; i < infos.size(); ++i) {
            if (infos[i].kind == KYREL_ARRAY_POSITION) {
                positions = memory[i].data();
                position_size = infos[i].element_size;
            } else if (infos[i].kind == KYREL_ARRAY_INDICES) {
                indices = memory[i].data();
                index_count = infos[i].end;
                // The loop below copies every index into a 32-bit integer and steps by 4 bytes.
                ASSERT_EQ(infos[i].element_size, 4);
            }
        }
        ASSERT_NE(positions, nullptr);
        ASSERT_NE(indices, nullptr);
        ASSERT_GT(index_count, 0);
        KYREL_BBOX expected{};
        // Goes through the indices and not the vertex array, so a vertex that no index names
        // cannot widen the expected box.
        for (int i = 0; i < index_count; ++i) {
            uint32_t vertex = 0;
            std::memcpy(&vertex, indices + 4 * static_cast<size_t>(i), sizeof(vertex));
            KYREL_POSITION p{};
            // Positions are found by their element size: with 12 bytes each, vertex 5 would begin
            // at byte 60. Copying avoids reading a structure straight out of a byte buffer.
            std::memcpy(&p, positions + static_cast<size_t>(vertex) * static_cast<size_t>(position_size), sizeof(p));
            if (i == 0) {
                expected = KYREL_BBOX{p, p};
            }
            expected.minimum = {std::min(expected.minimum.x, p.x), std::min(expected.minimum.y, p.y),
                                std::min(expected.minimum.z, p.z)};
            expected.maximum = {std::max(expected.maximum.x, p.x), std::max(expected.maximum.y, p.y),
                                std::max(expected.maximum.z, p.z)};
        }
        // Empties the sorter before measuring, so the measurement cannot lean on the list gathered
        // for the expected box.
        GetSorter(GetContext()).CreateParticleList(nullptr, false);
        KYREL_BBOX box{};
        ASSERT_TRUE(MeasureDrawnExtent(emitter, box));
        ExpectSameBox(box, expected);
    }
}

}  // namespace
}  // namespace Quenvaro

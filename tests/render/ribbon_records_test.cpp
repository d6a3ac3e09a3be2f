// Ribbon records of trails: one quad record per segment and surface, laid along the chain.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "foundation/axis.h"
#include "particles/auxiliary_data.h"
#include "particles/beam_path.h"
#include "particles/particle_set.h"
#include "particles/particle_trail.h"
#include "particles/render_position.h"
#include "particles/work_context.h"
#include "render/laid_trails.h"
#include "render/particle_quads.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::kStraightBeamPieces;
using testing::LayStraightBeam;
using testing::LiveEmitter;
using testing::MakeChain;

constexpr int kTrailMode = 3;
constexpr float kTolerance = 1e-3f;

// Bit for bit, so that -0 and NaN count as themselves.
bool Same(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// What the walk shows of each particle: where it is drawn and its ribbon's half width.
struct Shown {
    CPointVector3 position;
    float half_width;
    uint32_t colour;
};

class RibbonRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallRenderPrograms(); }
    void TearDown() override {
        GetSorter().CreateParticleList(nullptr, false);
        GetContext().active_locker = nullptr;
        GetContext().inverse_axis = 0;
    }

    // A flat trail fountain whose every live particle gets the chain `vectors`.
    static EffectBuilder TrailFountain(bool continuous) {
        EffectBuilder builder;
        auto& type = builder.Template(0).ParticleType(0);
        type.type_mode = kTrailMode;
        type.surface.continuous = continuous;
        // Particles drawn where they are: an interpolated one cuts its trail's front, which has a test of its own.
        builder.Template(0).interpolation = false;
        return builder;
    }

    static std::map<int, Shown> Walk(CKyrelEmitter& leaf) {
        std::map<int, Shown> out;
        GetContext().SetEmitter(&leaf);
        EXPECT_EQ(leaf.BeginRender(0, nullptr), CKyrelEmitter::kDone);
        RENDER_LOCKER& locker = leaf.render_locker;
        const float second_scale =
            locker.dimension->render_position != nullptr ? locker.dimension->render_position->second_scale : 1.0f;
        while (const auto* p = reinterpret_cast<const KYREL_PARTICLE*>(locker.dimension->GetNextParticle())) {
            out[locker.particle_index] = {{p->x, p->y, p->z}, p->size * 0.5f / second_scale, p->colour};
        }
        leaf.EndRender(0);
        return out;
    }

    // The records of type 0 built straight by the ribbon builder, from an empty record list.
    static std::vector<KYREL_PARTICLE_SORT_2D> Build(CKyrelEmitter& leaf, bool bounds, int* visited = nullptr) {
        CParticleSorter& sorter = GetSorter();
        // An empty list: every record must be made room for by the append itself.
        sorter.quads.clear();
        sorter.quad_count = 0;
        sorter.particle_count = 0;
        GetContext().SetEmitter(&leaf);
        EXPECT_EQ(leaf.BeginRender(0, nullptr), CKyrelEmitter::kDone);
        RENDER_LOCKER& locker = leaf.render_locker;
        locker.record_count = 0;
        GetContext().active_locker = &locker;
        sorter.CreateTrailVertexes(&leaf, locker.dimension, &locker, 0, bounds);
        EXPECT_EQ(locker.record_count, sorter.quad_count);
        leaf.EndRender(0);
        GetContext().active_locker = nullptr;
        if (visited != nullptr) {
            *visited = sorter.particle_count;
        }
        last_places.assign(sorter.ribbon_places.begin(), sorter.ribbon_places.begin() + sorter.quad_count);
        return {sorter.quads.begin(), sorter.quads.begin() + sorter.quad_count};
    }
    /// The places on their ribbons of the records the last `Build` made, record by record.
    static inline std::vector<RIBBON_PLACE> last_places;

    static float RibbonLength(int slot) {
        float length = 0.0f;
        std::memcpy(&length, GetContext().temporary2.data() + sizeof(float) * static_cast<size_t>(slot), sizeof(float));
        return length;
    }
};

void ExpectNear(const KYREL_POSITION& got, const CPointVector3& want) {
    EXPECT_NEAR(got.x, want.x, kTolerance);
    EXPECT_NEAR(got.y, want.y, kTolerance);
    EXPECT_NEAR(got.z, want.z, kTolerance);
}
void ExpectNear(const CPointVector3& got, const CPointVector3& want) {
    ExpectNear(KYREL_POSITION{got.x, got.y, got.z}, want);
}

// A straight flat trail along -x from its particle: 10 (the head), 20, 20, or the same with the tail cut back
// to 5 of its 20. Corners 0 and 3 lie on the side (0, -1) x half width, as the ribbon's normal along +x is.
TEST_F(RibbonRecords, AContinuousFlatTrailIsCutToItsHeadAndTail) {
    struct Case {
        const char* name;
        float tail;
        // Per record from the tail: trailing and leading x (from the particle), length and start.
        float trailing[3];
        float leading[3];
        float length[3];
        float start[3];
        float total;
    };
    const Case cases[] = {
        {"whole tail", 20.0f, {-50, -30, -10}, {-30, -10, 0}, {20, 20, 10}, {0.00001f, 20, 40}, 50},
        // Drawn at its full 20, the tail record's trailing corners lie a quarter of the way from its leading ones.
        {"tail of 5", 5.0f, {-35, -30, -10}, {-30, -10, 0}, {5, 20, 10}, {0.00001f, 5, 25}, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEmitter live(TrailFountain(true));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        ASSERT_GT(live.LiveCount(0), 1);
        const CPointVector3 full{-20.0f, 0.0f, 0.0f};
        for (uint32_t slot : live.LiveSlots(0)) {
            MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-c.tail, 0, 0}}, &full);
        }
        const std::map<int, Shown> shown = Walk(live.emitter);
        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        const std::vector<RIBBON_PLACE> places = last_places;
        ASSERT_EQ(records.size(), 3 * shown.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const KYREL_PARTICLE_SORT_2D& r = records[i];
            const size_t k = i % 3;
            ASSERT_EQ(shown.count(r.particle_index), 1u);
            const Shown& s = shown.at(r.particle_index);
            const CPointVector3 side{0.0f, -s.half_width, 0.0f};
            const CPointVector3 lead = s.position + CPointVector3(c.leading[k], 0, 0);
            const CPointVector3 trail = s.position + CPointVector3(c.trailing[k], 0, 0);
            ExpectNear(r.corners[0], lead + side);
            ExpectNear(r.corners[1], lead - side);
            ExpectNear(r.corners[2], trail - side);
            ExpectNear(r.corners[3], trail + side);
            EXPECT_NEAR(r.ribbon_length, c.length[k], kTolerance);
            EXPECT_NEAR(places[i].start, c.start[k], kTolerance);
            EXPECT_GT(places[i].start, 0.0f);
            EXPECT_EQ(places[i].segment, static_cast<int>(k));
            EXPECT_EQ(r.colour, s.colour);
            EXPECT_EQ(r.index_in_group, static_cast<int>(i));
            ExpectNear(r.centre, (lead + trail) * 0.5f);
            EXPECT_NEAR(RibbonLength(r.particle_index), c.total, kTolerance);
        }
    }
}

// A separated trail makes each quad across its own segment: on a bend the quads of neighbouring segments no
// longer share their corners.
TEST_F(RibbonRecords, ASeparatedTrailGivesEachSegmentItsOwnQuad) {
    LiveEmitter live(TrailFountain(false));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    // Head 10 along -x, then 20 along -y: a right-angle bend.
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10, 0, 0}, {0, -20, 0}});
    }
    const std::map<int, Shown> shown = Walk(live.emitter);
    const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
    const std::vector<RIBBON_PLACE> places = last_places;
    ASSERT_EQ(records.size(), 2 * shown.size());
    for (size_t i = 0; i + 1 < records.size(); i += 2) {
        const Shown& s = shown.at(records[i].particle_index);
        const float w = s.half_width;
        const CPointVector3 p = s.position;
        // Tail piece: from p + (-10, -20) up to p + (-10, 0), so its side is (1, 0) x w.
        const KYREL_PARTICLE_SORT_2D& tail = records[i];
        ExpectNear(tail.corners[0], p + CPointVector3(-10 + w, 0, 0));
        ExpectNear(tail.corners[1], p + CPointVector3(-10 - w, 0, 0));
        ExpectNear(tail.corners[2], p + CPointVector3(-10 - w, -20, 0));
        ExpectNear(tail.corners[3], p + CPointVector3(-10 + w, -20, 0));
        EXPECT_NEAR(tail.ribbon_length, 20.0f, kTolerance);
        EXPECT_NEAR(places[i].start, kRibbonFirstStart, 1e-7f);
        // Head piece: from p + (-10, 0) to p along +x, side (0, -1) x w.
        const KYREL_PARTICLE_SORT_2D& head = records[i + 1];
        ExpectNear(head.corners[0], p + CPointVector3(0, -w, 0));
        ExpectNear(head.corners[1], p + CPointVector3(0, w, 0));
        ExpectNear(head.corners[2], p + CPointVector3(-10, w, 0));
        ExpectNear(head.corners[3], p + CPointVector3(-10, -w, 0));
        EXPECT_NEAR(head.ribbon_length, 10.0f, kTolerance);
        EXPECT_NEAR(places[i + 1].start, 20.0f, kTolerance);
        EXPECT_NEAR(RibbonLength(head.particle_index), 30.0f, kTolerance);
    }
}

// Under another axis convention the corners go out in the host's axes, while the centre, which the camera
// distance is measured from, stays in ours. A particle without segments adds no record but is visited.
TEST_F(RibbonRecords, CornersAreConvertedAndCentresAreNotAndEmptyChainsAddNothing) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    const std::vector<uint32_t> slots = live.LiveSlots(0);
    ASSERT_GT(slots.size(), 2u);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i == 0) {
            set.trails[slots[i]].DestroyTrailData();
        } else {
            MakeChain(set.trails[slots[i]], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
        }
    }
    const std::vector<KYREL_PARTICLE_SORT_2D> plain = Build(live.emitter, false);
    for (const KYREL_PARTICLE_SORT_2D& r : plain) {
        EXPECT_NE(r.particle_index, static_cast<int>(slots[0]));
    }

    // Every chain was put back as it was: a second build gives the same records.
    for (size_t i = 1; i < slots.size(); ++i) {
        EXPECT_EQ(set.trails[slots[i]].count, 3);
        EXPECT_NEAR(set.trails[slots[i]].length, 50.0f, kTolerance);
    }
    constexpr int kConvention = KYREL_AXIS_pZpXpY;
    GetContext().inverse_axis = kConvention;
    int visited = 0;
    const std::vector<KYREL_PARTICLE_SORT_2D> turned = Build(live.emitter, false, &visited);
    EXPECT_EQ(visited, static_cast<int>(slots.size()));
    ASSERT_EQ(turned.size(), plain.size());
    ASSERT_EQ(plain.size(), 3 * (slots.size() - 1));
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(turned[i].centre, plain[i].centre);
        for (int k = 0; k < 4; ++k) {
            KYREL_POSITION want = plain[i].corners[k];
            function_correct_axis[kConvention](&want);
            EXPECT_TRUE(Same(turned[i].corners[k], want));
        }
    }
}

// A ribbon in space with two upright surfaces: the second stands at the start angle + 90 degrees. Drawn, every
// piece is split along the ribbon into halves, the halves split off carrying the negated start; the bounding box
// gets the whole pieces.
TEST_F(RibbonRecords, ManySurfacesAreSplitIntoHalvesButNotForTheBox) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    CParticlesLib& type = *set.particles;
    type.flags.shape_3d = true;
    type.surface.plane_mode = TB_PROPERTIES::kPlaneUpright;
    type.surface.surface_count = 2;
    type.surface.start_angle = 0.0f;
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
    }
    const std::map<int, Shown> shown = Walk(live.emitter);
    const size_t particles = shown.size();
    const std::vector<KYREL_PARTICLE_SORT_2D> whole = Build(live.emitter, true);
    const std::vector<RIBBON_PLACE> whole_places = last_places;
    const std::vector<KYREL_PARTICLE_SORT_2D> halves = Build(live.emitter, false);
    const std::vector<RIBBON_PLACE> half_places = last_places;
    ASSERT_EQ(whole.size(), particles * 3 * 2);
    ASSERT_EQ(halves.size(), particles * 3 * 2 * 2);
    constexpr size_t kPerParticle = 6;
    for (size_t p = 0; p < particles; ++p) {
        for (size_t i = 0; i < kPerParticle; ++i) {
            SCOPED_TRACE(p * kPerParticle + i);
            const KYREL_PARTICLE_SORT_2D& w = whole[p * kPerParticle + i];
            const KYREL_PARTICLE_SORT_2D& kept = halves[p * 2 * kPerParticle + i];
            const KYREL_PARTICLE_SORT_2D& split = halves[p * 2 * kPerParticle + kPerParticle + i];
            const Shown& s = shown.at(w.particle_index);
            // Surface 0 lies in the plane of x and y, surface 1 in that of x and z.
            const int surface = static_cast<int>(i / 3);
            EXPECT_EQ(whole_places[p * kPerParticle + i].surface, surface);
            for (const KYREL_POSITION& corner : w.corners) {
                const float off_y = std::fabs(corner.y - s.position.y);
                const float off_z = std::fabs(corner.z - s.position.z);
                EXPECT_NEAR(surface == 0 ? off_y : off_z, s.half_width, kTolerance);
                EXPECT_NEAR(surface == 0 ? off_z : off_y, 0.0f, kTolerance);
            }
            const KYREL_POSITION lead_middle{(w.corners[0].x + w.corners[1].x) * 0.5f,
                                             (w.corners[0].y + w.corners[1].y) * 0.5f,
                                             (w.corners[0].z + w.corners[1].z) * 0.5f};
            ExpectNear(kept.corners[1], {w.corners[1].x, w.corners[1].y, w.corners[1].z});
            ExpectNear(kept.corners[2], {w.corners[2].x, w.corners[2].y, w.corners[2].z});
            ExpectNear(kept.corners[0], {lead_middle.x, lead_middle.y, lead_middle.z});
            ExpectNear(split.corners[0], {w.corners[0].x, w.corners[0].y, w.corners[0].z});
            ExpectNear(split.corners[3], {w.corners[3].x, w.corners[3].y, w.corners[3].z});
            ExpectNear(split.corners[1], {lead_middle.x, lead_middle.y, lead_middle.z});
            const float start = whole_places[p * kPerParticle + i].start;
            EXPECT_EQ(half_places[p * 2 * kPerParticle + i].start, start);
            EXPECT_EQ(half_places[p * 2 * kPerParticle + kPerParticle + i].start, -start);
            EXPECT_EQ(split.ribbon_length, w.ribbon_length);
            EXPECT_EQ(split.particle_index, w.particle_index);
            EXPECT_EQ(split.index_in_group, static_cast<int>(p * 2 * kPerParticle + kPerParticle + i));
        }
        // The tail piece of each surface starts the ribbon, and its half carries the negated mark.
        EXPECT_EQ(half_places[p * 2 * kPerParticle + kPerParticle].start, -kRibbonFirstStart);
    }
}

// With a position scale of 2 the ribbon doubles about the particle's end, not about the emitter.
TEST_F(RibbonRecords, APositionScaleGrowsTheRibbonAboutTheParticle) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    ASSERT_NE(set.render_position, nullptr);
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
    }
    const std::map<int, Shown> before = Walk(live.emitter);
    const std::vector<KYREL_PARTICLE_SORT_2D> plain = Build(live.emitter, false);
    set.render_position->scale *= 2.0f;
    const std::map<int, Shown> after = Walk(live.emitter);
    const std::vector<KYREL_PARTICLE_SORT_2D> doubled = Build(live.emitter, false);
    ASSERT_EQ(doubled.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        const CPointVector3 p0 = before.at(plain[i].particle_index).position;
        const CPointVector3 p1 = after.at(plain[i].particle_index).position;
        for (int k = 0; k < 4; ++k) {
            const CPointVector3 c{plain[i].corners[k].x, plain[i].corners[k].y, plain[i].corners[k].z};
            ExpectNear(doubled[i].corners[k], p1 + (c - p0) * 2.0f);
        }
        EXPECT_NEAR(doubled[i].ribbon_length, plain[i].ribbon_length, kTolerance);
    }
}

// A beam places its path's chain on every particle: a path 100 long in 5 pieces gives pieces 20 long, ending
// at the particle, or starting there when the beam is anchored at its start. The chain is the same afterwards.
TEST_F(RibbonRecords, ABeamLaysItsPathOnEveryParticle) {
    for (const bool anchored : {false, true}) {
        SCOPED_TRACE(anchored);
        LiveEmitter live(TrailFountain(true));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        BEAM_PATH& path = LayStraightBeam(set, anchored);
        constexpr int kPieces = kStraightBeamPieces;

        const std::map<int, Shown> shown = Walk(live.emitter);
        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        ASSERT_EQ(records.size(), kPieces * shown.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const KYREL_PARTICLE_SORT_2D& r = records[i];
            const Shown& s = shown.at(r.particle_index);
            const float end = anchored ? 100.0f : 0.0f;
            const float trailing = end - 100.0f + 20.0f * static_cast<float>(i % kPieces);
            ExpectNear(r.corners[3], s.position + CPointVector3(trailing, -s.half_width, 0.0f));
            ExpectNear(r.corners[0], s.position + CPointVector3(trailing + 20.0f, -s.half_width, 0.0f));
            EXPECT_NEAR(r.ribbon_length, 20.0f, kTolerance);
            EXPECT_NEAR(RibbonLength(r.particle_index), 100.0f, kTolerance);
        }
        EXPECT_EQ(path.trail.count, kPieces);
        EXPECT_NEAR(path.trail.length, 100.0f, kTolerance);
        path.trail.DestroyTrailData();
    }
}

// Where a ribbon piece's centre line crosses its leading and its trailing edge.
CPointVector3 LeadMiddle(const KYREL_PARTICLE_SORT_2D& r) {
    return {(r.corners[0].x + r.corners[1].x) * 0.5f, (r.corners[0].y + r.corners[1].y) * 0.5f,
            (r.corners[0].z + r.corners[1].z) * 0.5f};
}
CPointVector3 TrailMiddle(const KYREL_PARTICLE_SORT_2D& r) {
    return {(r.corners[3].x + r.corners[2].x) * 0.5f, (r.corners[3].y + r.corners[2].y) * 0.5f,
            (r.corners[3].z + r.corners[2].z) * 0.5f};
}

// A beam turns about its particle: flat, by minus the particle's angle when it turns with the particle, or to the
// polar angle of the particle's direction when it follows it; in space by the matrix of the particle's turn.
TEST_F(RibbonRecords, ABeamTurnsAboutItsParticle) {
    struct Case {
        const char* name;
        bool space;
        bool with_particle;
        bool follow;
        // Where the path, which runs along -x unturned, runs from the particle.
        CPointVector3 along;
    };
    const Case cases[] = {
        // -(90 degrees) takes -x to +y.
        {"flat, with the particle's angle of 90", false, true, false, {0, 1, 0}},
        // The direction (0, 1) has the polar angle 90 degrees, which takes -x to -y.
        {"flat, along the direction (0, 1)", false, false, true, {0, -1, 0}},
        // A quarter turn about z: the first row of its matrix, (0, -1, 0), carries the path's x.
        {"in space, by a quarter turn about z", true, true, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEmitter live(TrailFountain(true));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        LayStraightBeam(set);
        // Not laid into a scene, which would turn the ribbon again as it turns the particle's quad.
        set.particle_system->flat_in_3d = false;
        CParticlesLib& type = *set.particles;
        type.rotate_with_particle = c.with_particle;
        type.beam_config.follow_direction = c.follow;
        type.flags.shape_3d = c.space;
        type.surface.plane_mode = TB_PROPERTIES::kPlaneUpright;
        type.surface.surface_count = 1;
        const float half = std::sqrt(0.5f);
        for (uint32_t slot : live.LiveSlots(0)) {
            set.main[slot].angle = 90.0f;
            // Heading along +y, for a set that keeps no direction array.
            set.main[slot].direction1 = 0.5f * 3.14159265f;
            set.main[slot].orientation = {0.0f, 0.0f, half, half};
            if (slot < set.orientation_direction.size()) {
                set.orientation_direction[slot] = {0.0f, 1.0f, 0.0f};
            }
        }
        const std::map<int, Shown> shown = Walk(live.emitter);
        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        ASSERT_EQ(records.size(), 5 * shown.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const KYREL_PARTICLE_SORT_2D& r = records[i];
            const CPointVector3 p = shown.at(r.particle_index).position;
            const float trailing = 100.0f - 20.0f * static_cast<float>(i % 5);
            ExpectNear(TrailMiddle(r), p + c.along * trailing);
            ExpectNear(LeadMiddle(r), p + c.along * (trailing - 20.0f));
        }
        set.beam_path->trail.DestroyTrailData();
    }
}

// A beam that grows along its path is drawn from the path's start up to the growing tip, which moves the
// particle's end of the ribbon: two whole pieces and the share of the third that the particle's age has grown.
TEST_F(RibbonRecords, AGrowingBeamRunsFromItsStartToItsTip) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    BEAM_PATH& path = LayStraightBeam(set);
    set.particles->beam_config.grow_along_path = true;
    uint32_t oldest = 0;
    for (uint32_t slot : live.LiveSlots(0)) {
        oldest = std::max(oldest, set.main[slot].TotalLife() - set.main[slot].life_left);
    }
    // The first two pieces are whole before any particle is born, the third once the oldest is 100 ms older.
    const int third = static_cast<int>(oldest + 100);
    path.growth_times = {-100, -100, third, third + 1, third + 2};
    const std::map<int, Shown> shown = Walk(live.emitter);
    const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
    ASSERT_EQ(records.size(), 3 * shown.size());
    for (size_t i = 0; i < records.size(); i += 3) {
        SCOPED_TRACE(i);
        const int slot = records[i].particle_index;
        const PARTICLE_MAIN& main = set.main[static_cast<size_t>(slot)];
        const double age = static_cast<double>(main.TotalLife() - main.life_left);
        const float tip = static_cast<float>((age + 100.0) / (third + 100.0)) * 20.0f;
        const CPointVector3 p = shown.at(slot).position;
        ExpectNear(TrailMiddle(records[i]), p + CPointVector3(-100.0f, 0.0f, 0.0f));
        ExpectNear(LeadMiddle(records[i + 2]), p + CPointVector3(-60.0f + tip, 0.0f, 0.0f));
        EXPECT_NEAR(RibbonLength(slot), 40.0f + tip, kTolerance);
    }
    // The chain is whole again for the next particle and the next build.
    EXPECT_EQ(path.trail.count, 5);
    EXPECT_NEAR(path.trail.length, 100.0f, kTolerance);
    path.trail.DestroyTrailData();
}

// A beam with noise of its own per particle shakes by the particle's age: a seed of 100 times the number of noise
// periods it has lived, plus its slot and the type's seed offset; a rate of 0 keeps the first noise.
TEST_F(RibbonRecords, ABeamShakesByItsOwnNoiseSeed) {
    for (const float rate : {10.0f, 0.0f}) {
        SCOPED_TRACE(rate);
        LiveEmitter live(TrailFountain(true));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        BEAM_PATH& path = LayStraightBeam(set);
        CParticlesLib& type = *set.particles;
        BEAM_CONFIG& config = type.beam_config;
        config.noise = true;
        config.common_noise = false;
        config.noise_interpolation = false;
        config.noise_rate = rate;
        config.amplitude_a = 8;
        config.amplitude_b = 8;
        type.seed_offset = 7;
        const std::map<int, Shown> shown = Walk(live.emitter);
        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        ASSERT_EQ(records.size(), 5 * shown.size());
        std::set<float> shapes;
        for (size_t i = 0; i < records.size(); i += 5) {
            const int slot = records[i].particle_index;
            SCOPED_TRACE(slot);
            const PARTICLE_MAIN& main = set.main[static_cast<size_t>(slot)];
            const uint32_t age = main.TotalLife() - main.life_left;
            const unsigned int periods = rate > 0.0f ? age / 100u : 0u;
            const float fraction = rate > 0.0f ? static_cast<float>(age % 100u) / 100.0f : 0.0f;
            path.RefreshNoise(&config, 100u * periods + static_cast<unsigned int>(slot) + 7u, fraction, false);
            // The chain that seed gives, laid from the particle.
            CPointVector3 point = shown.at(slot).position;
            std::vector<CPointVector3> points{point};
            for (int index = path.trail.first; index != PARTICLE_TRAIL::kNone;) {
                point += PARTICLE_TRAIL::Segment(index).vector;
                points.push_back(point);
                index = PARTICLE_TRAIL::Segment(index).next;
            }
            ASSERT_EQ(points.size(), 6u);
            for (size_t k = 0; k < 5; ++k) {
                ExpectNear(TrailMiddle(records[i + k]), points[5 - k]);
            }
            ExpectNear(LeadMiddle(records[i + 4]), points[0]);
            shapes.insert(points[2].y - shown.at(slot).position.y);
        }
        // Particles of other slots shake otherwise.
        EXPECT_GT(shapes.size(), 1u);
        path.trail.DestroyTrailData();
    }
}

// An interpolated particle is drawn behind where it is; its trail starts where it is drawn, the front cut
// away by the distance between the two.
TEST_F(RibbonRecords, AnInterpolatedTrailLosesItsFrontUpToWhereItsParticleIsDrawn) {
    EffectBuilder builder = TrailFountain(true);
    builder.Template(0).interpolation = true;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    ASSERT_NE(set.render_position, nullptr);
    ASSERT_EQ(set.render_position->scale, 1.0f);
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
    }
    const std::map<int, Shown> shown = Walk(live.emitter);
    const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
    int cut_back = 0;
    for (const auto& [slot, s] : shown) {
        SCOPED_TRACE(slot);
        KYREL_POSITION now{};
        set.render_position->GetParticlePosition(&set.main[static_cast<size_t>(slot)], &now);
        const float cut = Length(CPointVector3(now.x, now.y, now.z) - s.position);
        const float expected = cut > 0.001f ? 50.0f - cut : 50.0f;
        cut_back += cut > 0.001f ? 1 : 0;
        EXPECT_NEAR(RibbonLength(slot), expected, kTolerance);
        EXPECT_EQ(set.trails[static_cast<size_t>(slot)].count, 3);
    }
    EXPECT_GT(cut_back, 0);
    EXPECT_FALSE(records.empty());
}

// Pieces without length or direction still give finite corners, in either mode.
TEST_F(RibbonRecords, PiecesWithoutLengthGiveFiniteCorners) {
    for (const bool continuous : {true, false}) {
        SCOPED_TRACE(continuous);
        LiveEmitter live(TrailFountain(continuous));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        const CPointVector3 none{};
        for (uint32_t slot : live.LiveSlots(0)) {
            MakeChain(set.trails[slot], {{0, 0, 0}, {-20, 0, 0}, {0, 0, 0}}, &none);
        }
        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        ASSERT_FALSE(records.empty());
        for (const RIBBON_PLACE& place : last_places) {
            EXPECT_TRUE(std::isfinite(place.start));
        }
        for (const KYREL_PARTICLE_SORT_2D& r : records) {
            for (const KYREL_POSITION& c : r.corners) {
                EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
            }
            EXPECT_TRUE(std::isfinite(r.ribbon_length));
            EXPECT_TRUE(std::isfinite(r.centre.x) && std::isfinite(r.centre.y));
        }
    }
}

// A flat emitter's ribbon in a 3-D scene is laid as the quad of its particle is, by every facing of the scene,
// wherever the emitter stands: its head ends at the quad's centre and every corner lies in the quad's plane.
TEST_F(RibbonRecords, AFlatRibbonInASceneLiesWhereItsParticlesQuadIs) {
    for (int scene = 0; scene < kSceneOrientationCount; ++scene) {
        SCOPED_TRACE(scene);
        LiveEmitter live(TrailFountain(true));
        ASSERT_TRUE(live.Loaded());
        live.Run(300.0, 33.0);
        CDimension& set = *live.Set(0);
        set.particle_system->flat_in_3d = true;
        set.render_temp.scene_index = scene;
        // A turned set, particles turned their own way and moving along a slant, an axis across the view: every
        // facing turns the quads, and the one along the direction turns the direction too.
        set.render_temp.orientation = {0.2f, 0.3f, 0.1f, 0.927362f};
        set.render_temp.orientation_axis = {0.6f, 0.8f, 0.0f};
        set.render_temp.last_particle_quaternion.x = 100.0f;
        live.emitter.x = 30.0f;
        live.emitter.y = -20.0f;
        live.emitter.z = 50.0f;
        for (uint32_t slot : live.LiveSlots(0)) {
            MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
            set.main[slot].orientation = {0.1f, -0.4f, 0.3f, 0.860233f};
            if (slot < set.orientation_direction.size()) {
                set.orientation_direction[slot] = {0.3f, 0.5f, -0.8f};
            }
        }
        // The quads as the quad builder faces them.
        std::map<int, PARTICLE_RECT> quads;
        std::map<int, CPointVector3> centres;
        GetContext().SetEmitter(&live.emitter);
        ASSERT_EQ(live.emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
        RENDER_LOCKER& locker = live.emitter.render_locker;
        GetContext().active_locker = &locker;
        while (const auto* p = reinterpret_cast<const KYREL_PARTICLE*>(set.GetNextParticle())) {
            const KYREL_PARTICLE particle{p->x, p->y, p->z, p->size, p->size_factor, p->angle, p->colour};
            GetParticleVertexes(&particle, nullptr, &quads[locker.particle_index], &centres[locker.particle_index]);
        }
        live.emitter.EndRender(0);
        GetContext().active_locker = nullptr;

        const std::vector<KYREL_PARTICLE_SORT_2D> records = Build(live.emitter, false);
        ASSERT_EQ(records.size(), 3 * centres.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const KYREL_PARTICLE_SORT_2D& r = records[i];
            const PARTICLE_RECT& quad = quads.at(r.particle_index);
            const CPointVector3 q0{quad.corners[0].x, quad.corners[0].y, quad.corners[0].z};
            const CPointVector3 q1{quad.corners[1].x, quad.corners[1].y, quad.corners[1].z};
            const CPointVector3 q3{quad.corners[3].x, quad.corners[3].y, quad.corners[3].z};
            const CPointVector3 normal = Cross(q1 - q0, q3 - q0) * (1.0f / Length(Cross(q1 - q0, q3 - q0)));
            for (const KYREL_POSITION& c : r.corners) {
                EXPECT_NEAR(Dot(CPointVector3(c.x, c.y, c.z) - q0, normal), 0.0f, kTolerance);
            }
            if (i % 3 == 2) {
                const CPointVector3 end{(r.corners[0].x + r.corners[1].x) * 0.5f,
                                        (r.corners[0].y + r.corners[1].y) * 0.5f,
                                        (r.corners[0].z + r.corners[1].z) * 0.5f};
                ExpectNear(end, centres.at(r.particle_index));
            }
        }
    }
}

// The bounding box sees the ribbon the drawing will draw, and leaves it so: the pieces the tail lost and the
// remembered normals are the drawing's to use and to free.
TEST_F(RibbonRecords, TheBoxLeavesTheDrawingItsKeptPiecesAndNormals) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    const std::vector<uint32_t> slots = live.LiveSlots(0);
    for (uint32_t slot : slots) {
        PARTICLE_TRAIL& trail = set.trails[slot];
        MakeChain(trail, {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}, {0, -20, 0}});
        float cut = 20.0f;
        ASSERT_TRUE(trail.TurnTail(cut, true));
        trail.half_width = PARTICLE_TRAIL::kNoHalfWidth;
    }
    const std::vector<KYREL_PARTICLE_SORT_2D> box = Build(live.emitter, true);
    for (uint32_t slot : slots) {
        EXPECT_EQ(set.trails[slot].deleted_count, 1);
        EXPECT_EQ(set.trails[slot].half_width, PARTICLE_TRAIL::kNoHalfWidth);
        EXPECT_EQ(set.trails[slot].normal_memory[0], CPointVector());
    }
    const std::vector<KYREL_PARTICLE_SORT_2D> drawn = Build(live.emitter, false);
    ASSERT_EQ(drawn.size(), box.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(Same(drawn[i].corners[k], box[i].corners[k]));
        }
    }
    for (uint32_t slot : slots) {
        EXPECT_EQ(set.trails[slot].deleted_count, 0);
        EXPECT_NE(set.trails[slot].half_width, PARTICLE_TRAIL::kNoHalfWidth);
    }
}

// The ribbon lengths keep room beyond the slots in use: while a trail fountain's slot count creeps up, a frame
// does not make the room anew.
TEST_F(RibbonRecords, RibbonLengthsOutgrowACreepingSlotCount) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    CParticleSorter& sorter = GetSorter();
    sorter.CreateParticleList(&live.emitter, false);
    const int used = set.used;
    ASSERT_LT(static_cast<size_t>(used), set.main.size());
    const unsigned char* room = GetContext().temporary2.data();
    ASSERT_NE(room, nullptr);
    // One slot more, as when a particle is born while the dead still keep their fading trails.
    set.used = used + 1;
    sorter.CreateParticleList(&live.emitter, false);
    EXPECT_EQ(GetContext().temporary2.data(), room);
    set.used = used;
}

// Gathering counts the records of ribbon types and draws them as one group.
TEST_F(RibbonRecords, GatheringPutsATrailTypesRecordsIntoItsGroup) {
    LiveEmitter live(TrailFountain(true));
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 33.0);
    CDimension& set = *live.Set(0);
    for (uint32_t slot : live.LiveSlots(0)) {
        MakeChain(set.trails[slot], {{-10, 0, 0}, {-20, 0, 0}, {-20, 0, 0}});
    }
    const int live_count = live.LiveCount(0);
    CParticleSorter& sorter = GetSorter();
    sorter.CreateParticleList(&live.emitter, false);
    ASSERT_EQ(sorter.group_count, 1);
    EXPECT_EQ(sorter.quad_count, 3 * live_count);
    EXPECT_EQ(sorter.particle_count, live_count);
    EXPECT_EQ(sorter.groups[0].record_count, sorter.quad_count);
    EXPECT_EQ(sorter.groups[0].first_ribbon_length, 0);
    EXPECT_GE(static_cast<int>(sorter.sorted.size()), sorter.quad_count);
}

}  // namespace
}  // namespace Quenvaro

// Mesh beams: the emitter's path, the pieces laid along it and the ribbon vertices and texture coordinates
// built for them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/particle_type.h"
#include "emitter/emitter_mesh_beams.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "foundation/random.h"
#include "items/beam_trail_settings.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

EffectBuilder MeshBeam(int type_mode = CParticlesLib::kModeMeshBeam) {
    EffectBuilder builder;
    builder.Template(0).ParticleType(0).type_mode = type_mode;
    return builder;
}

BeamObject* Beam(LiveEmitter& live) {
    return live.emitter.GetBeamObject(live.Set(0));
}

BEAM_PROPERTIES& Properties(LiveEmitter& live) {
    return live.Set(0)->particles->beam;
}

// Breaks the beam at random distances along its path and moves each break up to `amplitude` sideways.
void BreakAtRandom(LiveEmitter& live, int amplitude) {
    BEAM_PROPERTIES& properties = Properties(live);
    properties.noise = true;
    properties.fixed_break_distance = false;
    properties.noise_amplitude = amplitude;
}

// A straight path 600 long along +x.
constexpr KYREL_POSITION kStraightPath[] = {{0, 0, 0}, {600, 0, 0}};

void Expect(const KYREL_POSITION& p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

TEST(MeshBeams, TheEmitterPathKnowsItsLengthsBothWays) {
    LiveEmitter plain(MeshBeam(CParticlesLib::kModeParticles));
    ASSERT_TRUE(plain.Loaded());
    const KYREL_POSITION points[] = {{0, 0, 0}, {300, 0, 0}, {300, 400, 0}};
    EXPECT_FALSE(plain.emitter.SetBeamPath(3, points));

    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    EXPECT_FLOAT_EQ(live.emitter.beam_path_length, 700.0f);
    const std::vector<BEAM_PATH_POINT>& forward = live.emitter.GetBeamPath(false);
    const float lengths[] = {300, 400, 0};
    const float cumulative[] = {300, 700, 700};
    ASSERT_EQ(forward.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(forward[k].length, lengths[k]);
        EXPECT_FLOAT_EQ(forward[k].cumulative, cumulative[k]);
    }
    const std::vector<BEAM_PATH_POINT>& reversed = live.emitter.GetBeamPath(true);
    const float reversed_lengths[] = {400, 300, 0};
    const float reversed_cumulative[] = {400, 700, 700};
    ASSERT_EQ(reversed.size(), 3u);
    EXPECT_EQ(reversed[0].y, 400.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(reversed[k].length, reversed_lengths[k]);
        EXPECT_FLOAT_EQ(reversed[k].cumulative, reversed_cumulative[k]);
    }
}

TEST(MeshBeams, PiecesAreLaidAlongThePathByMode) {
    struct Case {
        const char* name;
        bool whole;
        int mode;
        int limit;
        uint32_t length;
        int gap;
        int offset;
        std::vector<std::pair<float, float>> pieces;
    };
    const Case cases[] = {
        {"whole path", true, 1, 0, 100, 50, 0, {{0, 400}}},
        {"whole pieces", false, 1, 0, 100, 50, 0, {{0, 100}, {150, 250}}},
        {"with the partial one", false, 0, 0, 100, 50, 0, {{0, 100}, {150, 250}, {300, 400}}},
        {"limit of one", false, 0, 1, 100, 50, 0, {{0, 100}}},
        {"from an offset", false, 1, 0, 100, 50, 50, {{50, 150}, {200, 300}}},
        {"an offset past the end", false, 0, 0, 100, 50, 500, {}},
        {"pieces and gaps of nothing", false, 0, 0, 0, 0, 0, {}},
        {"a gap eating the piece", false, 0, 0, 100, -100, 0, {}},
    };
    for (const Case& c : cases) {
        LiveEmitter live(MeshBeam());
        ASSERT_TRUE(live.Loaded());
        BEAM_PROPERTIES& properties = Properties(live);
        properties.whole_path = c.whole;
        properties.path_mode = c.mode;
        properties.segment_limit = c.limit;
        properties.segment_length = c.length;
        properties.gap_length = c.gap;
        properties.start_offset = c.offset;
        const KYREL_POSITION points[] = {{0, 0, 0}, {400, 0, 0}};
        ASSERT_TRUE(live.emitter.SetBeamPath(2, points));
        BeamObject* beam = Beam(live);
        ASSERT_EQ(beam->segment_count, static_cast<int>(c.pieces.size())) << c.name;
        for (size_t k = 0; k < c.pieces.size(); ++k) {
            EXPECT_FLOAT_EQ(beam->segment_list[k].first, c.pieces[k].first) << c.name << k;
            EXPECT_FLOAT_EQ(beam->segment_list[k].second, c.pieces[k].second) << c.name << k;
        }
    }
}

TEST(MeshBeams, AClosedLoopCountsItsClosingPiece) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BEAM_PROPERTIES& properties = Properties(live);
    properties.whole_path = false;
    properties.path_mode = BEAM_PROPERTIES::kPathClosedLoop;
    properties.segment_length = 100;
    properties.gap_length = 50;
    properties.start_offset = 0;
    // 200 along the open path and 141.42 back to the start.
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    BeamObject* beam = Beam(live);
    ASSERT_EQ(beam->segment_count, 2);
    EXPECT_FLOAT_EQ(beam->segment_list[1].first, 150.0f);
    EXPECT_FLOAT_EQ(beam->segment_list[1].second, 250.0f);
    // The second piece runs into the closing piece: its end lies on the line back to the start.
    BeamPath* path = beam->GetBeamPath(0);
    ASSERT_NE(path, nullptr);
    const BeamSegment& second = *path->segments[1];
    EXPECT_EQ(second.end.index, 2);
    const CPointVector3 end = second.end.GetPoint();
    EXPECT_NEAR(end.x, 100.0f - 50.0f / std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(end.y, 100.0f - 50.0f / std::sqrt(2.0f), 1e-2f);
}

TEST(MeshBeams, WithoutAPathTheBeamIsTheShortDefault) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BeamPath* path = Beam(live)->GetBeamPath(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->count, 2);
    EXPECT_FLOAT_EQ(path->length, 0.001f);
    EXPECT_FLOAT_EQ(path->points[1].x, 0.001f);
}

TEST(MeshBeams, RibbonVerticesFollowThePathWithMitersAtBends) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    Properties(live).whole_path = true;
    Properties(live).own_uv_length = true;
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    BeamObject* beam = Beam(live);
    ASSERT_EQ(beam->GetSegmentCount(0), 1);
    const BEAM_SURFACE_ENTRY before = beam->paths[0]->surfaces[0][0];
    // Width 10 and an overlap of 20: the ends reach 10 past the path.
    const std::span<const MESH_BEAM_SURFACE> surfaces = beam->BeginSegment(0, 0, 20.0f, 10.0f, 200.0f);
    ASSERT_EQ(surfaces.size(), 1u);
    const MESH_BEAM_SURFACE& s = surfaces[0];
    ASSERT_EQ(s.rows[0].size(), 3u);
    // The edges are the lines 5 beside each piece; at the bend they meet in the miter's corners.
    Expect(s.rows[0][0], -10.0f, -5.0f, "first row, start");
    Expect(s.rows[1][0], -10.0f, 5.0f, "second row, start");
    Expect(s.rows[0][1], 105.0f, -5.0f, "first row, bend");
    Expect(s.rows[1][1], 95.0f, 5.0f, "second row, bend");
    Expect(s.rows[0][2], 105.0f, 110.0f, "first row, end");
    Expect(s.rows[1][2], 95.0f, 110.0f, "second row, end");
    // U runs over the row's own length.
    const float row_length = 115.0f + 115.0f;
    EXPECT_FLOAT_EQ(s.u[0][0], 0.0f);
    EXPECT_NEAR(s.u[0][1], 115.0f / row_length, 1e-5f);
    EXPECT_NEAR(s.u[0][2], 1.0f, 1e-5f);
    beam->EndSegment(0, 0);
    const BEAM_SURFACE_ENTRY after = beam->paths[0]->surfaces[0][0];
    EXPECT_EQ(after.point.x, before.point.x);
    EXPECT_EQ(after.normal.y, before.normal.y);
}

TEST(MeshBeams, TheOlderMeshFormBuildsItsBeamPartFromTheSetsBeam) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    Properties(live).whole_path = true;
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    CMeshParticle mesh;
    const MESH_PART* part = mesh.CreateBeam(20.0f, 10.0f, 200.0f, live.emitter.GetBeamObject(live.Set(0)), 1);
    ASSERT_NE(part, nullptr);
    // Three columns of the two rows, as the ribbon is laid: two triangles between neighbouring columns.
    const float rows[6][2] = {{-10, -5}, {105, -5}, {105, 110}, {-10, 5}, {95, 5}, {95, 110}};
    ASSERT_EQ(mesh.positions.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(mesh.positions[k].x, rows[k][0], 1e-3f) << k;
        EXPECT_NEAR(mesh.positions[k].y, rows[k][1], 1e-3f) << k;
        // Each row's U runs over its own length, which both rows split in half at the bend.
        EXPECT_NEAR(mesh.uvs[k].x, 0.5f * static_cast<float>(k % 3), 1e-5f) << k;
        EXPECT_EQ(mesh.uvs[k].y, k < 3 ? 0.0f : 1.0f) << k;
    }
    EXPECT_EQ(part->triangles.size(), 4u);
    // The piece is taken out of the path again.
    EXPECT_FALSE(live.emitter.GetBeamObject(live.Set(0))->paths[0]->segments[0]->rendering);
}

TEST(MeshBeams, TextureCoordinatesOfARow) {
    const KYREL_POSITION row[] = {{0, 0, 0}, {30, 40, 0}, {30, 70, 0}};
    struct Case {
        bool own;
        float length;
        float start;
        float base;
        float u[3];
    };
    const Case cases[] = {
        {true, 999.0f, 0.0f, 0.0f, {0.0f, 50.0f / 80.0f, 1.0f}},
        {false, 100.0f, 0.0f, 0.0f, {0.0f, 0.5f, 0.8f}},
        // A piece's start counts from the path's start when the base is 0.
        {false, 100.0f, 150.0f, 0.0f, {1.5f, 2.0f, 2.3f}},
        {false, 100.0f, 150.0f, 150.0f, {0.0f, 0.5f, 0.8f}},
        // A texture of no length leaves u at 0 rather than dividing by it.
        {false, 0.0f, 10.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        CPointVector uv[3];
        FillUV_Beam(c.length, c.own, c.start, c.base, 3, uv, row, 1.0f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(uv[k].x, c.u[k], 1e-5f) << c.own << " " << c.length << " " << c.start << " " << k;
            EXPECT_EQ(uv[k].y, 1.0f);
        }
    }
}

TEST(MeshBeams, NoiseBreaksThePathSidewaysWithinTheAmplitude) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BreakAtRandom(live, 30);
    ASSERT_TRUE(live.emitter.SetBeamPath(2, kStraightPath));
    BeamObject* beam = Beam(live);
    ASSERT_EQ(beam->GetPathCount(), BeamObject::kNoiseVariants);
    for (int variant = 0; variant < 4; ++variant) {
        BeamPath* path = beam->GetBeamPath(variant);
        ASSERT_NE(path, nullptr);
        // The start, two to four breaks, the end.
        EXPECT_GE(path->count, 4);
        EXPECT_LE(path->count, 6);
        EXPECT_EQ(path->points[0].x, 0.0f);
        EXPECT_EQ(path->points[0].y, 0.0f);
        EXPECT_EQ(path->points[path->count - 1].x, 600.0f);
        float total = 0.0f;
        for (int k = 0; k < path->count; ++k) {
            EXPECT_LE(std::fabs(path->points[k].y), 30.0f) << variant << " " << k;
            if (k > 0) {
                EXPECT_GT(path->points[k].x, path->points[k - 1].x);
                total +=
                    std::hypot(path->points[k].x - path->points[k - 1].x, path->points[k].y - path->points[k - 1].y);
            }
        }
        EXPECT_NEAR(path->length, total, 1e-2f);
        EXPECT_NEAR(path->length_factor, total / 600.0f, 1e-5f);
    }
}

TEST(MeshBeams, AJaggedVariantPlacesEveryBreakBeforeDisplacingAny) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BreakAtRandom(live, 30);
    ASSERT_TRUE(live.emitter.SetBeamPath(2, kStraightPath));
    // The draws as the generator gives them: the count, every distance, then every sideways step, which
    // moves a break on a piece running along +x towards -y.
    SetRndIndex(4242);
    const int breaks = GetRndInt(2, 4);
    const float part = 600.0f / static_cast<float>(breaks + 1);
    std::vector<float> distances;
    distances.reserve(static_cast<size_t>(breaks));
    for (int i = 0; i < breaks; ++i) {
        const float centre = static_cast<float>(i + 1) * part;
        distances.push_back(GetRndFloat(centre - part / 3.0f, centre + part / 3.0f));
    }
    std::vector<int> sides;
    sides.reserve(static_cast<size_t>(breaks));
    for (int i = 0; i < breaks; ++i) {
        sides.push_back(GetRndInt(-30, 30));
    }
    SetRndIndex(4242);
    BeamPath* path = Beam(live)->GetBeamPath(0);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->count, breaks + 2);
    for (int i = 0; i < breaks; ++i) {
        EXPECT_NEAR(path->points[i + 1].x, distances[i], 1e-3f) << i;
        EXPECT_EQ(path->points[i + 1].y, static_cast<float>(-sides[i])) << i;
    }
}

TEST(MeshBeams, PointsBetweenBreaksAreCarriedOntoTheChordInDepthToo) {
    // Without amplitude the breaks stay on the path; the raised point between two of them is carried onto
    // the straight line joining them, its depth included.
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BreakAtRandom(live, 0);
    const KYREL_POSITION points[] = {{0, 0, 0}, {300, 0, 60}, {600, 0, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    for (int variant = 0; variant < BeamObject::kNoiseVariants; ++variant) {
        BeamPath* path = Beam(live)->GetBeamPath(variant);
        ASSERT_NE(path, nullptr);
        // The breaks lie on the path, where the depth is a fifth of the distance to the nearer end.
        int carried = -1;
        for (int k = 1; k + 1 < path->count; ++k) {
            const BEAM_PATH_POINT& p = path->points[k];
            if (std::fabs(p.z - 0.2f * std::min(p.x, 600.0f - p.x)) > 1e-2f) {
                ASSERT_EQ(carried, -1) << variant;
                carried = k;
            }
        }
        ASSERT_GT(carried, 0) << variant;
        const BEAM_PATH_POINT& a = path->points[carried - 1];
        const BEAM_PATH_POINT& b = path->points[carried];
        const BEAM_PATH_POINT& c = path->points[carried + 1];
        const CPointVector3 off =
            Cross(CPointVector3{b.x - a.x, b.y - a.y, b.z - a.z}, CPointVector3{c.x - a.x, c.y - a.y, c.z - a.z});
        EXPECT_NEAR(Length(off) / Length(CPointVector3{c.x - a.x, c.y - a.y, c.z - a.z}), 0.0f, 1e-2f) << variant;
    }
}

TEST(MeshBeams, RenderingAPieceLeavesThePathsCentresAsTheyWere) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    Properties(live).whole_path = true;
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    BeamObject* beam = Beam(live);
    ASSERT_EQ(beam->GetSegmentCount(0), 1);
    BeamPath& path = *beam->paths[0];
    const std::vector<CPointVector3> centres = path.centers;
    // Between each point and the next; the last one's next is the extra point 100 past the end.
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_EQ(centres[0].x, 50.0f);
    EXPECT_EQ(centres[2].y, 150.0f);
    beam->BeginSegment(0, 0, 20.0f, 10.0f, 200.0f);
    beam->EndSegment(0, 0);
    for (size_t k = 0; k < centres.size(); ++k) {
        EXPECT_EQ(path.centers[k].x, centres[k].x) << k;
        EXPECT_EQ(path.centers[k].y, centres[k].y) << k;
    }
    // The piece keeps its own: half way from its pushed begin to the next point, and from the point before
    // its end to its pushed end.
    const BeamSegment& piece = *path.segments[0];
    EXPECT_NEAR(piece.begin_center.x, 45.0f, 1e-4f);
    EXPECT_NEAR(piece.begin_center.y, 0.0f, 1e-4f);
    EXPECT_NEAR(piece.end_center.x, 100.0f, 1e-4f);
    EXPECT_NEAR(piece.end_center.y, 55.0f, 1e-4f);
}

TEST(MeshBeams, AWholeClosedLoopIsDrawnThroughEveryPoint) {
    // A square loop drawn whole: the piece runs from the first point through every corner to the last,
    // where the closing piece would begin.
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    BEAM_PROPERTIES& properties = Properties(live);
    properties.whole_path = true;
    properties.path_mode = BEAM_PROPERTIES::kPathClosedLoop;
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(4, points));
    BeamObject* beam = Beam(live);
    ASSERT_EQ(beam->GetSegmentCount(0), 1);
    const std::span<const MESH_BEAM_SURFACE> surfaces = beam->BeginSegment(0, 0, 0.0f, 10.0f, 400.0f);
    ASSERT_EQ(surfaces.size(), 1u);
    const MESH_BEAM_SURFACE& s = surfaces[0];
    ASSERT_EQ(s.rows[0].size(), 5u);
    const float centres[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 100}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR((s.rows[0][j].x + s.rows[1][j].x) * 0.5f, centres[j][0], 1e-3f) << j;
        EXPECT_NEAR((s.rows[0][j].y + s.rows[1][j].y) * 0.5f, centres[j][1], 1e-3f) << j;
    }
    // The first column is across the first piece, not moved onto the end.
    Expect(s.rows[0][0], 0.0f, -5.0f, "first row, start");
    beam->EndSegment(0, 0);
    EXPECT_EQ(beam->paths[0]->surfaces[0][0].point.x, 0.0f);
    EXPECT_EQ(beam->paths[0]->surfaces[0][0].normal.y, -1.0f);
}

TEST(MeshBeams, ShorteningAPathCutsItFromTheEndButNeverToNothing) {
    LiveEmitter live(MeshBeam());
    ASSERT_TRUE(live.Loaded());
    const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    ASSERT_TRUE(live.emitter.SetBeamPath(3, points));
    BeamPath* path = Beam(live)->GetBeamPath(0);
    ASSERT_NE(path, nullptr);
    path->DecrementTrailPath(50.0f);
    EXPECT_FLOAT_EQ(path->length, 150.0f);
    ASSERT_EQ(path->count, 3);
    EXPECT_FLOAT_EQ(path->points[2].y, 50.0f);
    path->DecrementTrailPath(1000.0f);
    EXPECT_FLOAT_EQ(path->length, 0.001f);
    EXPECT_EQ(path->count, 2);
}

}  // namespace
}  // namespace Quenvaro

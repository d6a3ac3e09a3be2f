/*
 * Places particles with fixed random sequences and checks where they land against the geometry of
 * each shape. Most tests go through one helper, which draws a birth angle and an elevation, calls
 * the 2-D or 3-D placement and hands the particle to a check. The checks reduce a position to one
 * number, such as a radius, an ellipse level or a largest ratio, and compare it with the sizes.
 * The last test runs whole particle creation into a fake sink with sizes of zero and asks just for
 * finite results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/fake_birth_sink.h"
#include "shapes/line_shape.h"
#include "shapes/point_shape.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {
namespace {

using testing::FakeBirthSink;

/// The fast sine and cosine are good to about 0.0011 of the size.
constexpr double kTrig = 0.0012;

// The defaults give a flat, directed placement with no spread count. What the two sizes mean
// depends on the shape: radii, semi-axes, half sides, or a length and a rotation.
CORRECT_PARAMS Params(float a, float b, float depth = 0.0f, int spread = 0, bool directed = true) {
    CORRECT_PARAMS params;
    params.size_a = a;
    params.size_b = b;
    params.depth = depth;
    params.spread_count = spread;
    params.directed = directed;
    return params;
}

double Length(const KYREL_PARTICLE2& p) {
    // Each product is widened to double before it is summed, so the check adds little rounding of
    // its own.
    return std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y + static_cast<double>(p.z) * p.z);
}

/// Places `draws` particles at random birth angles and elevations (radians) and hands each to `check`.
void Place(CEmiterTypeLib& shape, const CORRECT_PARAMS& params, bool in_3d, int draws,
           const std::function<void(const KYREL_PARTICLE2&, float angle, float elevation)>& check) {
    // Every call restarts the same sequence, so a result does not depend on the calls before it.
    SetRndIndex(2024);
    for (int i = 0; i < draws; ++i) {
        const float angle = GetRndFloat(0.0f, 6.2831855f);
        // The elevation is drawn in 2-D too, which keeps the birth angles the same in both modes.
        const float elevation = GetRndFloat(-1.5707964f, 1.5707964f);
        KYREL_PARTICLE2 p;
        if (in_3d) {
            shape.CorrectCoordinates3D(params, p, angle, elevation);
        } else {
            shape.CorrectCoordinates2D(params, p, angle);
        }
        check(p, angle, elevation);
        // An ASSERT inside the check leaves just the check, so the loop has to stop itself or one
        // fault could be reported thousands of times. A failure from earlier in the same test
        // stops it as well, after one draw.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(ShapePlacements, PointsAndLines) {
    CEmiterTypePointLib point(nullptr);
    // The 7 in y must be overwritten, which shows that the placement sets the coordinate and does
    // not add to it.
    KYREL_PARTICLE2 p{0.0f, 7.0f, 0.0f};
    point.CorrectCoordinates2D(Params(1500.0f, 1500.0f), p, 1.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // Sizes are offsets from 1500 here: 1510 gives x = 10 and 1480 gives z = -20. In 3-D the
    // second size moves the point along z, and y stays 0.
    point.CorrectCoordinates3D(Params(1510.0f, 1480.0f), p, 1.0f, 1.0f);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, -20.0f);

    // A line of 200 at rotation 0 runs along x; its centre says where the emitter sits on it.
    CEmiterTypeLineLib line(nullptr);
    for (const int centre : {50, 0}) {
        SCOPED_TRACE(centre);
        line.SetCentrePercent(centre);
        // The centre is a percentage of the length 200: at 50 the line runs from -100 to 100, at 0
        // from 0 to 200.
        const double start = -2.0 * centre;
        for (const bool in_3d : {false, true}) {
            double lowest = 1e9;
            double highest = -1e9;
            Place(line, Params(200.0f, 0.0f, 5.0f), in_3d, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
                ASSERT_GE(p.x, start - 200 * kTrig);
                ASSERT_LE(p.x, start + 200.0 + 200 * kTrig);
                // In 3-D a band of the depth on either side, in the ground plane.
                ASSERT_LE(std::fabs(in_3d ? p.z : p.y), in_3d ? 5.0 + 200 * kTrig : 200 * kTrig);
                lowest = std::min<double>(lowest, p.x);
                highest = std::max<double>(highest, p.x);
            });
            // Evenly spread, about 20 of the 2000 draws fall within 2 units of each end, so both
            // ends should be reached.
            EXPECT_LT(lowest, start + 2.0);
            EXPECT_GT(highest, start + 198.0);
        }
    }
    // Turned by 90 degrees, the line runs along -y.
    line.SetCentrePercent(0);
    // For a line the second size is the rotation in degrees, not a width. The tolerance is 50 *
    // 0.0012 = 0.06.
    Place(line, Params(50.0f, 90.0f), false, 50, [&](const KYREL_PARTICLE2& p, float, float) {
        ASSERT_NEAR(p.x, 0.0, 50 * kTrig);
        ASSERT_LE(p.y, 50 * kTrig);
    });
}

TEST(ShapePlacements, CirclesAndEllipses) {
    CEmiterTypeCircleLib circle(nullptr);
    for (const bool in_3d : {false, true}) {
        for (const int spread : {0, 4}) {
            SCOPED_TRACE(in_3d * 10 + spread);
            double nearest = 1e9;
            // The two sizes bound a ring between radius 5 and radius 10, in 3-D a shell.
            Place(circle, Params(5.0f, 10.0f, 0.0f, spread), in_3d, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
                ASSERT_GE(Length(p), 5.0 - 10 * kTrig);
                ASSERT_LE(Length(p), 10.0 + 10 * kTrig);
                nearest = std::min(nearest, Length(p));
            });
            // A spread count favours the outer part, but the whole ring can be reached.
            EXPECT_LT(nearest, 5.5);
            // With equal sizes the ring shrinks to a single radius, so any spread must vanish. The
            // tolerance is 7 * 2 * 0.0012, about 0.017.
            Place(circle, Params(7.0f, 7.0f, 0.0f, spread), in_3d, 100,
                  [&](const KYREL_PARTICLE2& p, float, float) { ASSERT_NEAR(Length(p), 7.0, 7 * 2 * kTrig); });
        }
    }

    CEmiterTypeElipseLib ellipse(nullptr);
    const double a = 10.0;
    const double b = 4.0;
    for (const bool perimeter : {true, false}) {
        SCOPED_TRACE(perimeter);
        ellipse.SetPerimeter(perimeter);
        Place(ellipse, Params(10.0f, 4.0f), false, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
            // The level is 1 on the outline and less inside: (0, 4) gives 16 / 16 = 1 and (5, 0)
            // gives 0.25.
            const double level = p.x * p.x / (a * a) + p.y * p.y / (b * b);
            if (perimeter) {
                ASSERT_NEAR(level, 1.0, 1e-4);
            } else {
                ASSERT_LE(level, 1.0 + 1e-4);
            }
        });
        // In 3-D the second semi-axis serves both y and z.
        Place(ellipse, Params(10.0f, 4.0f), true, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
            const double level = p.x * p.x / (a * a) + (p.y * p.y + p.z * p.z) / (b * b);
            if (perimeter) {
                ASSERT_NEAR(level, 1.0, 6 * kTrig);
            } else {
                ASSERT_LE(level, 1.0 + 6 * kTrig);
            }
        });
    }
}

TEST(ShapePlacements, SquaresAndBoxes) {
    CEmiterTypeSquareLib square(nullptr);
    Place(square, Params(3.0f, 6.0f), false, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
        // The larger coordinate is the half side of the square through the point, so (6, 2) lies
        // on the outer edge and (3, 1) on the inner one.
        const double half_side = std::max(std::fabs(p.x), std::fabs(p.y));
        ASSERT_GE(half_side, 3.0 - 1e-5);
        ASSERT_LE(half_side, 6.0 + 1e-5);
    });
    // Directed in 3-D: the elevation climbs the side of the cube, then crosses its top to the centre.
    for (const float elevation : {0.0f, 0.5f, 1.5707964f, -1.5707964f}) {
        SCOPED_TRACE(elevation);
        SetRndIndex(8);
        for (int i = 0; i < 200; ++i) {
            KYREL_PARTICLE2 p;
            // Equal sizes leave no thickness, so each point must lie on the surface of a cube with
            // half side 4.
            square.CorrectCoordinates3D(Params(4.0f, 4.0f), p, GetRndFloat(0.0f, 6.2831855f), elevation);
            ASSERT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 4.0, 1e-4);
            // At elevation 0 the point stays in the ground plane with y exactly 0. At a quarter
            // turn up or down it reaches the centre of the top or bottom, (0, 4, 0) or (0, -4, 0),
            // whatever the birth angle. The elevation 0.5 is held to the surface check alone.
            if (elevation == 0.0f) {
                ASSERT_EQ(p.y, 0.0f);
            } else if (std::fabs(elevation) > 1.5f) {
                ASSERT_NEAR(p.x, 0.0, 1e-4);
                ASSERT_NEAR(p.y, elevation > 0.0f ? 4.0 : -4.0, 1e-4);
                ASSERT_NEAR(p.z, 0.0, 1e-4);
            }
        }
    }
    // Undirected in 3-D: a shell between the two sizes.
    Place(square, Params(6.0f, 3.0f, 0.0f, 0, false), true, 2000, [&](const KYREL_PARTICLE2& p, float, float) {
        const double reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        ASSERT_GE(reach, 3.0 - 1e-5);
        ASSERT_LE(reach, 6.0 + 1e-5);
    });

    CEmiterTypeRectangleLib rectangle(nullptr);
    const double a = 8.0;
    const double b = 2.0;
    const double c = 5.0;
    // In 3-D the second size applies to z and the depth to y; in 2-D the second size applies to y.
    // The result is 1 on the surface and less inside, so (8, 1, 0) in 3-D gives the larger of 1
    // and 0.2.
    auto level = [&](const KYREL_PARTICLE2& p, bool in_3d) {
        const double flat = std::max(std::fabs(p.x) / a, std::fabs(in_3d ? p.z : p.y) / b);
        return in_3d ? std::max(flat, std::fabs(p.y) / c) : flat;
    };
    for (const bool perimeter : {true, false}) {
        SCOPED_TRACE(perimeter);
        rectangle.SetPerimeter(perimeter);
        for (const bool in_3d : {false, true}) {
            for (const bool directed : {true, false}) {
                if (!in_3d && !directed) {
                    continue;
                }
                SCOPED_TRACE(in_3d * 10 + directed);
                int faces[3] = {};
                Place(rectangle, Params(8.0f, 2.0f, 5.0f, 0, directed), in_3d, 3000,
                      [&](const KYREL_PARTICLE2& p, float, float) {
                          if (perimeter) {
                              ASSERT_NEAR(level(p, in_3d), 1.0, 1e-4);
                          } else {
                              ASSERT_LE(level(p, in_3d), 1.0 + 1e-4);
                          }
                          // The exact comparison works when a face point carries the size itself,
                          // and 8 and 2 are exact as floats. Whatever is on neither pair counts as
                          // the third, so the tally has meaning for the perimeter case alone.
                          faces[std::fabs(p.x) == a ? 0 : (std::fabs(p.z) == b ? 1 : 2)] += 1;
                      });
                if (perimeter && in_3d && !directed) {
                    // Each face pair is as likely as the others, whatever its area.
                    for (const int face : faces) {
                        // 3000 draws over three pairs give 1000 each, and 100 is about four
                        // standard deviations. Choosing by area would give about 455, 1818 and
                        // 727, well outside that.
                        EXPECT_NEAR(face, 1000, 100);
                    }
                }
            }
        }
    }
}

TEST(ShapePlacements, EveryShapeOfSizeZeroPlacesAtFinitePositions) {
    CEmiterLib holder;
    holder.InitEmiter();
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        CEmiterTypeLib* shape = holder.GetShape(slot);
        ASSERT_NE(shape, nullptr);
        shape->SetDepth(0.0f);
        for (const bool perimeter : {false, true}) {
            // Shapes that do not cast to the ellipse type have no perimeter flag set here and run
            // both passes with the same settings.
            if (auto* ellipse = dynamic_cast<CEmiterTypeElipseLib*>(shape)) {
                ellipse->SetPerimeter(perimeter);
            }
            for (const int angle_steps : {0, 4}) {
                for (const bool in_3d : {false, true}) {
                    for (const bool directed : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << shape->GetName().c_str() << " perimeter " << perimeter << " steps "
                                     << angle_steps << " 3-D " << in_3d << " directed " << directed);
                        // A new sink for each combination keeps newborns of one run out of the
                        // next. Each slot gets 16 combinations.
                        FakeBirthSink set;
                        set.params.size_a = 0.0f;
                        set.params.size_b = 0.0f;
                        set.params.birth_shape_3d = in_3d;
                        set.params.directed = directed;
                        set.params.angle_step_count = angle_steps;
                        set.params.elevation_step_count = angle_steps;
                        SetRndIndex(31);
                        // Going through CreateParticles, not the placement calls, also covers the
                        // direction and elevation worked out for each newborn.
                        shape->CreateParticles(set, 20, 0.0f, 0, 0.0f);
                        for (const auto& newborn : set.newborns) {
                            const KYREL_PARTICLE2& p = newborn.record.position;
                            // A size of zero can turn a division or a normalised vector into NaN
                            // or infinity, and isfinite rejects both. The number of newborns is
                            // not checked.
                            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                                << p.x << " " << p.y << " " << p.z;
                            ASSERT_TRUE(std::isfinite(newborn.record.direction));
                            ASSERT_TRUE(std::isfinite(newborn.record.elevation));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Quenvaro

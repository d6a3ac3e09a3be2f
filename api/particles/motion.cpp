/*
 * Works out how far one particle moves in a step, along a path or by free motion, with the vector
 * and rotation helpers this needs. MoveParticle chooses: a particle still on its path goes through
 * MoveAlongPath, and when that returns false, or there is no path, MoveFreely gives the move. Both
 * work from a FreeMotion, a snapshot of the set that PrepareFreeMotion has to fill first.
 * SwingHeading and OrbitParticle handle swings and orbits, with the swing's state kept between
 * steps. GetParticleMoveFirst runs the same code on a temporarily altered particle to find its
 * starting direction.
 */
#include "particles/motion.h"

#include <cmath>
#include <cstdint>

#include "animation/key_array.h"
#include "animation/timeline.h"
#include "animation/track.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/render_position.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// Nearly parallel vectors make the direct form of the from-to rotation divide by almost nothing.
constexpr float kParallelCosine = 0.999999f;
// The first move of a path particle is searched for in steps of a little more than one frame.
constexpr double kFirstMoveFrameStretch = 1.1;
constexpr float kFirstMoveSeconds = 0.01f;
// A first move counts once it is longer than one unit (this squared length).
constexpr float kFirstMoveSquaredLength = 1.0f;
// The search gives up after this many steps: a timeline of very many frames a second would make its steps
// tiny, and a very long life would make it walk for ever.
constexpr int kFirstMoveTries = 10000;
// Directions of a particle's first motion are kept at this length.
constexpr float kFirstDirectionLength = 0.3f;
// The continuous swing grows by its amplitude over this many seconds and counts its timer down at 60 a second.
constexpr float kContinuousSwingSeconds = 1.5f;
constexpr float kContinuousTimerRate = 60.0f;
constexpr float kRegularTimerFactor = 0.1f;
constexpr float kCentredDeflection = 0.0001f;
constexpr float kSwingSideRange = 1000.0f;
constexpr float kSwingSideMiddle = 500.0f;

bool IsFinite(const KYREL_QUATERNION& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float SquaredLength(const KYREL_POSITION& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// `magnitude`'s size with the sign `signed_value` had: the swing keeps its side while its curve rescales it.
float WithSignOf(float magnitude, float signed_value) {
    const float size = std::fabs(magnitude);
    return signed_value < 0.0f ? -size : size;
}

}  // namespace

// Expects a unit quaternion, as nothing is normalised here. With a column vector on the right, a
// quarter turn about z (z = w = 0.7071) has the first rows (0, -1, 0) and (1, 0, 0) and takes (1,
// 0, 0) to (0, 1, 0).
MotionMatrix MotionMatrixOf(const KYREL_QUATERNION& q) {
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    MotionMatrix m;
    m.rows[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w), 2.0f * (x * z + y * w)};
    m.rows[1] = {2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w)};
    m.rows[2] = {2.0f * (x * z - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)};
    return m;
}

KYREL_QUATERNION UnitQuaternion(const KYREL_QUATERNION& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Zero, NaN and infinite input, and finite input whose squares overflow, become the identity.
    // Writing the test as `!(length > 0.0f)` also catches a NaN length.
    if (!IsFinite(q) || !(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

KYREL_QUATERNION UnitConjugate(const KYREL_QUATERNION& q) {
    return UnitQuaternion({-q.x, -q.y, -q.z, q.w});
}

void DirectionCache::Prepare(int capacity, bool type_3d, bool flip_y) {
    const size_t wanted = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    // The stored directions depend on both settings, so a change of either drops both tables
    // before anything is added.
    if (type_3d != type_3d_ || flip_y != flip_y_) {
        type_3d_ = type_3d;
        flip_y_ = flip_y;
        plane_entries_ = {};
        space_entries_ = {};
    }
    // A new entry holds the direction of zero angles, so that its key and its direction always agree.
    const CPointVector3 zero = Compute(0.0f, 0.0f);
    const uint32_t zero_bits = std::bit_cast<uint32_t>(0.0f);
    if (!type_3d_) {
        if (plane_entries_.size() < wanted) {
            plane_entries_.resize(wanted, PlaneEntry{zero_bits, zero.x, zero.y});
        }
    } else if (space_entries_.size() < wanted) {
        space_entries_.resize(wanted, SpaceEntry{zero_bits, zero_bits, zero});
    }
}

// Rounding can push the cosine between two unit vectors just past 1, where acos returns NaN;
// clamping gives 0 or pi instead.
float ClampedAcos(float value) {
    if (value > 1.0f) {
        value = 1.0f;
    } else if (value < -1.0f) {
        value = -1.0f;
    }
    return std::acos(value);
}

// Splits a vector into a heading in the a-b plane and an elevation out of it, in radians. For (3,
// 0, 4) the in-plane length is 3 and the whole is 5, so the elevation is acos(0.6), about 0.927;
// with c = -4 it is -0.927. A zero vector still gets a heading, with elevation 0.
void GetDirections3D(float a, float b, float c, float& heading, float& elevation) {
    heading = static_cast<float>(GetPolarAngle({a, b}) + kPi / 2.0);
    const float plane = std::sqrt(a * a + b * b);
    const float whole = std::sqrt(a * a + b * b + c * c);
    if (!(whole > 0.0f)) {
        elevation = 0.0f;
        return;
    }
    elevation = ClampedAcos(plane / whole);
    if (c < 0.0f) {
        elevation = -elevation;
    }
}

// Fills `m` with the rotation that takes `from` to `to`. Both must be unit vectors, because their
// dot product is used as the cosine without dividing by lengths. From (1, 0, 0) to (0, 1, 0), e is
// 0 and v is (0, 0, 1), which gives the rows (0, -1, 0), (1, 0, 0) and (0, 0, 1).
void FromToRotation(const float from[3], const float to[3], float m[3][3]) {
    const float e = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
    if (std::fabs(e) > kParallelCosine) {
        // Reflect both vectors through the coordinate axis farthest from `from`: the product of the two
        // reflections is the turn, and it stays well defined where the cross product vanishes.
        float axis[3] = {0.0f, 0.0f, 0.0f};
        const float ax = std::fabs(from[0]);
        const float ay = std::fabs(from[1]);
        const float az = std::fabs(from[2]);
        // Picks the axis of the smallest component, so that neither u nor v comes near zero length
        // and the divisions below hold. For (1, 0, 0), y and z tie and z is taken.
        if (ax < ay) {
            axis[ax < az ? 0 : 2] = 1.0f;
        } else {
            axis[ay < az ? 1 : 2] = 1.0f;
        }
        float u[3];
        float v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = axis[i] - from[i];
            v[i] = axis[i] - to[i];
        }
        const float c1 = 2.0f / (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const float c2 = 2.0f / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float c3 = c1 * c2 * (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = -c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j];
            }
            m[i][i] += 1.0f;
        }
        return;
    }
    const float v[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                        from[0] * to[1] - from[1] * to[0]};
    // The branch above has taken the case of e near -1, so 1 + e stays above zero here.
    const float h = 1.0f / (1.0f + e);
    const float hvx = h * v[0];
    const float hvz = h * v[2];
    const float hvxy = hvx * v[1];
    const float hvxz = hvx * v[2];
    const float hvyz = hvz * v[1];
    m[0][0] = e + hvx * v[0];
    m[0][1] = hvxy - v[2];
    m[0][2] = hvxz + v[1];
    m[1][0] = hvxy + v[2];
    m[1][1] = e + h * v[1] * v[1];
    m[1][2] = hvyz - v[0];
    m[2][0] = hvxz - v[1];
    m[2][1] = hvyz + v[0];
    m[2][2] = e + hvz * v[2];
}

float FacingAngle(CPointVector v) {
    return static_cast<float>(GetPolarAngle(v) * M_PI_180 - 90.0);
}

// Gives the displacement, not the new position, of turning `b` by `theta` about the third axis of
// the orbit's own frame. A quarter turn takes (1, 0, 0) to (0, -1, 0), an offset of (-1, -1, 0)
// before the map. Both ends go through the same map before they are subtracted.
CPointVector3 OrbitOffset(const CPointVector3& b, float theta, int axis) {
    const float s = sinf_fast(theta);
    const float c = cosf_fast(theta);
    const CPointVector3 turned{c * b.x + s * b.y, c * b.y - s * b.x, b.z};
    const AngularVelocityMap from = function_angular_velocity_from[static_cast<size_t>(OrbitAxisOf(axis))];
    return from(turned) - from(b);
}

// Chooses the side and the timer of the next swing while keeping the amplitude's size. It expects
// `deflection` to hold where the last swing ended, since a regular swing turns to the opposite
// side from there: at deflection 30, amplitude 30 becomes -30.
void PARTICLE_MOTION_RAND::SelectMotionRand(const CParticlesLib& type) {
    PARTICLE_MOTION_RAND& swing = *this;
    const float previous = swing.amplitude;
    float amplitude = std::fabs(previous);
    if (type.regular_swing) {
        swing.timer = kRegularTimerFactor * amplitude;
        if (std::fabs(swing.deflection) <= kCentredDeflection) {
            swing.deflection = 0.0f;
            amplitude = WithSignOf(amplitude, previous);
        } else if (swing.deflection > 0.0f) {
            amplitude = -amplitude;
        }
    } else {
        // Both draws of this branch are made even when the timer is overwritten below; leaving one
        // out would shift the random numbers that follow.
        swing.timer = GetRndFloat(0.0f, kRegularTimerFactor * amplitude);
        if (GetRndFloat(0.0f, kSwingSideRange) > kSwingSideMiddle) {
            amplitude = -amplitude;
        }
    }
    swing.amplitude = amplitude;
    // A negative timer marks the rest between swings. A hold of 2 and a pause of 1 start it at -3:
    // SwingHeading applies the deflection while the timer is below -1 and returns the plain
    // heading from there up to 0.
    if (type.motion_randomness_mode >= kSwingByDistance) {
        swing.timer = -(type.hold_distance + type.pause_distance);
    } else if (type.motion_randomness_mode == kSwingByTime) {
        swing.timer = -(type.hold_time + type.pause_time);
    }
}

// Adds the particle's current swing to `heading` and moves the swing on by one step. The
// continuous mode swings without resting, while the others alternate between a rest, with the
// timer below 0, and a swing out to the full amplitude.
float SwingHeading(const FreeMotion& motion, PARTICLE_MOTION_RAND& swing, int k, float seconds, float heading,
                   FreeMoveState& state) {
    if (motion.randomness_mode <= kSwingContinuous) {
        if (motion.randomness_curve != nullptr) {
            // The curve scales the base amplitude, not the current one, so that repeated steps do
            // not compound.
            swing.amplitude =
                WithSignOf(swing.base_amplitude * motion.randomness_curve->GetYFromArray(k), swing.amplitude);
        }
        if (swing.timer <= 0.0f) {
            swing.SelectMotionRand(*motion.type);
        }
        // An amplitude of 30 adds 20 a second, so 1/60 s moves the deflection by about 0.33, until
        // it is capped at the amplitude.
        swing.deflection += (swing.amplitude / kContinuousSwingSeconds) * seconds;
        if (swing.amplitude >= 0.0f ? swing.deflection >= swing.amplitude : swing.deflection <= swing.amplitude) {
            swing.deflection = swing.amplitude;
        }
        heading += swing.deflection * M_PI_180f;
        swing.timer -= kContinuousTimerRate * seconds;
        return heading;
    }
    if (swing.timer < 0.0f) {
        // Hold the deflection, then pause without one, until the timer comes up to 0.
        float pause = motion.pause_distance;
        if (motion.randomness_mode == kSwingByTime) {
            swing.timer += seconds;
            pause = motion.pause_time;
        } else {
            // The timer is not advanced here in this mode, only marked in `state`, as this
            // function works out a heading and has no travelled distance to add.
            state.distance_timer = true;
        }
        if (swing.timer < -pause) {
            heading += swing.deflection * M_PI_180f;
        }
        return heading;
    }
    if (motion.swing_divisor == 0.0f) {
        swing.deflection = swing.amplitude;
    } else {
        swing.deflection += (swing.amplitude / motion.swing_divisor) * seconds;
    }
    // Taken before the reset below, because SelectMotionRand may flip the amplitude while this
    // step's heading has to use the side just reached.
    const float applied =
        std::fabs(swing.deflection) >= std::fabs(swing.amplitude) ? swing.amplitude : swing.deflection;
    if (std::fabs(swing.deflection) >= std::fabs(swing.amplitude)) {
        swing.deflection = swing.amplitude;
        if (motion.randomness_curve != nullptr) {
            swing.amplitude =
                WithSignOf(swing.base_amplitude * motion.randomness_curve->GetYFromArray(k), swing.amplitude);
        }
        swing.SelectMotionRand(*motion.type);
    }
    return heading + applied * M_PI_180f;
}

// Returns the displacement for going round the orbit by `w`, which is an angle in degrees or a
// length along the circle. The position is first brought into the orbit's own frame, where the
// turn is about the third axis, and OrbitOffset maps the result back.
CPointVector3 OrbitParticle(const FreeMotion& motion, const PARTICLE_MAIN& p, float w) {
    CPointVector3 b;
    int axis = kOrbitAxisZ;
    if (!motion.type_3d) {
        b = {p.x, p.y, 0.0f};
        if (p.emitter_rotation != 0.0f) {
            const float radians = motion.emitter_angle * M_PI_180f;
            const float c = std::cos(radians);
            const float s = std::sin(radians);
            b = {p.x * c - p.y * s, p.y * c + p.x * s, 0.0f};
        }
    } else {
        CPointVector3 v{p.x, p.y, p.z};
        if (p.orientation.w < kNoTurnW && !p.IsWorldPlaced()) {
            v = MotionMatrixOf(UnitConjugate(p.orientation)).TurnRow(v);
        }
        axis = OrbitAxisOf(motion.orbit_axis);
        b = function_angular_velocity_to[static_cast<size_t>(axis)](v);
    }
    float theta = w * M_PI_180f;
    if (!motion.orbit_in_degrees) {
        // A particle on the orbit's axis has no circle to go round.
        const float radius = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
        if (!(radius > 0.0f)) {
            return {};
        }
        // A flat particle 5 units out that covers w = 10 turns by 10 / 5 = 2 radians, so particles
        // farther out turn less for the same `w`.
        theta = w / radius;
    }
    return OrbitOffset(b, theta, axis);
}

// Collects what a move needs from the set, its type and the work context, so that many particles
// can be moved without looking it up again. The result holds raw pointers into the set's arrays
// and members, so it must not outlive the set or be kept across a resize of those arrays.
FreeMotion CDimension::PrepareFreeMotion(DirectionCache* cache) {
    FreeMotion motion;
    const CParticlesLib& type = *particles;
    motion.type = particles;
    motion.type_3d = type.flags.shape_3d;
    motion.flip_y = particle_system != nullptr && particle_system->drawn_in_3d;
    motion.weight_before_frame = type.weight_before_frame;
    // Absent and disabled curves both become null, so later code has one pointer to test.
    const auto enabled = [](const CLifeTableValues* table) { return table != nullptr && table->IsEnabled(); };
    motion.velocity_curve = enabled(velocity_table) ? velocity_table : nullptr;
    motion.weight_curve = enabled(weight_table) ? weight_table : nullptr;
    motion.angular_velocity_curve = enabled(angular_velocity_table) ? angular_velocity_table : nullptr;
    motion.randomness_curve = enabled(motion_randomness_table) ? motion_randomness_table : nullptr;
    motion.weights = weight.empty() ? nullptr : weight.data();
    motion.angular_velocities = angular_velocity.empty() ? nullptr : angular_velocity.data();
    motion.swings = motion_rand.empty() ? nullptr : motion_rand.data();
    motion.orbit = type.IsOrbit();
    motion.orbit_in_degrees = type.orbit_in_degrees;
    motion.orbit_axis = OrbitAxisOf(type.orbit_axis);
    motion.emitter_angle = GetContext().emitter_angle;
    motion.randomness_mode = type.motion_randomness_mode;
    motion.swing_divisor = type.swing_divisor;
    motion.pause_time = type.pause_time;
    motion.pause_distance = type.pause_distance;
    motion.absolute_scale = render_position != nullptr ? render_position->absolute_scale : 1.0f;
    motion.matrices = &motion_matrices;
    motion.render_temp = &render_temp;
    if (cache != nullptr) {
        cache->Prepare(capacity, motion.type_3d, motion.flip_y);
    }
    motion.directions = cache;
    if (magnet_count > 0 || wind_count > 0) {
        FindMovePhysics();
        motion.physics = this;
    }
    return motion;
}

// `move` is input as well as output: a path particle reads move.x as milliseconds to take off its
// age, so callers set it to 0 for the present moment. A FreeMotion is built on each call; to move
// many particles, prepare one and use MoveParticle.
void CDimension::GetParticleMove(int index, int frame, float seconds, KYREL_POSITION& move) {
    MoveParticle(index, frame, seconds, move, PrepareFreeMotion(nullptr));
}

KYREL_POSITION CDimension::GetParticleMove(int index, int frame, float seconds) {
    KYREL_POSITION move{0.0f, 0.0f, 0.0f};
    GetParticleMove(index, frame, seconds, move);
    return move;
}

// A particle of a path type that is still on its path tries the path first. A false result means
// the path gave no move, and free motion supplies one for the same step.
void CDimension::MoveParticle(int index, int frame, float seconds, KYREL_POSITION& move, const FreeMotion& motion) {
    if (particles->type_mode == CParticlesLib::kModePath && static_cast<size_t>(index) < path.size() &&
        path[static_cast<size_t>(index)].start_time != PARTICLE_PATH::kNotOnPath) {
        if (MoveAlongPath(index, frame, seconds, move, motion)) {
            return;
        }
    }
    move = MoveFreely<true>(motion, main[static_cast<size_t>(index)], index, frame, seconds);
}

// Moves the particle to the path's position for its age. True means `move` is final; false leaves
// the step to free motion. The entry keeps the displacement reached so far, and `move` is the
// difference between the new one and that, so the rounding of single steps does not pile up.
bool CDimension::MoveAlongPath(int index, int frame, float seconds, KYREL_POSITION& move, const FreeMotion& motion) {
    PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    PARTICLE_PATH& entry = path[static_cast<size_t>(index)];
    CTrack* track = Frame().track;
    const CTimeline* timeline = track != nullptr ? track->GetTimeline() : nullptr;
    const int key_count = path_keys != nullptr ? path_keys->GetKeyCount() : 0;
    if (key_count == 0 || timeline == nullptr) {
        // A path without keys leads nowhere.
        move = {0.0f, 0.0f, 0.0f};
        return true;
    }

    // Signed 64-bit arithmetic keeps the subtraction from wrapping. A total life of 5000 with 3000
    // left and move.x = 500 gives 1500 ms, an age of 1.5 s.
    const int64_t age_ms =
        static_cast<int64_t>(p.TotalLife()) - TruncateToInt(move.x) - static_cast<int64_t>(p.life_left);
    const double age = static_cast<double>(age_ms) / 1000.0;
    const int video_frame = timeline->FrameToVideoFrame(age - entry.start_time);
    const int last_frame = path_keys->GetKeyAt(key_count - 1)->GetFrame();
    const bool align = particles->flags.align_to_motion;

    if (video_frame <= last_frame) {
        CKey* first = nullptr;
        CKey* second = nullptr;
        path_keys->GetKeysForFrame(video_frame, entry.key_index, &first, &second);
        // The track's own search position belongs to the emitter; each particle keeps its own.
        const int track_cursor = track->GetPositionCursor();
        const KeyVector position =
            *track->GetPositionFromKeys(video_frame, static_cast<const CKeyPosition*>(first),
                                        static_cast<const CKeyPosition*>(second), path_keys->curved, entry.key_cursor);
        entry.key_cursor = track->GetPositionCursor();
        track->SetPositionCursor(track_cursor);
        // Measuring from the first key makes the path start at zero displacement wherever it was
        // drawn, so the particle follows it from its own starting place.
        const KeyVector& start = path_keys->GetPositionKey(0)->value;
        const double dx = position.x - start.x;
        const double dy = position.y - start.y;
        const double dz = position.z - start.z;

        CPointVector3 reached{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)};
        if (!particles->path_follows_direction) {
            if (particle_system != nullptr && particle_system->flat_in_3d) {
                reached.y = -reached.y;
            }
        } else if (!motion.type_3d) {
            // Turns the path by the particle's heading in polar form: the heading is added to the
            // angle and the radius stays the same.
            const double a = GetPolarAngle({reached.x, -reached.y});
            const double r = GetPolarRadius({reached.x, reached.y});
            const double turned = static_cast<double>(p.direction1) + a;
            reached = {static_cast<float>(std::sin(turned) * r), static_cast<float>(std::cos(turned) * r), 0.0f};
            if (motion.flip_y) {
                reached.y = -reached.y;
            }
        } else {
            CPointVector3 forward;
            particles->GetForwardVector(forward);
            KYREL_POSITION first_direction;
            GetParticleDirectionFirst(index, first_direction);
            CPointVector3 d{first_direction.x, forward.y == 0.0f ? 0.0f : first_direction.y, first_direction.z};
            const float length = Length(d);
            if (length > 0.0f) {
                d *= 1.0f / length;
                CPointVector3 axis;
                axis.CrossAndNormalize(&d, &forward);
                // A quaternion is built from half the turn's angle: a 90 degree turn uses the sine
                // and cosine of 45 degrees.
                const float half = ClampedAcos(Dot(d, forward)) * 0.5f;
                const float s = sinf_fast(half);
                KYREL_QUATERNION turn{axis.x * s, axis.y * s, axis.z * s, cosf_fast(half)};
                KyrelQuaternionRotateVector(&turn, &reached);
            }
        }
        move = {reached.x - entry.x, reached.y - entry.y, reached.z - entry.z};
        entry.x = reached.x;
        entry.y = reached.y;
        entry.z = reached.z;
        // A zero move has no direction to align to, so the particle keeps its last orientation.
        if (align && SquaredLength(move) != 0.0f) {
            AlignParticle(index, move);
        }
        return true;
    }

    switch (particles->path_end_mode) {
        case kPathEndDie:
            move = {0.0f, 0.0f, 0.0f};
            // Leaves the smallest non-zero remaining life and takes the particle off the path.
            p.life_left = 1;
            entry.start_time = PARTICLE_PATH::kNotOnPath;
            return true;
        case kPathEndStay:
            // The entry keeps its start time, so later steps end up here again and the particle
            // stays still.
            move = {0.0f, 0.0f, 0.0f};
            return true;
        case kPathEndLoop: {
            // A path that ends before its first frame would start again for ever, and the search for a first
            // move must not wrap.
            if (searching_first_move_ || last_frame < 0) {
                move = {0.0f, 0.0f, 0.0f};
                return true;
            }
            // Restarting at the current age makes the nested call begin at the path's start. The
            // entry still holds the old end, so that call gives the jump back: from (50, 0, 0) to
            // the start it is (-50, 0, 0).
            entry.start_time = static_cast<float>(age);
            move.x = 0.0f;
            MoveParticle(index, frame, seconds, move, motion);
            PARTICLE_MAIN& jumped = main[static_cast<size_t>(index)];
            // The jump is applied to the particle here and a zero move is returned, so that the
            // caller does not add it a second time.
            jumped.x += move.x;
            jumped.y += move.y;
            jumped.z += move.z;
            move = {0.0f, 0.0f, 0.0f};
            if (align) {
                // The nested call may have aligned the particle to the backward jump, so it is
                // aligned again, to the path's first move.
                KYREL_POSITION first_move;
                GetParticleMoveFirst(index, first_move);
                AlignParticle(index, first_move);
            }
            const int ring = jumped.interpolation_index;
            if (Frame().interpolation_mode && ring >= 0 && ring < interpolation_count) {
                // The interpolation copy takes the new place as well; left at the old one, it
                // would have the particle interpolated across the jump.
                PARTICLE_INTERPOLATION& copy = interpolation[static_cast<size_t>(ring)];
                copy.x = jumped.x;
                copy.y = jumped.y;
                copy.z = jumped.z;
                copy.angle = jumped.angle;
            }
            return true;
        }
        case kPathEndContinue:
            // Takes the particle off the path for good, so this step and the later ones use free
            // motion.
            entry.start_time = PARTICLE_PATH::kNotOnPath;
            if (align) {
                const KYREL_POSITION free_move = MoveFreely<true>(motion, p, index, frame, seconds);
                AlignParticle(index, free_move);
            }
            return false;
        default:
            return false;
    }
}

// Finds the move with which the particle sets out. Other types take one short move from frame 0. A
// path particle is run through a trial of its life until one step is longer than a unit; its
// remaining life and its path progress are put back afterwards.
void CDimension::GetParticleMoveFirst(int index, KYREL_POSITION& move) {
    PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    if (p.parent != nullptr && obstacle_count > 0 && render_position != nullptr) {
        if (child_position.empty()) {
            CreateChildPositionForObstacleArray(render_position);
        }
        if (static_cast<size_t>(index) < child_position.size()) {
            KYREL_POSITION world;
            render_position->GetParticlePosition(&p, &world);
            child_position[static_cast<size_t>(index)] = {world.x, world.y, world.z};
        }
    }
    if (particles->type_mode != CParticlesLib::kModePath || static_cast<size_t>(index) >= path.size()) {
        move = {0.0f, 0.0f, 0.0f};
        GetParticleMove(index, 0, kFirstMoveSeconds, move);
        return;
    }

    move = {0.0f, 0.0f, 0.0f};
    const CTrack* track = Frame().track;
    const CTimeline* timeline = track != nullptr ? track->GetTimeline() : nullptr;
    if (timeline == nullptr) {
        return;
    }
    // With frames of 0.04 s the step is 0.04 * 1000 * 1.1 = 44 ms. A step of 0 would probe the
    // same instant until the tries ran out, hence the minimum of 1.
    uint32_t step = TruncateToUnsigned(timeline->GetFrameDuration() * 1000.0 * kFirstMoveFrameStretch);
    if (step == 0) {
        step = 1;
    }
    PARTICLE_PATH& entry = path[static_cast<size_t>(index)];
    const uint32_t saved_life = p.life_left;
    const PARTICLE_PATH saved_entry = entry;
    const bool saved_searching = searching_first_move_;
    // While this is set, a looping path returns no move at its end, which keeps the search from
    // starting itself again through MoveAlongPath.
    searching_first_move_ = true;
    entry.start_time = 0.0f;

    const FreeMotion motion = PrepareFreeMotion(nullptr);
    int64_t left = static_cast<int64_t>(p.TotalLife()) - step;
    // `left` is signed, so it can drop below 0 and end the loop. With a life of 1000 and a step of
    // 44, the first probe has 956 left, an age of 44 ms. If no probe goes far enough, `move` keeps
    // the last one's result; a life shorter than the step leaves it zero.
    for (int tries = 0; left >= 0 && tries < kFirstMoveTries; ++tries) {
        main[static_cast<size_t>(index)].life_left = static_cast<uint32_t>(left);
        move.x = 0.0f;
        MoveParticle(index, 0, kFirstMoveSeconds, move, motion);
        if (SquaredLength(move) > kFirstMoveSquaredLength) {
            break;
        }
        left -= step;
    }

    // Restores the earlier value instead of false, so that a search begun during another one does
    // not clear the outer one's flag.
    searching_first_move_ = saved_searching;
    main[static_cast<size_t>(index)].life_left = saved_life;
    PARTICLE_PATH& restored = path[static_cast<size_t>(index)];
    restored.start_time = saved_entry.start_time;
    restored.x = saved_entry.x;
    restored.y = saved_entry.y;
    restored.z = saved_entry.z;
}

KYREL_POSITION CDimension::GetParticleMoveFirst(int index) {
    KYREL_POSITION move{0.0f, 0.0f, 0.0f};
    GetParticleMoveFirst(index, move);
    return move;
}

// Uses the particle's stored angles alone, without path or physics. The length of 0.3 says nothing
// about speed, and MoveAlongPath normalises the vector before using it.
void CDimension::GetParticleDirectionFirst(int index, KYREL_POSITION& direction) {
    const PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    const bool flip_y = particle_system != nullptr && particle_system->drawn_in_3d;
    const CPointVector3 d = particles->flags.shape_3d ? DirectionOfAngles3D(p.direction1, p.direction2)
                                                      : DirectionOfHeading(p.direction1, flip_y);
    direction = {d.x * kFirstDirectionLength, d.y * kFirstDirectionLength, d.z * kFirstDirectionLength};
}

}  // namespace Quenvaro

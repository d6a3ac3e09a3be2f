/*
 * Sweeps a particle of a given radius against the obstacles attached to its set, and looks for a
 * way out for one that is stuck at a contact. Both parts share the collision record in the
 * context: the sweep resets and fills it, and the search must take the previous contact from it
 * before sweeping again. Trial directions leave the shared random generator as it was, so a search
 * does not shift later random numbers.
 */
#include <cmath>

#include "effect/emitter_template.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// A stuck particle tries this many directions before it gives up for the step.
constexpr int kWayOutTrials = 12;
constexpr float kRandomRange = 100.0f;

// A unit vector drawn from the generator at its state moved by `offset`; the generator is left as it was.
CPointVector3 RepeatableRandomVector(int offset, bool three_d) {
    // The same state and offset give the same vector, so a caller gets a new direction only by
    // changing the offset.
    const unsigned state = GetRndIndex();
    SetRndIndex(state + static_cast<unsigned>(offset));
    CPointVector3 v;
    v.x = GetRndFloat(-kRandomRange, kRandomRange);
    v.y = GetRndFloat(-kRandomRange, kRandomRange);
    v.z = three_d ? GetRndFloat(-kRandomRange, kRandomRange) : 0.0f;
    SetRndIndex(state);
    return Normalized(v);
}

}  // namespace

void CDimension::SelectRandomVector(KYREL_POSITION& v, int offset, bool three_d) {
    v = ToPosition(RepeatableRandomVector(offset, three_d));
}

PHYSIC_ATTACHED* CDimension::TestCollision(const KYREL_POSITION* start, const KYREL_POSITION* move, float radius,
                                           bool report_leaving) {
    Context& context = GetContext();
    COLLISION_INFO& info = context.collision;
    info.Reset();

    // The box covers the whole sweep, widened by the radius. With start x 5, move x -3 and radius
    // 1 it runs from 1 to 6.
    KYREL_BBOX box;
    box.minimum = {std::fmin(start->x, start->x + move->x) - radius, std::fmin(start->y, start->y + move->y) - radius,
                   std::fmin(start->z, start->z + move->z) - radius};
    box.maximum = {std::fmax(start->x, start->x + move->x) + radius, std::fmax(start->y, start->y + move->y) + radius,
                   std::fmax(start->z, start->z + move->z) + radius};

    EmitterWorld* world = GetEmitterWorld();
    if (world == nullptr) {
        return nullptr;
    }
    PHYSIC_ATTACHED* answer = nullptr;
    // A negative count is taken as zero, and a count above the array's size is cut to that size.
    const size_t attached = std::min(obstacles.size(), static_cast<size_t>(std::max(obstacle_count, 0)));
    for (size_t i = 0; i < attached; ++i) {
        PHYSIC_ATTACHED& attachment = obstacles[i];
        // An obstacle destroyed in mid-play is skipped until its attachment goes.
        CKyrelObstacle* obstacle = world->FindObstacle(attachment.handle);
        CObstacleObject* shape = obstacle != nullptr ? obstacle->GetShape() : nullptr;
        if (shape == nullptr) {
            continue;
        }
        if (shape->Test(&obstacle->position, start, move, &box, radius, report_leaving, &info,
                        context.obstacle_visits)) {
            // The actions come from the last obstacle that reports a contact, even when an earlier one was
            // met first.
            answer = &attachment;
        }
    }
    return answer;
}

void CDimension::RandomMoveInObstacle(PARTICLE_MAIN* particle, float radius, KYREL_POSITION& direction, bool random,
                                      float scale, KYREL_POSITION& move) {
    Context& context = GetContext();
    const bool template_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    // The slot comes from pointer subtraction, so `particle` must point into this set's `main`.
    const int index = static_cast<int>(particle - main.data());
    // The flag is cleared only when a way out is found; after twelve failed trials it stays set
    // and `move` is unchanged.
    particle->total_life |= kLifeTouching;
    // Contact point and length are saved first: TestCollision resets the record, and a random pick
    // overwrites `direction` with a unit vector.
    const KYREL_POSITION start = ToPosition(context.collision.hit);
    const float length = Length(ToVector(direction));

    CPointVector3 trial;
    if (random) {
        // Offset -1 keeps this first pick apart from the retries, whose offsets count up from 0.
        SelectRandomVector(direction, -1, template_3d);
        trial = ToVector(direction);
    } else {
        trial = context.collision.direction;
    }
    bool report_leaving = random;

    for (int attempt = 0; attempt < kWayOutTrials; ++attempt) {
        const KYREL_POSITION sweep = ToPosition(Normalized(trial) * length);
        // The step is added to `move` with the scale divided out: length 4, scale 2 and fraction
        // 0.5 add a step of length 1.
        const CPointVector3 local = ToVector(sweep) * (1.0f / scale);
        PHYSIC_ATTACHED* hit = TestCollision(&start, &sweep, radius, report_leaving);
        if (hit != nullptr && context.collision.started_in_contact && context.collision.fraction == 0.0f) {
            // Touching the start and leaving: a leaving contact is no obstacle to this move.
            hit = TestCollision(&start, &sweep, radius, false);
        }
        float taken = 1.0f;
        if (hit != nullptr) {
            if (context.collision.fraction != 0.0f) {
                taken = context.collision.fraction;
            } else {
                // A fraction of zero leaves no room this way, so the next trial takes a fresh
                // direction and also asks for leaving contacts.
                TakeLeavingDirection(index, context.collision.direction);
                trial = RepeatableRandomVector(attempt, template_3d);
                report_leaving = true;
                continue;
            }
        }
        const CPointVector3 way = local * taken;
        move.x += way.x;
        move.y += way.y;
        move.z += way.z;
        particle->total_life &= ~kLifeTouching;
        return;
    }
}

}  // namespace Quenvaro

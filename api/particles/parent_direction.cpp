#include <cmath>

#include "effect/emitter_template.h"
#include "foundation/numeric.h"
#include "foundation/vector.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// The rotation that turns +Y onto the unit vector d, as the rows of a 4 x 4 matrix: c I + [v]x + k v vT with
// v = (d.z, 0, -d.x), c = d.y and k = 1 / (1 + c).
void RotationFromUp(const CPointVector3& d, float (&m)[4][4]) {
    const float vx = d.z;
    const float vy = 0.0f;
    const float vz = -d.x;
    const float c = d.y;
    const float k = 1.0f / (1.0f + c);
    m[0][0] = k * vx * vx + c;
    m[0][1] = k * vx * vy - vz;
    m[0][2] = vy + k * vz * vx;
    m[1][0] = k * vx * vy + vz;
    m[1][1] = k * vy * vy + c;
    m[1][2] = k * vy * vz - vx;
    m[2][0] = k * vz * vx - vy;
    m[2][1] = k * vy * vz + vx;
    m[2][2] = k * vz * vz + c;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

// A direction straight down has no turn onto it that the formula can give (1 + c is 0); nudging it keeps
// the matrix finite and still points the children downwards.
CPointVector3 UnitDirectionForMatrix(CPointVector3 d) {
    const float length = Length(d);
    if (length > 0.0f) {
        d = d * (1.0f / length);
    }
    if (d.y == -1.0f) {
        d.y = -0.99999f;
        d.x = -0.00001f;
    }
    return d;
}

}  // namespace

void Context::CreateParentDirection(CDimension* parent_set, int index) {
    const bool keeps_swing = !parent_set->motion_rand.empty();
    PARTICLE_MOTION_RAND kept_swing{};
    if (keeps_swing) {
        kept_swing = parent_set->motion_rand[static_cast<size_t>(index)];
    }
    const PARTICLE_MAIN& parent = parent_set->main[static_cast<size_t>(index)];
    const uint32_t total = parent.TotalLife();
    const double percent =
        total == 0 ? 100.0 : 100.0 - static_cast<double>(parent.life_left) * 100.0 / static_cast<double>(total);
    const int frame = TruncateToInt(parent_set->life_points * 0.01 * percent);
    KYREL_POSITION move = parent_set->GetParticleMove(index, frame, 0.01f);
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) {
        parent_set->GetParticleDirectionFirst(index, move);
    }
    CPointVector pair;
    if (parent_set->particle_system != nullptr && parent_set->particle_system->drawn_in_3d) {
        const CPointVector3 d = UnitDirectionForMatrix({move.x, move.y, move.z});
        RotationFromUp(d, parent_direction_matrix);
        pair = {d.x, -d.z};
    } else {
        pair = {move.x, -move.y};
    }
    parent_direction_angle = static_cast<float>(GetPolarAngle(pair));
    if (keeps_swing) {
        parent_set->motion_rand[static_cast<size_t>(index)] = kept_swing;
    }
}

void CDimension::PrepareParentDirection(uint32_t parent) {
    // A root type's one parent stands for none and has no direction to give.
    if (parent_set != nullptr && parent < static_cast<uint32_t>(parent_set->used)) {
        GetContext().CreateParentDirection(parent_set, static_cast<int>(parent));
    }
}

void Context::CreateDirectionMatrix(PARTICLE_MAIN* particle) {
    const float heading = particle->direction1;
    const float elevation = particle->direction2;
    const CPointVector3 d = UnitDirectionForMatrix(
        {std::sin(heading) * std::cos(elevation), std::sin(elevation), -std::cos(heading) * std::cos(elevation)});
    RotationFromUp(d, parent_direction_matrix);
}

}  // namespace Quenvaro

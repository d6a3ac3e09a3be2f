/*
 * Gives the host's tail record its defaults, a comparison and a stored form. The extended record
 * starts from the same defaults and streams the host's fields behind a version, with one order for
 * reading and writing.
 */
#include "items/tail_settings.h"

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

constexpr float kDefaultDistanceUnit = 100.0f;

}  // namespace

void KyrelTail_Clear(KYREL_TAIL* tail) {
    tail->existing_particles = 0;
    tail->particle_factor = 0.0f;
    tail->particle_count = 0;
    tail->distance_unit = kDefaultDistanceUnit;
    tail->step = 0.0f;
    tail->random_placement = true;
    tail->without_parent = true;
    tail->along_the_tail = true;
    tail->curve_position = 0.0f;
    tail->age_from = 0.0f;
    tail->age_to = 0.0f;
    tail->size_at_head = 0.0f;
    tail->size_at_end = 0.0f;
    tail->after_the_end = true;
}

bool KyrelTail_IsEqual(const KYREL_TAIL* a, const KYREL_TAIL* b) {
    // Compared field by field rather than as memory, because padding bytes may differ between
    // equal records and 0.0 equals -0.0.
    return a->existing_particles == b->existing_particles && a->particle_factor == b->particle_factor &&
           a->particle_count == b->particle_count && a->distance_unit == b->distance_unit && a->step == b->step &&
           a->random_placement == b->random_placement && a->without_parent == b->without_parent &&
           a->along_the_tail == b->along_the_tail && a->curve_position == b->curve_position &&
           a->age_from == b->age_from && a->age_to == b->age_to && a->size_at_head == b->size_at_head &&
           a->size_at_end == b->size_at_end && a->after_the_end == b->after_the_end;
}

// The base is initialised with empty braces before the defaults go over it.
KYREL_TAIL_EX::KYREL_TAIL_EX() : KYREL_TAIL{} {
    KyrelTail_Clear(this);
}

void KYREL_TAIL_EX::Serialize(CKyrelStream& stream) {
    // This order is the record's layout, so moving a field here would misread stored records.
    stream.Transfer(version, existing_particles, particle_factor, particle_count, distance_unit, step, random_placement,
                    without_parent, along_the_tail, curve_position, age_from, age_to, size_at_head, size_at_end,
                    after_the_end);
    version = 0;
}

}  // namespace Quenvaro

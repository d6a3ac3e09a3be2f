/*
 * Collects the contacts of one sweep and works out the single direction in which the particle
 * leaves them. Combine keeps the nearer of two records when their contacts lie apart, and
 * otherwise joins their elements and derives the direction again from the joined list. Only the
 * first `count` elements are live; the array keeps its size between sweeps, so Reset has to run
 * before a new sweep is gathered.
 */
#include "physics/collision_info.h"

#include <cmath>

namespace Quenvaro {

namespace {

// Two contacts closer than this along the move are one contact with several elements.
constexpr double kDistinctContactDistance = 1.0;
// Above this an element is reached from outside, an edge or vertex the particle wraps round.
constexpr float kFaceAngleLimit = 90.0f;
// A leaving direction no longer than this has cancelled out: the particle goes back the way it came.
constexpr float kCancelledLength = 0.1f;
// A duplicated face contact sorts just after its original.
constexpr float kDuplicateAnglePenalty = 0.001f;
constexpr float kSameAngleTolerance = 0.001f;
// Far above any angle in degrees, so the first segment examined becomes the reference.
constexpr float kNoReferenceAngle = 32000.0f;
constexpr float kDegreesPerRadian = 57.29577951308232f;

// Adds `v` to the direction; when the sum has cancelled out, the particle turns back along -d.
void AddDirection(CPointVector3& direction, const CPointVector3& v, const CPointVector3& d) {
    // The length is tested before normalizing because a nearly cancelled sum has no dependable
    // direction. (1, 0, 0) plus (-0.95, 0, 0) leaves 0.05, so -d is used; the last line brings
    // either result to unit length.
    direction += v;
    if (Length(direction) <= kCancelledLength) {
        direction = -d;
    }
    direction = Normalized(direction);
}

// The angle in degrees between two segment elements' directions, the second turned round when its A end
// lies nearer to the first's B end than its own B end does.
float SegmentAngle(const COLLISION_ELEMENT& reference, const COLLISION_ELEMENT& element) {
    const CPointVector3 u = Normalized(reference.points[1] - reference.points[0]);
    CPointVector3 v = Normalized(element.points[1] - element.points[0]);
    const CPointVector3 to_a = element.points[0] - reference.points[1];
    const CPointVector3 to_b = element.points[1] - reference.points[1];
    // The flip makes a straight continuation measure 180 degrees and a fold back 0. For a
    // reference from x 0 to x 1 and an element from x 1 to x 2, A is the nearer end, so v becomes
    // (-1, 0, 0) and the cosine -1.
    if (Dot(to_a, to_a) < Dot(to_b, to_b)) {
        v = -v;
    }
    float cosine = Dot(u, v);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return std::acos(cosine) * kDegreesPerRadian;
}

}  // namespace

TRIANGLE_ELEMENT COLLISION_ELEMENT::Triangle() const {
    TRIANGLE_ELEMENT t;
    t.a = points[0];
    t.b = points[1];
    t.c = points[2];
    t.normal = normal;
    return t;
}

COLLISION_INFO::COLLISION_INFO() : elements(kFirstCapacity) {}

// Direction, hit and the old elements keep their values, so they mean nothing until a contact is
// added.
void COLLISION_INFO::Reset() {
    count = 0;
    fraction = kNoHitFraction;
    started_in_contact = false;
}

void COLLISION_INFO::Reserve(int needed) {
    if (static_cast<int>(elements.size()) < needed) {
        elements.resize(static_cast<size_t>(needed));
    }
}

// The reference holds only until the array next grows, which can move the elements.
COLLISION_ELEMENT& COLLISION_INFO::AddElement() {
    Reserve(count + 1);
    COLLISION_ELEMENT& element = elements[static_cast<size_t>(count)];
    // The slot may still hold a contact from an earlier sweep.
    element = COLLISION_ELEMENT{};
    ++count;
    return element;
}

void COLLISION_INFO::CopyFrom(const COLLISION_INFO& other) {
    Reserve(other.count);
    for (int i = 0; i < other.count; ++i) {
        elements[static_cast<size_t>(i)] = other.elements[static_cast<size_t>(i)];
    }
    count = other.count;
    fraction = other.fraction;
    direction = other.direction;
    hit = other.hit;
    started_in_contact = other.started_in_contact;
}

// Answers whether this record changed. False means that `other` was empty, or lay apart and was
// not nearer.
bool COLLISION_INFO::Combine(const COLLISION_INFO* other, const KYREL_SEGMENT* sweep) {
    if (other->count <= 0) {
        return false;
    }
    const CPointVector3 d = ToVector(sweep->end) - ToVector(sweep->start);
    // An empty record has nothing to merge with, however short the move.
    const double gap_x = static_cast<double>(d.x) * other->fraction - static_cast<double>(d.x) * fraction;
    const double gap_y = static_cast<double>(d.y) * other->fraction - static_cast<double>(d.y) * fraction;
    const double gap_z = static_cast<double>(d.z) * other->fraction - static_cast<double>(d.z) * fraction;
    // The gap is the distance along the move between the two contacts. On a move of length 50,
    // fractions 0.40 and 0.43 are 1.5 apart and the nearer record wins whole; 0.40 and 0.41 are
    // 0.5 apart and merge.
    const double gap = std::sqrt(gap_x * gap_x + gap_y * gap_y + gap_z * gap_z);
    if (count == 0 || gap > kDistinctContactDistance) {
        if (other->fraction < fraction) {
            CopyFrom(*other);
            return true;
        }
        return false;
    }

    Reserve(count + other->count);
    for (int i = 0; i < other->count; ++i) {
        elements[static_cast<size_t>(count) + i] = other->elements[static_cast<size_t>(i)];
    }
    count += other->count;

    // The first incoming element alone picks the formula. Elements already held may be of other
    // types, which is why the loops below test types again.
    const bool triangles = other->elements[0].type == kHitTriangle;
    if (triangles) {
        bool face = false;
        for (int i = 0; i < count; ++i) {
            if (elements[static_cast<size_t>(i)].kind == kContactFace ||
                elements[static_cast<size_t>(i)].angle <= kFaceAngleLimit) {
                face = true;
                break;
            }
        }
        if (face) {
            // The faces met together act as one plane, the mean of their normals.
            CPointVector3 n = elements[0].normal;
            // The sum is normalized after each step, so from the third normal on, a later one
            // weighs more than each earlier one.
            for (int i = 1; i < count; ++i) {
                if (elements[static_cast<size_t>(i)].type == kHitTriangle) {
                    n = Normalized(n + elements[static_cast<size_t>(i)].normal);
                }
            }
            const CPointVector3 u = Normalized(d);
            // Mirrors the move in the plane; the sign of n makes no difference. With u (0.6, -0.8,
            // 0) and n (0, 1, 0) the dot product is -0.8 and the result (0.6, 0.8, 0).
            direction = Normalized(u - n * (2.0f * Dot(u, n)));
            for (int i = 0; i < count; ++i) {
                if (elements[static_cast<size_t>(i)].type == kHitSphere) {
                    AddDirection(direction, elements[static_cast<size_t>(i)].direction, d);
                }
            }
        } else {
            // With edges and vertices only there is no plane to mirror in, so the elements' own
            // directions are added up.
            direction = elements[0].direction;
            for (int i = 1; i < count; ++i) {
                AddDirection(direction, elements[static_cast<size_t>(i)].direction, d);
            }
        }
    } else {
        int reference = -1;
        float reference_angle = kNoReferenceAngle;
        // The segment with the smallest angle becomes the reference, the earlier one on a tie.
        // Without a segment the direction stays zero until the other kinds are added below.
        for (int i = 0; i < count; ++i) {
            const COLLISION_ELEMENT& e = elements[static_cast<size_t>(i)];
            if (e.type == kHitSegment && e.angle < reference_angle) {
                reference = i;
                reference_angle = e.angle;
            }
        }
        direction = {};
        if (reference >= 0) {
            const COLLISION_ELEMENT& ref = elements[static_cast<size_t>(reference)];
            int first = -1;
            int second = -1;
            float first_angle = 0.0f;
            float second_angle = 0.0f;
            for (int i = 0; i < count; ++i) {
                const COLLISION_ELEMENT& e = elements[static_cast<size_t>(i)];
                const float relative =
                    e.type == kHitTriangle ? GetAngleTriangles(ref.normal, e.normal) : SegmentAngle(ref, e);
                // Drops an element whose angle to the reference is just the difference of their
                // own angles, as it adds no new side. With a reference at 30 and an element at 70,
                // a relative angle of 40 is dropped and one of 60 qualifies.
                const bool qualifies =
                    e.angle <= 180.0f && (relative == 0.0f || relative > 180.0f - ref.angle ||
                                          std::fabs(relative - (e.angle - ref.angle)) >= kSameAngleTolerance);
                if (!qualifies) {
                    continue;
                }
                const float angle = e.duplicate ? e.angle + kDuplicateAnglePenalty : e.angle;
                // Finds the two smallest angles in one pass: a new smallest pushes the former one
                // into second place, and ties keep the earlier element.
                if (first < 0 || angle < first_angle) {
                    second = first;
                    second_angle = first_angle;
                    first = i;
                    first_angle = angle;
                } else if (second < 0 || angle < second_angle) {
                    second = i;
                    second_angle = angle;
                }
            }
            if (first >= 0) {
                direction = elements[static_cast<size_t>(first)].direction;
                if (second >= 0) {
                    // Two elements met at one angle weigh the same; 0 / 0 would leave no direction at all.
                    const float weight = second_angle != 0.0f ? first_angle / second_angle : 1.0f;
                    // Cleared because AddDirection adds to what is there, and the first direction
                    // was stored above for the case of a lone element. Angles 30 and 60 give
                    // weight 0.5, so the element with the larger angle counts half.
                    direction = {};
                    AddDirection(direction,
                                 elements[static_cast<size_t>(first)].direction +
                                     elements[static_cast<size_t>(second)].direction * weight,
                                 d);
                }
            }
        }
        bool other_kinds = false;
        for (int i = 0; i < count; ++i) {
            if (elements[static_cast<size_t>(i)].type != kHitSegment) {
                other_kinds = true;
                break;
            }
        }
        if (other_kinds) {
            for (int i = 0; i < count; ++i) {
                if (elements[static_cast<size_t>(i)].type != kHitSegment) {
                    AddDirection(direction, elements[static_cast<size_t>(i)].direction, d);
                }
            }
        }
    }

    // On equal fractions the incoming hit replaces the held one. The started-in-contact flag is
    // only ever raised here, and a later contact does not raise it.
    if (other->fraction <= fraction) {
        fraction = other->fraction;
        hit = other->hit;
        if (other->started_in_contact) {
            started_in_contact = true;
        }
    }
    // Marking the elements as faces makes a later merge with triangles take the mirror branch.
    if (!triangles) {
        for (int i = 0; i < count; ++i) {
            elements[static_cast<size_t>(i)].kind = kContactFace;
        }
    }
    return true;
}

}  // namespace Quenvaro

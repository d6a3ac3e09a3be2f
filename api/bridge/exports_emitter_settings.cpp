// Emitter settings at the interface: modes, tint, scale, names and kinds, the birth-place limiter, position
// and direction, user variables and the factors and additions of diagrams.

#include <kyrel/kyrel.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "animation/track.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "foundation/random.h"

using namespace Quenvaro;

namespace {

/// The diagram kinds of a particle type: its nine compiled parameters, then its direction.
constexpr int kLastParameterDiagram = 8;
constexpr int kDirectionDiagram = 9;
/// Sorting modes a 2D emitter takes (0 to 2) and the two besides 0 that a 3D emitter takes.
constexpr int kLast2dSortingMode = 2;
constexpr int kFirst3dSortingMode = 3;
constexpr int kLast3dSortingMode = 4;

/// Where a diagram keeps its addition and factor; both null when the emitter lacks it.
struct DiagramValues {
    // Both pointers lead into a record of the leaf and own nothing. They are meant to be used at
    // once and looked up again for the next call, not stored.
    float* addition = nullptr;
    float* factor = nullptr;

    // ValuesOf sets both pointers or neither, so testing one of them is enough. Code that fills in
    // the structure by hand has to keep that pairing.
    bool IsPresent() const { return factor != nullptr; }
};

// A template, so that it serves whichever record types the leaf's lookups return; a record only
// has to have float members named `addition` and `factor`.
template <class Record>
DiagramValues ValuesOf(Record* record) {
    // The null test has to come before the member addresses are taken. An absent record becomes an
    // empty result, which callers see as a diagram the emitter lacks.
    return record != nullptr ? DiagramValues{&record->addition, &record->factor} : DiagramValues{};
}

DiagramValues ParticleDiagram(CKyrelEmitter& leaf, int type, int kind) {
    // Kinds 0 to 8 go to the parameter lookup and 9 to the direction lookup. Anything else, such
    // as -1 or 10, reaches neither and gives an empty result, so the setters answer
    // kResultUnsupported for it.
    if (kind >= 0 && kind <= kLastParameterDiagram) {
        return ValuesOf(leaf.GetFastParamMinMax(type, kind));
    }
    return kind == kDirectionDiagram ? ValuesOf(leaf.GetDirectionAdditionData(type)) : DiagramValues{};
}

// These diagrams have no kind number. The type and the `second` flag pick the record, so there is
// no range of kinds to test as in ParticleDiagram.
DiagramValues EmitterDiagram(CKyrelEmitter& leaf, int type, bool second) {
    return ValuesOf(leaf.GetEmitterAdditionData(type, second));
}

/// Sets one value of a diagram on every leaf in order, stopping at the first leaf that lacks it.
template <class Find>
int SetDiagramOnLeaves(int handle, Find&& find, bool factor, float value) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    // A bad handle and an emitter without leaves both give kResultError, while a missing diagram
    // gives kResultUnsupported further down. The host can tell a wrong emitter from a wrong
    // diagram.
    if (emitter == nullptr || emitter->GetEmitterCount() == 0) {
        return kResultError;
    }
    // There is no checking pass here, unlike the interval setters. If leaves 0 and 1 have the
    // diagram and leaf 2 lacks it, the first two keep the new value although the call answers
    // kResultUnsupported.
    for (int i = 0; i < emitter->GetEmitterCount(); ++i) {
        // The lookup runs anew for each leaf, because the pointers it returns belong to that
        // leaf's own record.
        const DiagramValues values = find(*emitter->GetEmitter(i));
        if (!values.IsPresent()) {
            return kResultUnsupported;
        }
        *(factor ? values.factor : values.addition) = value;
    }
    return kResultSuccess;
}

/// Reads one value of leaf 0's diagram; `missing` when it lacks it.
template <class Find>
float GetDiagramOfFirstLeaf(int handle, Find&& find, bool factor, float missing) {
    CKyrelEmitter* leaf = FindFirstLeaf(handle);
    // Callers pass 1 as `missing` for a factor and 0 for an addition. Those are the values that
    // change nothing when multiplied or added, so a host may use the answer without testing it.
    if (leaf == nullptr) {
        return missing;
    }
    const DiagramValues values = find(*leaf);
    if (!values.IsPresent()) {
        return missing;
    }
    return factor ? *values.factor : *values.addition;
}

void SetRandomMode(CKyrelEmitter& leaf, bool random) {
    // The leaf stores the opposite of the host's switch: random on means that the seed is not
    // fixed.
    leaf.fixed_seed = !random;
    // Switching random on draws a new seed even if it was on already. Switching it off leaves
    // `random_state` alone, so the leaf keeps the state it has at that moment.
    if (random) {
        // std::rand never returns a negative number, so the cast loses nothing. Unless std::srand
        // is called, the sequence of these seeds is the same in each run of the program.
        const auto seed = static_cast<uint32_t>(std::rand());
        leaf.random_state = seed;
        // The leaf and the generator index get the same seed. SetRndIndex is not tied to a leaf,
        // so after a call on a folder the index was last set from the last leaf's seed, while each
        // leaf keeps the one it drew.
        SetRndIndex(seed);
    }
}

bool IsFinite(const KYREL_QUATERNION& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// The Hamilton product a b on (x, y, z, w).
KYREL_QUATERNION Multiply(const KYREL_QUATERNION& a, const KYREL_QUATERNION& b) {
    // The order of the factors matters. With a = (1, 0, 0, 0) and b = (0, 1, 0, 0) the result is
    // (0, 0, 1, 0); with the two exchanged, z becomes -1.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float Length(const KYREL_QUATERNION& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

/// The turn from direction `current` to `target`: the normalised inverse of the current one times the target.
/// A current direction of length 0 has no inverse and counts as none.
KYREL_QUATERNION TurnBetween(const KYREL_QUATERNION& current, const KYREL_QUATERNION& target) {
    const float length = Length(current);
    // Written as a negated comparison so that a NaN length is caught together with 0. Taking the
    // target itself amounts to turning from no rotation at all, and it avoids the division by 0
    // below.
    if (!(length > 0.0f) || !IsFinite(current)) {
        return target;
    }
    // Dividing by the length, not by its square, makes this the inverse of the current direction
    // scaled to length 1. A current direction of (0, 0, 0, 2) thus counts as no turn.
    const KYREL_QUATERNION inverse{-current.x / length, -current.y / length, -current.z / length, current.w / length};
    // The inverse stands on the left, so for a current direction of length 1, current times turn
    // gives the target again. From 90 degrees about z, (0, 0, 0.707, 0.707), to 180 degrees, (0,
    // 0, 1, 0), the result is (0, 0, 0.707, 0.707), the missing 90 degrees. The product keeps the
    // target's length.
    return Multiply(inverse, target);
}

/// Refuses a limiter for a folder's child; otherwise runs `body` on the own emitter.
template <class Body>
int WithLimiterOwner(int handle, const void* record, Body&& body) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    // `record` is the caller's limiter pointer and is only compared with null here. Testing it in
    // this place lets both limiter exports dereference it in their bodies without a test of their
    // own.
    if (emitter == nullptr || emitter->parent != nullptr || record == nullptr) {
        return kResultError;
    }
    return body(*emitter);
}

}  // namespace

extern "C" {

// ---- modes, tint, scale and the host's value ---------------------------------------------------------------

KYREL_API bool Kyrel_IsInterpolationMode(int emitter) {
    return Guarded(
        false, [&] { return ReadOwn(emitter, false, [](CKyrelEmitter& own) { return own.IsInterpolationMode(); }); });
}

KYREL_API int Kyrel_SetInterpolationMode(int emitter, bool on) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            own.SetInterpolationMode(on);
            return kResultSuccess;
        });
    });
}

KYREL_API bool Kyrel_IsRandomMode(int emitter) {
    return Guarded(false,
                   [&] { return ReadFirstLeaf(emitter, false, [](CKyrelEmitter& leaf) { return !leaf.fixed_seed; }); });
}

KYREL_API int Kyrel_SetRandomMode(int emitter, bool on) {
    return Guarded(kResultError,
                   [&] { return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { SetRandomMode(leaf, on); }); });
}

KYREL_API int Kyrel_GetLoopMode(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadFirstLeaf(emitter, kResultError, [](CKyrelEmitter& leaf) { return leaf.loop_mode; });
    });
}

KYREL_API int Kyrel_SetLoopMode(int emitter, int mode) {
    return Guarded(kResultError,
                   [&] { return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.loop_mode = mode; }); });
}

KYREL_API int Kyrel_GetColorMode(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadFirstLeaf(emitter, kResultError, [](CKyrelEmitter& leaf) { return leaf.user_tint_on; });
    });
}

KYREL_API int Kyrel_SetColorMode(int emitter, int mode) {
    return Guarded(kResultError, [&] {
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) {
            // The field is written before SetUserTintData is called. That call takes no arguments
            // and can learn the new mode only from the leaf, so the two lines must keep this
            // order. The setters of colour and strength work the same way.
            leaf.user_tint_on = mode;
            leaf.SetUserTintData();
        });
    });
}

KYREL_API uint32_t Kyrel_GetTint(int emitter) {
    // The answer is unsigned, so the error code is cast to fit. A tint with exactly those bits
    // reads the same as a bad handle.
    constexpr auto kBadHandle = static_cast<uint32_t>(kResultError);
    return Guarded(kBadHandle, [&] {
        return ReadFirstLeaf(emitter, kBadHandle, [](CKyrelEmitter& leaf) { return leaf.user_tint_colour; });
    });
}

KYREL_API int Kyrel_SetTint(int emitter, uint32_t colour) {
    return Guarded(kResultError, [&] {
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) {
            leaf.user_tint_colour = colour;
            leaf.SetUserTintData();
        });
    });
}

KYREL_API float Kyrel_GetTintStrength(int emitter) {
    return Guarded(
        0.0f, [&] { return ReadFirstLeaf(emitter, 0.0f, [](CKyrelEmitter& leaf) { return leaf.user_tint_percent; }); });
}

KYREL_API int Kyrel_SetTintStrength(int emitter, float percent) {
    return Guarded(kResultError, [&] {
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) {
            leaf.user_tint_percent = percent;
            leaf.SetUserTintData();
        });
    });
}

KYREL_API float Kyrel_GetScale(int emitter) {
    return Guarded(1.0f, [&] { return ReadOwn(emitter, 1.0f, [](CKyrelEmitter& own) { return own.GetScale(); }); });
}

KYREL_API int Kyrel_SetScale(int emitter, float scale) {
    return Guarded(kResultError, [&] {
        // An infinite scale would spoil the track for good: the next scale would multiply it by 0.
        if (!(scale > 0.0f) || !std::isfinite(scale)) {
            // Zero, negative, NaN and infinite scales end here. NaN is caught because `NaN > 0` is
            // false, which is why the comparison is written in its negated form.
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            // The old scale has to be read before SetScale replaces it, as the track is corrected
            // by the ratio of the two.
            const float old_scale = own.GetScale();
            // An emitter may have no track, and an old scale of 0 would make the ratio below a
            // division by 0. In both cases just the emitter's own scale changes.
            if (CTrack* track = own.GetTrack(); track != nullptr && old_scale > 0.0f) {
                // The track already carries the old scale, so it gets the ratio and not the new
                // value. Going from 2 to 3 multiplies it by 1.5, and setting 3 again multiplies it
                // by 1.
                track->Scale(scale / old_scale);
            }
            own.SetScale(scale);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetData(int emitter) {
    // A bad handle answers 0, which is also a value the host may have stored.
    return Guarded(0, [&] { return ReadFirstLeaf(emitter, 0, [](CKyrelEmitter& leaf) { return leaf.host_value; }); });
}

KYREL_API int Kyrel_SetData(int emitter, int value) {
    return Guarded(kResultError,
                   [&] { return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.host_value = value; }); });
}

KYREL_API float Kyrel_GetUpdateSpeed(int emitter) {
    return Guarded(0.0f, [&] {
        return ReadOwn(emitter, 0.0f, [](CKyrelEmitter& own) {
            // An emitter without a particle system of its own answers 1, while a bad handle
            // answers 0.
            return own.particle_system != nullptr ? own.particle_system->update_speed : 1.0f;
        });
    });
}

KYREL_API int Kyrel_GetSortingMode(int emitter) {
    return Guarded(
        0, [&] { return ReadFirstLeaf(emitter, 0, [](CKyrelEmitter& leaf) { return leaf.GetSortingMode(); }); });
}

KYREL_API int Kyrel_SetSortingMode(int emitter, int mode) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return kResultError;
        }
        // A 3D emitter takes 0, 3 and 4 and a 2D one takes 0, 1 and 2, so 0 is the one mode both
        // accept. The test is made once, on the emitter behind the handle, before any leaf is
        // changed.
        const bool allowed = own->Is3d() ? mode == 0 || (mode >= kFirst3dSortingMode && mode <= kLast3dSortingMode)
                                         : mode >= 0 && mode <= kLast2dSortingMode;
        if (!allowed) {
            return kResultError;
        }
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.SetSortingMode(mode); });
    });
}

// ---- names, kinds and the background -------------------------------------------------------------------------

KYREL_API const char* Kyrel_GetEmitterName(int emitter) {
    // The return type is spelled out because the body returns both `nullptr` and a `const char*`,
    // from which a lambda cannot deduce a single type.
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return nullptr;
        }
        // The pointer leads into a string held by the library. It stays good only until that
        // string is changed or destroyed, so a host that needs the name longer has to copy it.
        return own->particle_system != nullptr ? own->particle_system->name.c_str() : own->title.c_str();
    });
}

KYREL_API int Kyrel_GetEmitterType(int emitter, int type) {
    return Guarded(kResultError, [&] {
        return ReadFirstLeaf(emitter, kResultError, [&](CKyrelEmitter& leaf) {
            // A negative `type` asks for the kind of the emitter as a whole; 0 and above ask for
            // that one particle type.
            return type < 0 ? leaf.GetEmitterType() : leaf.GetEmitterType(type);
        });
    });
}

KYREL_API uint32_t Kyrel_GetEmitterID(int emitter) {
    return Guarded(0u, [&] { return ReadOwn(emitter, 0u, [](CKyrelEmitter& own) { return own.GetEmitterID(); }); });
}

KYREL_API int Kyrel_GetEmitterMode(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [](CKyrelEmitter& own) { return own.GetEmitterTypeAdditional(); });
    });
}

KYREL_API bool Kyrel_Is3d(int emitter) {
    return Guarded(true, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return true;
        }
        // One leaf whose system is not 3D makes the whole emitter count as 2D. Leaves without a
        // system are passed over, so a folder with no leaves, or with none that has a system,
        // answers true, as does a bad handle.
        for (int i = 0; i < own->GetEmitterCount(); ++i) {
            CParticleSystemLib* system = own->GetEmitter(i)->GetParticleSystem();
            if (system != nullptr && !system->Is3d(false)) {
                return false;
            }
        }
        return true;
    });
}

KYREL_API int Kyrel_GetParticlesTypeCount(int emitter) {
    return Guarded(0, [&] { return ReadFirstLeaf(emitter, 0, [](CKyrelEmitter& leaf) { return leaf.GetCount(); }); });
}

KYREL_API const char* Kyrel_GetParticlesTypeName(int emitter, int type) {
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelEmitter* leaf = FindFirstLeaf(emitter);
        CParticleSystemLib* system = leaf != nullptr ? leaf->GetParticleSystem() : nullptr;
        // Valid types run from 0 to the count less 1. With three types, 2 is accepted while 3 and
        // -1 give null. The types are those of the first leaf, as in Kyrel_GetParticlesTypeCount.
        if (system == nullptr || type < 0 || type >= system->GetParticlesCount()) {
            return nullptr;
        }
        CParticlesLib* particles = system->GetParticles(type);
        // As with the emitter's name, the characters belong to the library and the pointer lasts
        // no longer than the string behind it.
        return particles != nullptr ? particles->name.c_str() : nullptr;
    });
}

KYREL_API float Kyrel_GetBackgroundRect(int emitter, int* rectangle) {
    return Guarded(0.0f, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        // On failure the rectangle is left as it was and the answer is 0. On success four integers
        // are written, so the host's array needs room for left, top, right and bottom in that
        // order.
        if (own == nullptr || rectangle == nullptr) {
            return 0.0f;
        }
        const float scale = own->GetBackgroundImageScale();
        int centre_x = 0;
        int centre_y = 0;
        own->GetBackgroundImagePosition(centre_x, centre_y);
        const float width = static_cast<float>(own->picture_frame[0]) * scale;
        const float height = static_cast<float>(own->picture_frame[1]) * scale;
        // The stored position is the picture's centre, so half the scaled size is taken off. A 200
        // by 100 picture at scale 0.5 centred on (300, 200) gives left 250, top 175, right 350 and
        // bottom 225.
        rectangle[0] = TruncateToInt(static_cast<float>(centre_x) - 0.5f * width);
        rectangle[1] = TruncateToInt(static_cast<float>(centre_y) - 0.5f * height);
        // The far edges start from the truncated near ones, which keeps the size steady. With
        // centre 0 and width 5 the left edge -2.5 becomes -2 and the right edge 3, still 5 apart;
        // truncating 2.5 by itself would give 2 and a width of 4.
        rectangle[2] = TruncateToInt(static_cast<float>(rectangle[0]) + width);
        rectangle[3] = TruncateToInt(static_cast<float>(rectangle[1]) + height);
        return scale;
    });
}

// ---- the birth-place limiter ---------------------------------------------------------------------------------

KYREL_API int Kyrel_GetLimiter(int emitter, KYREL_LIMITER* out) {
    return Guarded(kResultError, [&] {
        return WithLimiterOwner(emitter, out, [&](CKyrelEmitter& own) {
            *out = own.limiter;
            // The record was copied in the library's axes, so position and size are converted in
            // the host's copy. The emitter's own limiter is not altered, and the other fields go
            // out as they are.
            AxisOut(&out->position);
            AxisOut(&out->size);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetLimiter(int emitter, const KYREL_LIMITER* limiter) {
    return Guarded(kResultError, [&] {
        return WithLimiterOwner(emitter, limiter, [&](CKyrelEmitter& own) {
            // The range test applies to 2D emitters; a 3D emitter's type is passed on as given. It
            // runs before SetBirthPlace, so a refused limiter leaves the present one in force.
            if (!own.Is3d() && (limiter->type < KYREL_LIMITER_NONE || limiter->type > KYREL_LIMITER_CIRCLE)) {
                return kResultError;
            }
            // The conversion works on a copy, as the host's record is const and has to stay in the
            // host's axes. Copying the whole record also carries along the fields that need no
            // conversion.
            KYREL_LIMITER converted = *limiter;
            converted.position = AxisIn(limiter->position);
            converted.size = AxisIn(limiter->size);
            own.SetBirthPlace(&converted);
            return kResultSuccess;
        });
    });
}

// ---- position and direction ----------------------------------------------------------------------------------

KYREL_API int Kyrel_GetEmitterPosition(int emitter, KYREL_POSITION* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        *out = KYREL_POSITION{};
        // The result was cleared before this lookup, so after a bad handle the host finds a
        // default position and not leftovers of its own.
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            *out = KYREL_POSITION{own.x, own.y, own.z};
            AxisOut(out);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetEmitterPosition(int emitter, const KYREL_POSITION* position) {
    return Guarded(kResultError, [&] {
        if (position == nullptr) {
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            // The emitter keeps x, y and z in the library's axes, so the target must be converted
            // before the differences below are taken.
            const KYREL_POSITION target = AxisIn(*position);
            if (CTrack* track = own.GetTrack()) {
                // The track is moved by the difference and not to the target: from x 10 to x 25 it
                // shifts by 15. This has to come before SetEmitterPosition, since the old
                // coordinates are needed for the subtraction.
                track->Offset(target.x - own.x, target.y - own.y, target.z - own.z);
            }
            own.SetEmitterPosition(target.x, target.y, target.z);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_MoveEmitterParticles(int emitter, const KYREL_POSITION* offset) {
    return Guarded(kResultError, [&] {
        if (offset == nullptr) {
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            // The argument is a distance and not a place, so nothing is subtracted from it. It
            // still needs the axis conversion, because the host's axes may be swapped or negated.
            const KYREL_POSITION move = AxisIn(*offset);
            own.MoveEmitterParticles(move.x, move.y, move.z);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetEmitterDirection(int emitter, KYREL_QUATERNION* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        *out = KYREL_QUATERNION{};
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            *out = own.direction;
            AxisOut(out);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetEmitterDirection(int emitter, const KYREL_QUATERNION* direction) {
    return Guarded(kResultError, [&] {
        // A zero or non-finite direction would spoil the track for good.
        if (direction == nullptr || !IsFinite(*direction) || !(Length(*direction) > 0.0f)) {
            // Besides null, this refuses directions with a NaN or infinite component and those of
            // length 0. The null test stands first because the other two read through the pointer.
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            const KYREL_QUATERNION target = AxisIn(*direction);
            if (CTrack* track = own.GetTrack()) {
                // The turn is worked out from the direction the emitter has now, so it must be
                // taken before SetEmitterDirection replaces it. Both directions are in the
                // library's axes at this point.
                const KYREL_QUATERNION turn = TurnBetween(own.direction, target);
                track->Rotate(&turn);
            }
            own.SetEmitterDirection(&target);
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_RotateEmitterParticles(int emitter, const KYREL_QUATERNION* turn) {
    return Guarded(kResultError, [&] {
        if (turn == nullptr) {
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            // This is a turn to apply, not a direction to reach, so TurnBetween is not needed; the
            // converted value goes on as it is.
            const KYREL_QUATERNION converted = AxisIn(*turn);
            own.RotateEmitterParticles(&converted);
            return kResultSuccess;
        });
    });
}

KYREL_API bool Kyrel_GetEmitterPositionMode(int emitter) {
    return Guarded(true, [&] {
        return ReadFirstLeaf(emitter, true, [](CKyrelEmitter& leaf) { return leaf.GetEmitterPositionMode(); });
    });
}

KYREL_API int Kyrel_SetEmitterPositionMode(int emitter, bool on) {
    // Kyrel_SetEmitterPositionWithAttachedPhysicObjects switches this mode on in each leaf for the
    // length of its move and then puts the old values back, so what is set here survives that
    // call.
    return Guarded(kResultError,
                   [&] { return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.SetEmitterPositionMode(on); }); });
}

KYREL_API bool Kyrel_GetEmitterDirectionMode(int emitter) {
    return Guarded(true, [&] {
        return ReadFirstLeaf(emitter, true, [](CKyrelEmitter& leaf) { return leaf.GetEmitterDirectionMode(); });
    });
}

KYREL_API int Kyrel_SetEmitterDirectionMode(int emitter, bool on) {
    return Guarded(kResultError, [&] {
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.SetEmitterDirectionMode(on); });
    });
}

// ---- user variables ------------------------------------------------------------------------------------------

KYREL_API int Kyrel_GetEmitterVariableCount(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [](CKyrelEmitter& own) { return own.GetVariableCount(); });
    });
}

KYREL_API int Kyrel_GetEmitterVariable(int emitter, int index, KYREL_VARIABLE* out) {
    return Guarded(kResultError, [&] {
        // The index and the host's pointer are handed on untested. GetVariable decides whether
        // they will do, and its yes or no is turned into a result code.
        return ReadOwn(emitter, kResultError,
                       [&](CKyrelEmitter& own) { return own.GetVariable(index, out) ? kResultSuccess : kResultError; });
    });
}

// ---- diagrams ------------------------------------------------------------------------------------------------

KYREL_API bool Kyrel_IsDiagramEnabled(int emitter, int type, int kind) {
    return Guarded(false, [&] {
        CKyrelEmitter* leaf = FindFirstLeaf(emitter);
        // The answer covers the first leaf, while the setters need the diagram in each leaf. In a
        // folder, true here does not promise that a setter will succeed.
        return leaf != nullptr && ParticleDiagram(*leaf, type, kind).IsPresent();
    });
}

KYREL_API float Kyrel_GetDiagramFactor(int emitter, int type, int kind) {
    return Guarded(1.0f, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        // An emitter whose own kind is not kParticleEmitter answers the neutral factor 1 without
        // its leaves being asked for the diagram.
        if (own == nullptr || own->GetEmitterTypeAdditional() != CKyrelEmitter::kParticleEmitter) {
            return 1.0f;
        }
        return GetDiagramOfFirstLeaf(
            emitter, [&](CKyrelEmitter& leaf) { return ParticleDiagram(leaf, type, kind); }, true, 1.0f);
    });
}

KYREL_API int Kyrel_SetDiagramFactor(int emitter, int type, int kind, float factor) {
    return Guarded(kResultError, [&] {
        // The flag after the lookup selects the value: true writes the factor, false the addition.
        // The two setters for particle diagrams differ in nothing else.
        return SetDiagramOnLeaves(
            emitter, [&](CKyrelEmitter& leaf) { return ParticleDiagram(leaf, type, kind); }, true, factor);
    });
}

KYREL_API float Kyrel_GetDiagramAddition(int emitter, int type, int kind) {
    return Guarded(0.0f, [&] {
        // A missing diagram and an addition of 0 look alike here; Kyrel_IsDiagramEnabled tells
        // them apart for the same type and kind.
        return GetDiagramOfFirstLeaf(
            emitter, [&](CKyrelEmitter& leaf) { return ParticleDiagram(leaf, type, kind); }, false, 0.0f);
    });
}

KYREL_API int Kyrel_SetDiagramAddition(int emitter, int type, int kind, float addition) {
    return Guarded(kResultError, [&] {
        return SetDiagramOnLeaves(
            emitter, [&](CKyrelEmitter& leaf) { return ParticleDiagram(leaf, type, kind); }, false, addition);
    });
}

KYREL_API float Kyrel_GetDiagramEmitterFactor(int emitter, int type, bool second) {
    return Guarded(1.0f, [&] {
        return GetDiagramOfFirstLeaf(
            emitter, [&](CKyrelEmitter& leaf) { return EmitterDiagram(leaf, type, second); }, true, 1.0f);
    });
}

KYREL_API int Kyrel_SetDiagramEmitterFactor(int emitter, int type, bool second, float factor) {
    return Guarded(kResultError, [&] {
        // The lambda captures `type` and `second` by reference. That holds because the lookup is
        // used up before this export returns.
        return SetDiagramOnLeaves(
            emitter, [&](CKyrelEmitter& leaf) { return EmitterDiagram(leaf, type, second); }, true, factor);
    });
}

KYREL_API float Kyrel_GetDiagramEmitterAddition(int emitter, int type, bool second) {
    return Guarded(0.0f, [&] {
        return GetDiagramOfFirstLeaf(
            emitter, [&](CKyrelEmitter& leaf) { return EmitterDiagram(leaf, type, second); }, false, 0.0f);
    });
}

KYREL_API int Kyrel_SetDiagramEmitterAddition(int emitter, int type, bool second, float addition) {
    return Guarded(kResultError, [&] {
        // As with the particle diagrams, a leaf that lacks the record ends the loop, and leaves
        // before it keep the new addition.
        return SetDiagramOnLeaves(
            emitter, [&](CKyrelEmitter& leaf) { return EmitterDiagram(leaf, type, second); }, false, addition);
    });
}

}  // extern "C"

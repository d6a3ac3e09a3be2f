/*
 * Checks how an emitter answers for the tree below it and what it owns once a template is bound,
 * without advancing any clock. A bound leaf holds a counted reference to its template and builds a
 * particle set and a compiled entry for each type; a compound holds child emitters instead. The
 * tests share templates from MakeTemplate, which start at a count of 0, so binding them is what
 * gives them an owner. The rest covers parameter lookup, the view used when no camera is given,
 * and the mesh beams that must go when the sets they refer to are replaced.
 */
#include "emitter/kyrel_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/emitter_mesh_beams.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

/// A template of `types` particle types, counted by whoever binds it; the maker's reference is dropped.
CParticleSystemLib* MakeTemplate(int types = 1) {
    auto* system = new CParticleSystemLib();
    for (int i = 0; i < types; ++i) {
        system->AddParticles(-1);
    }
    // A plain assignment, so nothing is deleted here. The first bind raises the count to 1, and
    // releasing that bind frees the template; one that is never bound has to be deleted by its
    // caller.
    system->reference_count = 0;
    return system;
}

TEST(KyrelEmitter, GetEmitterAnswersItselfOutsideItsChildren) {
    CKyrelEmitter compound;
    CKyrelEmitter* first = compound.AddEmitter(MakeTemplate());
    CKyrelEmitter* second = compound.AddEmitter(MakeTemplate());
    EXPECT_EQ(compound.GetEmitterCount(), 2);
    EXPECT_EQ(compound.GetEmitter(0), first);
    EXPECT_EQ(compound.GetEmitter(1), second);
    // An index out of range, below or above, yields the compound itself and not null, so a caller
    // cannot detect a bad index by a null check.
    EXPECT_EQ(compound.GetEmitter(-1), &compound);
    EXPECT_EQ(compound.GetEmitter(2), &compound);
    EXPECT_EQ(compound.GetFirstLeaf(), first);
    // A leaf counts as its only emitter.
    EXPECT_EQ(first->GetEmitterCount(), 1);
    EXPECT_EQ(first->GetEmitter(0), first);
}

TEST(KyrelEmitter, ACompoundWithoutChildrenAnswersNeutralValues) {
    CKyrelEmitter empty;
    EXPECT_EQ(empty.GetFirstLeaf(), nullptr);
    EXPECT_EQ(empty.GetParticleSystem(), nullptr);
    EXPECT_EQ(empty.GetEmitterCount(), 0);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.IsEmitter());
    EXPECT_FALSE(empty.IsInterpolationMode());
    EXPECT_EQ(empty.GetDuration(), 0.0);
    EXPECT_EQ(empty.GetDurationTime(), 0.0);
    EXPECT_EQ(empty.GetDurationOfEmitter(), 0.0);
    // Neutral does not mean zero throughout: the start time is 1e7, the type -2 and the size
    // factor 1, so comparing with 0 does not reveal an empty compound.
    EXPECT_EQ(empty.GetStartTime(), 1e7);
    EXPECT_EQ(empty.GetEmitterType(), -2);
    EXPECT_FALSE(empty.InInterval());
    EXPECT_EQ(empty.GetMaxParticleCount(0), 0);
    EXPECT_EQ(empty.GetFastParamMinMax(0, 0), nullptr);
    EXPECT_EQ(empty.GetEmitterAdditionData(-1, false), nullptr);
    EXPECT_EQ(empty.GetDirectionAdditionData(-1), nullptr);
    EXPECT_FLOAT_EQ(empty.GetFactorSize(), 1.0f);
    EXPECT_FLOAT_EQ(empty.GetAdditionSize(), 0.0f);
    // Neither do they touch anything.
    empty.SetInterpolationMode(true);
    empty.Stop();
    empty.RefreshConstants();
    // There is no leaf whose compiled types could hold the factor, so the 3 is dropped and 1 is
    // read back.
    empty.SetFactorSize(3.0f);
    EXPECT_FLOAT_EQ(empty.GetFactorSize(), 1.0f);
}

TEST(KyrelEmitter, BindingCountsTheTemplateAndMakesOneSetPerType) {
    CParticleSystemLib* system = MakeTemplate(3);
    system->colour = 0x123456;
    {
        // The inner scope destroys both emitters before the test ends, so the leaf's destructor
        // gives up the last reference.
        CKyrelEmitter leaf;
        leaf.SetParticleSystem(system);
        EXPECT_EQ(system->reference_count, 1);
        EXPECT_TRUE(leaf.IsLeaf());
        EXPECT_EQ(leaf.template_colour, 0x123456u);
        ASSERT_NE(leaf.GetDimensionSystem(), nullptr);
        EXPECT_EQ(leaf.GetDimensionSystem()->GetCount(), 3);
        ASSERT_NE(leaf.GetCompiSystem(), nullptr);
        EXPECT_EQ(leaf.GetCompiSystem()->GetCount(), 3);
        EXPECT_TRUE(leaf.render_position_dirty);
        for (int i = 0; i < 3; ++i) {
            // The three sets point at one buffer that the emitter owns. Whoever replaces that
            // buffer must update the pointer in each set.
            EXPECT_EQ(leaf.GetDimensionSystem()->GetDimension(i)->render_position, leaf.render_positions[0].get());
        }

        CKyrelEmitter other;
        other.SetParticleSystem(system);
        EXPECT_EQ(system->reference_count, 2);
        // Clear gives back only this emitter's reference, taking the count from 2 to 1, and
        // returns the emitter to its unbound state while the leaf keeps using the template.
        other.Clear();
        EXPECT_EQ(system->reference_count, 1);
        EXPECT_FALSE(other.IsLeaf());
        EXPECT_EQ(other.GetDimensionSystem(), nullptr);
        EXPECT_EQ(other.GetCompiSystem(), nullptr);
        EXPECT_TRUE(other.restart_pending);
        EXPECT_EQ(other.kind, CKyrelEmitter::kParticleEmitter);
        // Binding null takes no reference and leaves the emitter unbound.
        other.SetParticleSystem(nullptr);
        EXPECT_FALSE(other.IsLeaf());
    }
    // The last binder's release deleted the template; the sanitizers see a leak or a double free otherwise.
}

TEST(KyrelEmitter, FactorsAreSetForEveryTypeAndReadFromTheFirst) {
    CKyrelEmitter leaf;
    leaf.SetParticleSystem(MakeTemplate(2));
    CCompiSystem& compiled = *leaf.GetCompiSystem();
    leaf.SetFactorVelocity(2.5f);
    leaf.SetAdditionVisibility(-4.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(compiled.GetCompi(i)->Param(CCompi::kVelocity).factor, 2.5f);
        EXPECT_FLOAT_EQ(compiled.GetCompi(i)->Param(CCompi::kVisibility).addition, -4.0f);
    }
    // Makes the two types differ, so that reading 2.5 proves the getter takes the first type and
    // neither the last nor an average.
    compiled.GetCompi(1)->Param(CCompi::kVelocity).factor = 9.0f;
    EXPECT_FLOAT_EQ(leaf.GetFactorVelocity(), 2.5f);
    EXPECT_FLOAT_EQ(leaf.GetAdditionVisibility(), -4.0f);

    // Index -1 selects the record of the whole system, 0 and 1 those of the two types, and 2 is
    // past the end and gives null.
    EXPECT_EQ(leaf.GetEmitterAdditionData(-1, true), compiled.GetEmitterAdditionData(true));
    EXPECT_EQ(leaf.GetEmitterAdditionData(1, false), compiled.GetCompi(1)->GetEmitterAdditionData(false));
    EXPECT_EQ(leaf.GetDirectionAdditionData(0), compiled.GetCompi(0)->GetDirectionAdditionData());
    EXPECT_EQ(leaf.GetEmitterAdditionData(2, false), nullptr);
    // The result is the address of the compiled entry itself, not a copy, so writing through it
    // changes the emitter.
    EXPECT_EQ(leaf.GetFastParamMinMax(0, CCompi::kSize), &compiled.GetCompi(0)->Param(CCompi::kSize));
    EXPECT_EQ(leaf.GetFastParamMinMax(0, 9), nullptr);
    EXPECT_EQ(leaf.GetFastParamMinMax(5, 0), nullptr);
}

TEST(KyrelEmitter, LaterParametersNeedTheirPerParticleArray) {
    CKyrelEmitter leaf;
    leaf.SetParticleSystem(MakeTemplate(1));
    CDimension& set = *leaf.GetDimensionSystem()->GetDimension(0);
    CCompi& compi = *leaf.GetCompiSystem()->GetCompi(0);
    struct Case {
        int param;
        // Read from the set as it was built, so the test does not depend on which arrays a new
        // type happens to allocate.
        bool kept;
    };
    const Case cases[] = {
        {CCompi::kWeight, !set.weight.empty()},
        {CCompi::kSpin, !set.spin.empty()},
        {CCompi::kAngularVelocity, !set.angular_velocity.empty()},
        {CCompi::kMotionRandomness, !set.motion_rand.empty()},
        {CCompi::kVisibility, !set.visibility.empty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(leaf.GetFastParamMinMax(0, c.param), c.kept ? &compi.Param(c.param) : nullptr);
    }
    // An array sized for a set without capacity would be empty and still count as absent.
    if (set.GetCapacity() > 0) {
        set.CreateSpinArray();
        // The array is looked for at the time of the call: creating it is enough to make the
        // parameter available, with no new bind.
        EXPECT_EQ(leaf.GetFastParamMinMax(0, CCompi::kSpin), &compi.Param(CCompi::kSpin));
    }
}

TEST(KyrelEmitter, WithoutACameraTheViewIsTheOrbitCamerasOrTheConvertedDefault) {
    CKyrelEmitter emitter;
    KYREL_VIEW view{};
    // False does not mean that the view was left untouched: it has been filled from the orbit
    // camera.
    EXPECT_FALSE(emitter.GetView(&view));
    const CPointVector3 eye = emitter.camera.GetCameraPosition(Camera::kUnitPerspective);
    // Dividing the negated eye by its length gives the unit vector towards the origin: an eye at
    // (0, 300, -400) has length 500 and direction (0, -0.6, 0.8).
    const float length = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    EXPECT_NEAR(view.position.x, eye.x, 1e-3f);
    EXPECT_NEAR(view.position.y, eye.y, 1e-3f);
    EXPECT_NEAR(view.position.z, eye.z, 1e-3f);
    // It looks at the emitter.
    EXPECT_NEAR(view.direction.x, -eye.x / length, 1e-5f);
    EXPECT_NEAR(view.direction.y, -eye.y / length, 1e-5f);
    EXPECT_NEAR(view.direction.z, -eye.z / length, 1e-5f);
    EXPECT_FLOAT_EQ(view.up.y, 1.0f);
    EXPECT_FLOAT_EQ(view.field_of_view, 0.4712389f);
    EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
    EXPECT_EQ(view.width, 1024);
    EXPECT_EQ(view.height, 768);
    EXPECT_FLOAT_EQ(view.near_plane, 1.0f);
    EXPECT_FLOAT_EQ(view.far_plane, 1000000.0f);

    // The flag replaces the orbit view by a fixed one. The same struct is passed again, so the
    // width going from 1024 to 0 shows that old values are overwritten.
    emitter.converted_to_3d = true;
    EXPECT_TRUE(emitter.GetView(&view));
    EXPECT_FLOAT_EQ(view.position.z, -840.0f);
    EXPECT_FLOAT_EQ(view.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(view.field_of_view, 0.0f);
    EXPECT_EQ(view.width, 0);
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(KyrelEmitter, RebindingDropsTheMeshBeamsOfTheOldSets) {
    enum class Rebind { kOtherTemplate, kSameTemplate, kIndirect };
    for (const Rebind rebind : {Rebind::kOtherTemplate, Rebind::kSameTemplate, Rebind::kIndirect}) {
        SCOPED_TRACE(static_cast<int>(rebind));
        CParticleSystemLib* first = MakeTemplate();
        CParticleSystemLib* second = MakeTemplate();
        for (CParticleSystemLib* system : {first, second}) {
            system->GetParticles(0)->type_mode = CParticlesLib::kModeMeshBeam;
        }
        // Held here, so that the second template outlives the rebinds that do not take it.
        ++second->reference_count;
        CKyrelEmitter leaf;
        leaf.SetParticleSystem(first);
        const KYREL_POSITION points[] = {{0, 0, 0}, {100, 0, 0}};
        ASSERT_TRUE(leaf.SetBeamPath(2, points));
        ASSERT_EQ(leaf.beam_objects.size(), 1u);
        switch (rebind) {
            case Rebind::kOtherTemplate:
                leaf.SetParticleSystem(second);
                break;
            case Rebind::kSameTemplate:
                // The leaf holds the only reference to this template, so the count must not drop
                // to 0 on the way to binding it again.
                leaf.SetParticleSystem(first);
                break;
            case Rebind::kIndirect:
                leaf.DestroyParticleSystemIndirect();
                EXPECT_TRUE(leaf.beam_objects.empty());
                leaf.SetParticleSystem(second);
                break;
        }
        // No beam is left on a set that is gone; the new set gets its own, laid on the path again.
        EXPECT_TRUE(leaf.beam_objects.empty());
        // Fetched only now, because rebinding replaced the sets and an earlier pointer would
        // dangle.
        CDimension* set = leaf.GetDimensionSystem()->GetDimension(0);
        // The list was empty a moment ago, so this call creates the beam. Its length of 100 comes
        // from the path set before the rebind, which the emitter has kept.
        BeamObject* beam = leaf.GetBeamObject(set);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->set, set);
        EXPECT_FLOAT_EQ(beam->total_length, 100.0f);
        leaf.Clear();
        // Drops the reference held by the test. Where the leaf had bound the second template, the
        // count goes from 2 to 1 in Clear and to 0 here; otherwise it goes from 1 to 0.
        if (--second->reference_count < 1) {
            delete second;
        }
    }
}

}  // namespace
}  // namespace Quenvaro

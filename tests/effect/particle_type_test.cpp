/*
 * Builds small emitter templates in memory, sets fields on their particle types directly and
 * checks what is derived from them. A template holds its types in a list; a type names its parent
 * by ID, while lists such as children_for_creation hold indexes into the template's list. Settings
 * go in first, then a call such as RefreshConstants() or CalculateMeshCount() works out the
 * derived fields, so the order of those steps matters in the tests. The later tests copy a
 * template, edit its type list, fill it from a picture item and pass a type through a stream.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect/emitter_template.h"
#include "items/graphics_items.h"
#include "materials/material.h"
#include "materials/picture_data.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

// Index -1 appends, so types sit in the list in the order of the calls and a test can work out
// their indexes. The template keeps the type; the returned pointer is borrowed and is still used
// after further types are added. A parent_id of 0 makes a type without a parent.
CParticlesLib* AddType(CParticleSystemLib& owner, uint32_t id, uint32_t parent_id = 0) {
    CParticlesLib* type = owner.AddParticles(-1);
    type->id = id;
    type->parent_id = parent_id;
    return type;
}

// Marks the template's current shape as 3-D, which is what Is3d(false) reports later. It is
// separate from target_exclusion, the other 3-D mark that the tests set.
void MakeShape3d(CEmiterLib& holder) {
    holder.GetCurrent()->Set3d(true);
}

// The records come from the list's own CreateFiler() and are left as created, because the tests
// that use them depend on how many there are and not on any geometry.
void GiveMeshes(CParticlesLib& type, int count) {
    for (int i = 0; i < count; ++i) {
        type.meshes.records.push_back(type.meshes.CreateFiler(&type.meshes));
    }
}

TEST(ParticleType, ParentIsFoundByIdAndZeroMeansNone) {
    CParticleSystemLib owner;
    // A type whose own ID is 0 is put in on purpose: a plain search for parent ID 0 would find it,
    // yet types with parent_id 0 must still report no parent.
    CParticlesLib* zero = AddType(owner, 0);
    CParticlesLib* first = AddType(owner, 7);
    CParticlesLib* same_id = AddType(owner, 7);
    CParticlesLib* child = AddType(owner, 8, 7);
    EXPECT_EQ(zero->GetParentParticles(), nullptr);
    EXPECT_EQ(AddType(owner, 9, 0)->GetParentParticles(), nullptr);
    EXPECT_EQ(child->GetParentParticles(), first) << "the first type with the ID";
    EXPECT_NE(child->GetParentParticles(), same_id);
    // No type has the ID 99, so a dangling parent ID gives null, just as having no parent does.
    EXPECT_EQ(AddType(owner, 10, 99)->GetParentParticles(), nullptr);
    EXPECT_TRUE(first->HasChildren());
    EXPECT_EQ(first->GetChildrenCount(), 1);
    EXPECT_TRUE(owner.HasChildrenParticles());
}

TEST(ParticleType, OrientationVectorIsWorkedOutOnce) {
    CParticleSystemLib owner;
    CParticlesLib* type = AddType(owner, 1);
    // A quarter turn about x: (2xz - 2yw, 2yz + 2xw, 1 - 2x^2 - 2y^2).
    const float h = std::sqrt(0.5f);
    // With x = w = sqrt(0.5), y comes to 2xw = 1 and z to 1 - 2x^2 = 0.
    type->orientation_quaternion = {h, 0.0f, 0.0f, h};
    const CPointVector3 v = type->GetOrientationVector();
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6);
    // The changed quaternion must have no effect: the first call stored its result in
    // orientation_vector, and later calls start from that.
    type->orientation_quaternion = kIdentityQuaternion;
    const CPointVector3 again = type->GetOrientationVector();
    EXPECT_FLOAT_EQ(again.x, v.x) << "the vector is kept";
    EXPECT_FLOAT_EQ(again.y, v.y);
    EXPECT_NEAR(again.z, v.z, 1e-6);
    // A vector set by hand is used instead of the quaternion and comes back at unit length: {3, 0,
    // 4} has length 5, which gives {0.6, 0, 0.8}.
    type->orientation_vector = {3.0f, 0.0f, 4.0f};
    EXPECT_EQ(type->GetOrientationVector(), CPointVector3(0.6f, 0.0f, 0.8f));
}

// The two mesh records are counted when the template's own shape is 3-D and the mode is 0 or 1. In
// modes 2 and 4, or with just the target_exclusion mark, the count is 0 although the records are
// there.
TEST(ParticleType, MeshCountNeedsATemplateThreeDOfItsOwn) {
    struct Case {
        bool shape_3d;
        bool marked_3d;
        int mode;
        int expected;
    };
    for (const Case& c : {Case{false, false, 0, 0}, Case{false, true, 0, 0}, Case{true, false, 0, 2},
                          Case{true, false, 1, 2}, Case{true, false, 2, 0}, Case{true, false, 4, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.shape_3d << c.marked_3d << c.mode);
        CParticleSystemLib owner;
        CParticlesLib* type = AddType(owner, 1);
        GiveMeshes(*type, 2);
        if (c.shape_3d) {
            MakeShape3d(*owner.shape_holder);
        }
        owner.target_exclusion = c.marked_3d;
        type->type_mode = c.mode;
        // mesh_count is a stored result, so it is worked out after the meshes, the shape, the mark
        // and the mode are in place.
        type->CalculateMeshCount();
        EXPECT_EQ(type->mesh_count, c.expected);
        // Is3dParticle() holds in each case, including those with a mesh count of 0, so the two
        // answers cannot stand in for each other.
        EXPECT_TRUE(type->Is3dParticle());
    }
}

TEST(ParticleType, ChildrenBornOnTheParticleTakeTheirCountsFromTheFirstPoint) {
    CParticleSystemLib owner;
    CParticlesLib* parent = AddType(owner, 1);
    // Adds a child of type 1 whose number runs from 0 to 10. Points are percentages of that range:
    // 20 on the first curve means 2, and 60 on the interval curve means 6.
    const auto child = [&](uint32_t id, bool born, int activity, bool with_points) {
        CParticlesLib* type = AddType(owner, id, 1);
        type->born_from_parent = born;
        type->number.min = 0.0f;
        type->number.max = 10.0f;
        type->number.SetActivity(activity);
        if (with_points) {
            type->number.AddPoint(0.0f, 20.0f, -1);
            type->number.AddPointInterval(0.0f, 60.0f, -1);
        }
        return type;
    };
    child(2, true, 3, true);
    child(3, false, 3, true);
    child(4, true, 1, true);
    child(5, true, 2, true);
    child(6, true, 3, false);
    AddType(owner, 7);
    // Five types name this parent, but type 3 is not born from it and drops out, leaving 4. Type 7
    // has no parent and does not count either.
    EXPECT_EQ(parent->GetChildrenForCreationCount(), 4);
    parent->CreateChildrenForCreation();
    ASSERT_EQ(parent->children_for_creation.size(), 4u);
    struct Expected {
        int index;
        float minimum;
        float maximum;
    };
    // The indexes are places in the template's list, not IDs: type 2 is at 1, type 4 at 3.
    // Activity 3 takes the minimum from the first curve and the maximum from the interval curve (2
    // and 6), activity 1 uses the first curve for both, activity 2 the interval curve for both,
    // and curves without points give 0.
    const Expected expected[] = {{1, 2.0f, 6.0f}, {3, 2.0f, 2.0f}, {4, 6.0f, 6.0f}, {5, 0.0f, 0.0f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(parent->children_for_creation[i].index, expected[i].index);
        EXPECT_FLOAT_EQ(parent->children_for_creation[i].minimum_count, expected[i].minimum) << i;
        EXPECT_FLOAT_EQ(parent->children_for_creation[i].maximum_count, expected[i].maximum) << i;
    }
    // The parent-direction flag follows the setting only for a type that has a parent.
    parent->parent_direction_setting = true;
    parent->CreateChildrenForCreation();
    EXPECT_FALSE(parent->parent_direction);
    // Index 1 is the type with ID 2, which has a parent but no children. The call still updates
    // its direction flag, even though it has no child to list.
    CParticlesLib* grandchild = owner.GetParticles(1);
    grandchild->parent_direction_setting = true;
    grandchild->CreateChildrenForCreation();
    EXPECT_TRUE(grandchild->parent_direction);
    EXPECT_TRUE(grandchild->children_for_creation.empty());
}

TEST(ParticleType, AttachedTrailsAtAnyDepth) {
    CParticleSystemLib owner;
    CParticlesLib* root = AddType(owner, 1);
    CParticlesLib* middle = AddType(owner, 2, 1);
    CParticlesLib* trail = AddType(owner, 3, 2);
    trail->type_mode = CParticlesLib::kModeTrail;
    // has_parent is the attachment and is set apart from parent_id, which just names the parent. A
    // trail counts for an ancestor when each link between them is attached.
    trail->has_parent = true;
    EXPECT_FALSE(root->HasChildrenAttachedTrail()) << "the middle type is not attached";
    middle->has_parent = true;
    EXPECT_TRUE(root->HasChildrenAttachedTrail());
    EXPECT_TRUE(middle->HasChildrenAttachedTrail());
    EXPECT_FALSE(trail->HasChildrenAttachedTrail());
    owner.RefreshConstants(false, false);
    // The list holds the direct children through which a trail is reached, as indexes: the root
    // gets 1 for the middle type, not 2 for the trail itself.
    EXPECT_EQ(root->attached_trail_children, (std::vector<int>{1}));
    EXPECT_EQ(middle->attached_trail_children, (std::vector<int>{2}));
}

// A binding lists the attached trails below every type of a chain of thousands in one pass over the types,
// not a walk down the chain for each of them.
TEST(ParticleType, AttachedTrailsOfALongChainAreFoundInOnePass) {
    // The type at index i has ID i + 1 and parent ID i, so index 0 has parent ID 0 and starts the
    // chain.
    constexpr int kChain = 3000;
    CParticleSystemLib owner;
    for (int i = 0; i < kChain; ++i) {
        AddType(owner, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i))->has_parent = i > 0;
    }
    // The last type is the chain's one trail, so each type above it has to learn of it through its
    // direct child.
    owner.GetParticles(kChain - 1)->type_mode = CParticlesLib::kModeTrail;
    // A branch off the middle that is not attached there hides its trail from the chain above it.
    CParticlesLib* loose = AddType(owner, kChain + 1, kChain / 2);
    // This trail is attached to the loose type, but the loose type is not attached to the chain.
    // Index 1499, the loose type's parent, must therefore list 1500 and not 3000.
    CParticlesLib* loose_trail = AddType(owner, kChain + 2, kChain + 1);
    loose_trail->has_parent = true;
    loose_trail->type_mode = CParticlesLib::kModeTrail;
    owner.RefreshConstants(false, false);
    for (int i = 0; i + 1 < kChain; ++i) {
        ASSERT_EQ(owner.GetParticles(i)->attached_trail_children, (std::vector<int>{i + 1})) << i;
    }
    // A trail does not count itself, so the end of the chain has an empty list.
    EXPECT_TRUE(owner.GetParticles(kChain - 1)->attached_trail_children.empty());
    EXPECT_EQ(loose->attached_trail_children, (std::vector<int>{kChain + 1}));
    EXPECT_TRUE(owner.GetParticles(0)->HasChildrenAttachedTrail());
    EXPECT_FALSE(owner.GetParticles(kChain - 1)->HasChildrenAttachedTrail());
    // Refreshing a single type must give the same list as the pass over the whole template.
    loose->RefreshConstants();
    EXPECT_EQ(loose->attached_trail_children, (std::vector<int>{kChain + 1}));
}

// Types 1 and 2 name each other as parent, so a walk without a bound would never return. The
// levels still come out finite, as 2 for this loop of two.
TEST(ParticleType, FamilyWalksEndEvenWhenParentsLoop) {
    CParticleSystemLib owner;
    CParticlesLib* a = AddType(owner, 1, 2);
    CParticlesLib* b = AddType(owner, 2, 1);
    EXPECT_EQ(a->GetLevel(), 2);
    EXPECT_EQ(b->GetChildrenLevel(), 2);
    b->has_parent = true;
    a->has_parent = true;
    a->type_mode = CParticlesLib::kModeTrail;
    EXPECT_TRUE(b->HasChildrenAttachedTrail());
    // The loop is cut at the second type, whose parent_id becomes 0. The first keeps its parent,
    // so its level falls from 2 to 1.
    owner.BreakParentLoops();
    EXPECT_EQ(b->parent_id, 0u);
    EXPECT_EQ(a->GetLevel(), 1);
}

// The flags of a binding, from the template's place in the scene and the type's own settings.
TEST(ParticleType, DerivedFlagsOfABinding) {
    // A row holds the settings of one binding and the results expected from them. The third to
    // fifth flags are target_exclusion and the two arguments of RefreshConstants().
    struct Case {
        const char* name;
        bool shape_3d;
        bool marked_3d;
        bool has_parent_emitter;
        bool parent_is_3d;
        std::array<bool, 3> alignment;
        int mode;
        bool drawn_in_3d;
        bool flat;
        ParticleTypeFlags flags;
    };
    ParticleTypeFlags flat_aligned;
    flat_aligned.align_to_motion_at_birth = true;
    flat_aligned.align_to_motion = true;
    flat_aligned.rotate_with_emitter = true;
    flat_aligned.centre_position = true;
    flat_aligned.flat_quad = true;
    flat_aligned.flat_aligned = true;
    // Switching the second alignment option off and the third on loses align_to_motion and
    // flat_aligned and gains random_integer_angle; alignment at birth comes from the first option
    // and stays.
    ParticleTypeFlags birth_only = flat_aligned;
    birth_only.align_to_motion = false;
    birth_only.flat_aligned = false;
    birth_only.random_integer_angle = true;
    ParticleTypeFlags in_3d;
    in_3d.align_to_motion = true;
    in_3d.rotate_with_emitter = true;
    in_3d.shape_3d = true;
    in_3d.centre_position = true;
    in_3d.quad_3d = true;
    in_3d.oriented_by_direction = true;
    // A 2-D template under a 3-D parent gets the same 3-D quads as one with a 3-D shape, but
    // shape_3d stays off because the shape is not its own.
    ParticleTypeFlags under_3d = in_3d;
    under_3d.align_to_motion_at_birth = true;
    under_3d.shape_3d = false;
    // Mode 2 ignores alignment: the row turns on all three options, yet no alignment flag is
    // expected.
    ParticleTypeFlags beam;
    beam.rotate_with_emitter = true;
    beam.centre_position = true;
    beam.flat_quad = true;
    const Case cases[] = {
        {"2-D alone", false, false, false, false, {true, true, false}, 0, true, true, flat_aligned},
        {"2-D, first option only", false, false, false, false, {true, false, true}, 0, true, true, birth_only},
        {"marked 3-D alone", false, true, false, false, {true, true, false}, 0, true, true, flat_aligned},
        {"marked 3-D under 3-D", false, true, true, true, {true, true, false}, 0, true, true, flat_aligned},
        {"2-D under 3-D", false, false, true, true, {true, true, false}, 0, true, false, under_3d},
        {"3-D of its own", true, false, false, false, {false, true, false}, 0, true, false, in_3d},
        {"3-D under 2-D", true, false, true, false, {false, true, false}, 0, true, true, {}},
        {"beam", false, false, false, false, {true, true, true}, 2, true, true, beam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleSystemLib owner;
        CParticlesLib* type = AddType(owner, 1);
        if (c.shape_3d) {
            MakeShape3d(*owner.shape_holder);
        }
        // The mark, the alignment and the mode must be set before RefreshConstants(), which
        // derives the flags from them.
        owner.target_exclusion = c.marked_3d;
        type->alignment = c.alignment;
        type->type_mode = c.mode;
        owner.RefreshConstants(c.has_parent_emitter, c.parent_is_3d);
        EXPECT_EQ(owner.drawn_in_3d, c.drawn_in_3d);
        EXPECT_EQ(owner.flat_in_3d, c.flat);
        const ParticleTypeFlags& f = type->flags;
        // The flags of this row are a placeholder, so it is checked by hand and leaves the loop
        // before the comparisons. The text must match the row's name exactly, or the empty flags
        // would be compared.
        if (std::string(c.name) == "3-D under 2-D") {
            // Drawn in 3-D and flat: the same type as alone, but its quads lie flat.
            EXPECT_TRUE(f.flat_quad);
            EXPECT_TRUE(f.flat_aligned);
            EXPECT_FALSE(f.oriented_by_direction);
            continue;
        }
        EXPECT_EQ(f.align_to_motion_at_birth, c.flags.align_to_motion_at_birth);
        EXPECT_EQ(f.align_to_motion, c.flags.align_to_motion);
        EXPECT_EQ(f.random_integer_angle, c.flags.random_integer_angle);
        EXPECT_EQ(f.rotate_with_emitter, c.flags.rotate_with_emitter);
        EXPECT_EQ(f.shape_3d, c.flags.shape_3d);
        EXPECT_EQ(f.drawn_as_mesh, c.flags.drawn_as_mesh);
        EXPECT_EQ(f.pivot, c.flags.pivot);
        EXPECT_EQ(f.centre_position, c.flags.centre_position);
        EXPECT_EQ(f.flat_quad, c.flags.flat_quad);
        EXPECT_EQ(f.quad_3d, c.flags.quad_3d);
        EXPECT_EQ(f.flat_aligned, c.flags.flat_aligned);
        EXPECT_EQ(f.oriented_by_direction, c.flags.oriented_by_direction);
        EXPECT_EQ(f.mesh_aligned, c.flags.mesh_aligned);
    }
}

TEST(ParticleType, MeshesAndPivotInTheFlags) {
    CParticleSystemLib owner;
    MakeShape3d(*owner.shape_holder);
    CParticlesLib* type = AddType(owner, 1);
    GiveMeshes(*type, 1);
    type->alignment = {true, true, false};
    // A pivot set on the texture turns the pivot flag on and centre_position off, where the
    // earlier tests without one have centre_position on.
    type->texture_pivot = {2, 0};
    owner.RefreshConstants(false, false);
    EXPECT_TRUE(type->flags.drawn_as_mesh);
    EXPECT_FALSE(type->flags.quad_3d);
    EXPECT_TRUE(type->flags.align_to_motion) << "a type with meshes may align";
    EXPECT_TRUE(type->flags.mesh_aligned);
    EXPECT_TRUE(type->flags.pivot);
    EXPECT_FALSE(type->flags.centre_position);
    EXPECT_TRUE(type->IsRotatedMeshEnabled());
    // The facing mode is read when the question is asked, so the answer changes with no new
    // RefreshConstants().
    type->mesh_facing_mode = 1;
    EXPECT_FALSE(type->IsRotatedMeshEnabled());
    EXPECT_FALSE(type->IsOrientationDirectionCondition()) << "meshes face their own way";
    // A mesh beam with orientation 3 does take its orientation from the direction, though the type
    // has meshes and the same facing mode that gave false just above.
    type->type_mode = CParticlesLib::kModeMeshBeam;
    type->orientation = 3;
    EXPECT_TRUE(type->IsOrientationDirectionCondition());
    EXPECT_FALSE(type->IsSpinEnabled());
}

// centre_position survives only for orientation 2 with rotation kind 0 or 1 and a quaternion whose
// w is 1. Each of the last three rows breaks one of these conditions.
TEST(ParticleType, PositionsOfA2dTemplateInA3dScene) {
    struct Case {
        int orientation;
        int rotation_kind;
        float w;
        bool centre;
    };
    for (const Case& c : {Case{2, 0, 1.0f, true}, Case{2, 1, 1.0f, true}, Case{2, 2, 1.0f, false},
                          Case{2, 0, 0.5f, false}, Case{4, 0, 1.0f, false}}) {
        CParticleSystemLib owner;
        CParticlesLib* type = AddType(owner, 1);
        type->orientation = c.orientation;
        owner.RefreshConstants(false, false);
        ASSERT_TRUE(type->flags.centre_position);
        // This call narrows flags that RefreshConstants() has already set, so it has to come
        // second. It also takes rotate_with_emitter away in each row, even where the centre
        // position stays.
        type->RefreshConstant_fast_position(c.rotation_kind, KYREL_QUATERNION{0.0f, 0.0f, 0.0f, c.w});
        EXPECT_EQ(type->flags.centre_position, c.centre) << c.orientation << c.rotation_kind << c.w;
        EXPECT_FALSE(type->flags.rotate_with_emitter);
    }
    // Trails, and templates 3-D of their own, keep their flags.
    CParticleSystemLib owner;
    CParticlesLib* trail = AddType(owner, 1);
    trail->type_mode = CParticlesLib::kModeTrail;
    owner.RefreshConstants(false, false);
    trail->RefreshConstant_fast_position(0, KYREL_QUATERNION{0.0f, 0.0f, 0.6f, 0.8f});
    EXPECT_TRUE(trail->flags.rotate_with_emitter);
}

// Both questions answer with a number: 0 for a root type in its own template, 1 for a type with a
// parent. The root's magnet answer becomes 2 after SetInterval1(20), and its emitter answer is 2
// when asked about another template.
TEST(ParticleType, MagnetAndEmitterRoles) {
    CParticleSystemLib owner;
    CParticleSystemLib other;
    CParticlesLib* root = AddType(owner, 1);
    CParticlesLib* child = AddType(owner, 2, 1);
    EXPECT_EQ(root->MaybeMagnet(), 0);
    EXPECT_EQ(child->MaybeMagnet(), 1);
    EXPECT_EQ(root->MaybeEmitter(&owner), 0);
    EXPECT_EQ(child->MaybeEmitter(&owner), 1);
    owner.SetInterval1(20.0f);
    EXPECT_EQ(root->MaybeMagnet(), 2);
    EXPECT_EQ(root->MaybeEmitter(&other), 2);
    // The interval does not affect this answer: for its own template the root still gives 0.
    EXPECT_EQ(root->MaybeEmitter(&owner), 0);
}

TEST(ParticleType, PerLifeTablesRebuildAfterAnEdit) {
    CParticleSystemLib owner;
    CParticlesLib* type = AddType(owner, 1);
    type->visibility_over_life.InitPoint();
    // The value is a percentage, so 50 becomes 0.5 in the table, and a single point makes the
    // table constant. Points are written in place, so the test reports the edit itself.
    type->visibility_over_life.GetPoints()[0].point.y = 50.0f;
    type->visibility_over_life.MarkEdited();
    type->CompilationParams();
    EXPECT_TRUE(type->visibility_table.IsConstant());
    EXPECT_FLOAT_EQ(type->visibility_table.GetConstantValue(), 0.5f);
    EXPECT_TRUE(type->visibility_over_life.IsCompiled());
    // Once compiled, the tables wait out the countdown before they look again.
    type->visibility_over_life.GetPoints()[0].point.y = 80.0f;
    type->visibility_over_life.ClearCompiled();
    // One call after the edit still leaves the old 0.5. With the five calls below, six in all, the
    // table must have caught up and hold 0.8.
    type->CompilationParams();
    EXPECT_FLOAT_EQ(type->visibility_table.GetConstantValue(), 0.5f);
    for (int i = 0; i < 5; ++i) {
        type->CompilationParams();
    }
    EXPECT_FLOAT_EQ(type->visibility_table.GetConstantValue(), 0.8f);
}

TEST(EmitterTemplate, DeepCopyIsIndependent) {
    CParticleSystemLib source;
    source.name = "source";
    source.duration = 1234;
    source.life_factor.AddPoint(0.0f, 40.0f, -1);
    MakeShape3d(*source.shape_holder);
    CParticlesLib* type = AddType(source, 5);
    type->size.AddPoint(0.0f, 25.0f, -1);
    type->CreateKeyArrayPath();
    AddType(source, 6, 5);

    CParticleSystemLib copy;
    // The reference count belongs to the object and not to its contents, so the assignment must
    // leave the 3 alone; copying the source's count would upset whoever holds the target.
    copy.reference_count = 3;
    copy = source;
    EXPECT_EQ(copy.reference_count, 3);
    EXPECT_EQ(copy.name, "source");
    EXPECT_EQ(copy.duration, 1234u);
    ASSERT_EQ(copy.GetParticlesCount(), 2);
    // The copied types must point to their new template. Otherwise the parent search by ID would
    // run through the source's list and return a type of the source.
    EXPECT_EQ(copy.GetParticles(0)->GetOwner(), &copy);
    EXPECT_EQ(copy.GetParticles(1)->GetParentParticles(), copy.GetParticles(0));
    EXPECT_TRUE(copy.Is3d(false));
    ASSERT_NE(copy.GetParticles(0)->path, nullptr);
    EXPECT_NE(copy.GetParticles(0)->path.get(), type->path.get());

    // The copy is changed in its own curve, in a type's curve and in its shape; the source must
    // show none of it, which would fail if either template shared those objects.
    copy.life_factor.GetPoints()[0].point.y = 99.0f;
    copy.GetParticles(0)->size.GetPoints()[0].point.y = 99.0f;
    copy.shape_holder->GetCurrent()->Set3d(false);
    EXPECT_EQ(source.life_factor.GetPoints()[0].point.y, 40.0f);
    EXPECT_EQ(type->size.GetPoints()[0].point.y, 25.0f);
    EXPECT_TRUE(source.Is3d(false));
    EXPECT_EQ(source.GetParticles(0), type);
}

TEST(EmitterTemplate, ParticleTypeList) {
    CParticleSystemLib owner;
    CParticlesLib* a = AddType(owner, 1);
    CParticlesLib* b = AddType(owner, 2, 1);
    CParticlesLib* c = AddType(owner, 3, 2);
    CParticlesLib* d = AddType(owner, 4);
    // Inserting at 0 moves the others up by one, so the type with ID 3 is now at index 3.
    CParticlesLib* front = owner.AddParticles(0);
    EXPECT_EQ(owner.GetParticles(0), front);
    EXPECT_EQ(owner.GetParticles(5), nullptr);
    EXPECT_EQ(owner.GetParticles(-1), nullptr);
    EXPECT_EQ(owner.GetParticlesIndexID(3), 3);
    EXPECT_EQ(owner.GetParticlesID(4), d);

    // The list is cut down to the chosen type for a while. The others are kept aside, and
    // restoring brings back all five with the chosen one at its old index.
    owner.ChooseAloneParticlesTemporary(c);
    ASSERT_EQ(owner.GetParticlesCount(), 1);
    EXPECT_EQ(owner.GetParticles(0), c);
    owner.RestoreParticlesAfterChooseAlone();
    ASSERT_EQ(owner.GetParticlesCount(), 5);
    EXPECT_EQ(owner.GetParticles(3), c);

    // Deleting a type deletes its descendants.
    owner.DeleteParticle(owner.GetParticlesIndexID(1));
    // Type 1 takes its child 2 and grandchild 3 with it, so 5 - 3 = 2 are left. The pointers a, b
    // and c must not be followed from here on.
    ASSERT_EQ(owner.GetParticlesCount(), 2);
    EXPECT_EQ(owner.GetParticles(0), front);
    EXPECT_EQ(owner.GetParticles(1), d);
    // An index beyond the list is ignored.
    owner.DeleteParticle(7);
    EXPECT_EQ(owner.GetParticlesCount(), 2);
    (void)a;
    (void)b;
}

TEST(EmitterTemplate, FromAPictureItem) {
    for (double length : {3.0, 0.0}) {
        SCOPED_TRACE(length);
        CGraphicsImage item;
        item.name = "picture";
        item.start = 1.0;
        item.length = length;
        item.frame_rate = 12.0f;
        item.timeline_start = 0.25;
        item.orientation = 6;
        item.orientation_quaternion = {0.0f, 0.0f, 0.6f, 0.8f};
        item.picture_list.records.push_back(item.picture_list.CreateFiler(&item.picture_list));
        CParticleSystemLib owner;
        // The type is added first, and InitFromGraphics() then writes the item's settings into it.
        CParticlesLib* type = owner.AddParticles(-1);
        owner.InitFromGraphics(item);
        // A length of 0 stands for 10 seconds. With the start of 1 the totals are 4 and 11
        // seconds, so the duration is 4000 or 11000 ms and interval_1 is 25 or about 9.09, which
        // is 100 divided by the total.
        const double total = 1.0 + (length != 0.0 ? length : 10.0);
        EXPECT_EQ(owner.duration, static_cast<uint32_t>(total * 1000.0));
        EXPECT_FLOAT_EQ(owner.interval_1, static_cast<float>(100.0 / total));
        EXPECT_TRUE(type->single_particle);
        EXPECT_EQ(type->orientation, 6);
        EXPECT_EQ(type->orientation_quaternion.w, 0.8f);
        EXPECT_TRUE(type->turns_with_emitter);
        EXPECT_EQ(owner.name, "picture");
        EXPECT_EQ(owner.timeline_start, 0.25);
        EXPECT_TRUE(owner.position_and_direction_mode);
        const CMaterial* look = type->material.GetMaterial();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->GetData(0)->frame_rate_min, 12.0f);
    }
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(ParticleType, TextureRecordsOfItsMaterial) {
    CParticleSystemLib owner;
    CParticlesLib* type = AddType(owner, 1);
    // A link naming a material nothing resolves: no material, so nothing to look up.
    type->material.SetMaterial(3);
    EXPECT_TRUE(type->IsIntoManager());
    CPictureListLib pictures;
    auto picture = pictures.CreateFiler(&pictures);
    picture->name = "dot";
    picture->path = "textures/";
    pictures.records.push_back(std::move(picture));
    pictures.frame_coordinates.push_back({{0.0f, 0.0f, 1.0f, 1.0f}, 8, 8});
    type->material.SetSinglePicture(&pictures);
    EXPECT_FALSE(type->IsIntoManager());
    type->material.GetMaterial()->timeline.DetectFirstMultitextureAndTextureCoordIndexed();
    type->InitTextures();
    ASSERT_GT(type->material.GetGroupCount(), 0);
    CTrackMaterial* layer = type->material.GetMaterial()->GetLayer(0);
    EXPECT_STREQ(type->GetTextureForSave(layer, 0)->file_name, "dot");
    // There is one frame, so index 1 is past the end. The result is a record with a null file name
    // and not a null pointer, so a caller can read its fields; a null layer gives the same.
    EXPECT_EQ(type->GetTextureForSave(layer, 1)->file_name, nullptr) << "past the frames: the empty record";
    EXPECT_EQ(type->GetTextureForSave(nullptr, 0)->file_name, nullptr);
    EXPECT_EQ(type->GetTexturePtr(0), type->material.GetTexturePtr(0));

    // Written with texture records, the block names each picture as its record does.
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    type->Serialize(out, true, false);
    // The written bytes are copied out and read back by a second stream into a fresh type, so
    // nothing can be carried over from the original.
    const std::vector<char> bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    CKyrelStreamMemory in;
    in.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), kStreamRead);
    CParticlesLib* again = owner.AddParticles(-1);
    again->Serialize(in, false, false);
    ASSERT_FALSE(in.IsDamaged());
    // The reader must stop exactly at the end: a field written but not read, or the reverse, would
    // show up here even if the names still matched.
    EXPECT_EQ(in.GetPosition(), bytes.size());
    const CPictureListLib& read = *again->material.GetMaterial()->GetPictureList(0);
    ASSERT_EQ(read.GetOwnCount(), 1);
    EXPECT_EQ(read.records[0]->name, "dot");
    EXPECT_EQ(read.records[0]->path, "textures/");
    ASSERT_EQ(read.frame_coordinates.size(), 1u);
    EXPECT_LE(read.frame_coordinates[0].coordinates.left, read.frame_coordinates[0].coordinates.right);
}

}  // namespace
}  // namespace Quenvaro

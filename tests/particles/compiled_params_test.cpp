/*
 * Checks that effect curves written by a builder come out of compilation as the right min-max
 * ranges. Each test describes a template in an EffectBuilder; Compiled turns it into bytes, loads
 * them into a CParticleSystemLib and creates the CCompiSystem from that. CalculateFastParams then
 * evaluates the set at one point of the curves and leaves its results in the set and its types,
 * where the tests read them. Curves must therefore be set before Compiled is built, while a factor
 * or addition changed later shows after the next CalculateFastParams.
 */
#include "particles/compiled_params.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/effect_file.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "effect/record_stream.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::CurveRecord;
using testing::EffectBuilder;
using testing::TemplateRecord;

/// The fountain's template as the builder wrote it, read from its file as a loader reads it.
struct Compiled {
    // Declared before the stream that is opened on its memory, so it is destroyed after the
    // stream.
    std::vector<uint8_t> bytes;
    CKyrelStreamMemory stream;
    CKyrelFile file;
    // The set is created from this object's raw pointer, so it too is declared first and outlives
    // `set`.
    std::unique_ptr<CParticleSystemLib> system = std::make_unique<CParticleSystemLib>();
    CCompiSystem set;

    // Reads the builder once: later changes to the builder do not reach this object. The checks
    // are EXPECTs because gtest's ASSERTs return from the function and cannot stand in a
    // constructor.
    explicit Compiled(const EffectBuilder& builder) {
        const testing::BuiltEffect built = builder.BuildAll();
        bytes = built.bytes;
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        EXPECT_EQ(file.OpenStream(&stream, true), -1);
        const RecordLoadContext context_value = file.GetRecordLoadContext();
        const ScopedRecordLoadContext context(context_value);
        CRecordStream record(stream, built.layout.Find("//fountain")->start);
        system->Serialize(record, false);
        EXPECT_FALSE(record.IsDamaged());
        set.Create(nullptr, system.get(), 0.0f);
    }
};

TEST(CompiledParams, NineParametersTakeTheEmitterFactorAndTheHostPair) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    fountain.ParticleType(0).Size(10.0f, 30.0f).Velocity(4.0f, 8.0f);
    // Emitter parameter 7 scales size: 200 per cent doubles it; velocity's factor stays 1.
    fountain.params[CParticleSystemLib::kSizeFactor] = CurveRecord::Constant(testing::CurveKind::kPlain, 200.0f);
    Compiled compiled(builder);
    CCompi& type = *compiled.set.GetCompi(0);

    // The type's size of 10..30 is multiplied by the emitter's 2 and gives 20..60; velocity keeps
    // its 4..8.
    compiled.set.CalculateFastParams(50.0f);
    EXPECT_FLOAT_EQ(compiled.set.GetResult(CParticleSystemLib::kSizeFactor), 2.0f);
    EXPECT_FLOAT_EQ(type.Range(CCompi::kSize).min, 20.0f);
    EXPECT_FLOAT_EQ(type.Range(CCompi::kSize).max, 60.0f);
    EXPECT_FLOAT_EQ(type.Range(CCompi::kVelocity).min, 4.0f);
    EXPECT_FLOAT_EQ(type.Range(CCompi::kVelocity).max, 8.0f);

    // The pair works on the value p corrected once more: c = 4 + 4 p / 100, result p + (c f + a - c).
    type.Param(CCompi::kVelocity).factor = 2.0f;
    type.Param(CCompi::kVelocity).addition = 5.0f;
    // The ranges hold the last evaluation, so the new pair needs another one. A factor of 1 with
    // an addition of 0 would add c - c = 0 and leave p alone.
    compiled.set.CalculateFastParams(50.0f);
    // For p = 4, c is 4.16 and the result 4 + (8.32 + 5 - 4.16) = 13.16; for p = 8, c is 4.32 and
    // the result 17.32.
    const float c_min = 4.0f + 4.0f * 4.0f * 0.01f;
    const float c_max = 4.0f + 4.0f * 8.0f * 0.01f;
    EXPECT_FLOAT_EQ(type.Range(CCompi::kVelocity).min, 4.0f + (c_min * 2.0f + 5.0f - c_min));
    EXPECT_FLOAT_EQ(type.Range(CCompi::kVelocity).max, 8.0f + (c_max * 2.0f + 5.0f - c_max));
}

// Activity 1 leaves just the value line, 2 just the interval line, 3 both. A line on its own
// supplies min and max alike, so activity 2 gives 60..60 and not 0..60.
TEST(CompiledParams, ALineAloneGivesBothEnds) {
    struct Case {
        int activity;
        float min;
        float max;
    };
    // Value line 20, interval line 60, on a min-max curve of 0..100.
    for (const Case& c : {Case{1, 20.0f, 20.0f}, Case{2, 60.0f, 60.0f}, Case{3, 20.0f, 60.0f}}) {
        SCOPED_TRACE(c.activity);
        EffectBuilder builder;
        builder.Template(0).ParticleType(0).curves[CParticlesLib::kSize] =
            CurveRecord::MinMax(0.0f, 100.0f, 20.0f, 60.0f).Activity(c.activity);
        Compiled compiled(builder);
        compiled.set.CalculateFastParams(0.0f);
        EXPECT_FLOAT_EQ(compiled.set.GetCompi(0)->Range(CCompi::kSize).min, c.min);
        EXPECT_FLOAT_EQ(compiled.set.GetCompi(0)->Range(CCompi::kSize).max, c.max);
    }
}

// The pair works on the value with the base added, and the base is taken off again afterwards. A
// neutral pair thus changes nothing: (30 + 10) - 10 = 30.
TEST(CompiledParams, EmitterCurvesApplyThePairAroundTheirBase) {
    EffectBuilder builder;
    builder.Template(0).params[CParticleSystemLib::kDirectionRange] = CurveRecord::Interval(30.0f, 90.0f).Base(10);
    Compiled compiled(builder);
    compiled.set.CalculateFastParams(0.0f);
    EXPECT_FLOAT_EQ(compiled.set.direction.min, 30.0f);
    EXPECT_FLOAT_EQ(compiled.set.direction.max, 90.0f);

    // f (v + b) + a - b.
    *compiled.set.GetDirectionAdditionData() = {4.0f, 2.0f};
    // The pair holds the addition first and the factor second: 2 x 40 + 4 - 10 = 74 and 2 x 100 +
    // 4 - 10 = 194.
    compiled.set.CalculateFastParams(0.0f);
    EXPECT_FLOAT_EQ(compiled.set.direction.min, 2.0f * (30.0f + 10.0f) + 4.0f - 10.0f);
    EXPECT_FLOAT_EQ(compiled.set.direction.max, 2.0f * (90.0f + 10.0f) + 4.0f - 10.0f);
    EXPECT_FLOAT_EQ(ApplyAdditionFactor(7.0f, 3, {}), 7.0f);
}

// CalculateFastParams does not fill in the number factor, whose result reads 0 here, so code that
// needs it has to evaluate it for the moment in hand.
TEST(CompiledParams, NumberIsLeftToTheCreationLoop) {
    EffectBuilder builder;
    builder.Template(0).ParticleType(0).Number(12.0f);
    builder.Template(0).params[CParticleSystemLib::kNumberFactor] =
        CurveRecord::Constant(testing::CurveKind::kPlain, 50.0f);
    Compiled compiled(builder);
    compiled.set.CalculateFastParams(10.0f);
    EXPECT_FLOAT_EQ(compiled.set.GetResult(CParticleSystemLib::kNumberFactor), 0.0f);

    EXPECT_FLOAT_EQ(compiled.set.EvaluateSingle(CParticleSystemLib::kNumberFactor, 10.0f), 0.5f);
    // The emitter's factor is already in the type's number: 12 x 0.5 = 6.
    const ParamRange number = compiled.set.GetCompi(0)->EvaluateParam(CCompi::kNumber, 10.0f);
    EXPECT_FLOAT_EQ(number.min, 6.0f);
    EXPECT_FLOAT_EQ(number.max, 6.0f);
}

TEST(CompiledParams, DiagramsWithoutTheirParticleCurveGiveNothing) {
    EffectBuilder builder;
    testing::UserVariableRecord with_curve;
    with_curve.kind = testing::kVariableDiagram;
    with_curve.name = "heat";
    with_curve.particle_diagram = CurveRecord::MinMax(0.0f, 10.0f, 30.0f, 70.0f);
    testing::UserVariableRecord without_curve;
    without_curve.kind = testing::kVariableDiagram;
    without_curve.name = "cold";
    testing::UserVariableRecord plain;
    plain.name = "count";
    // The plain variable gets no entry in user_diagrams but still counts in variable_index, so the
    // two numberings differ: `cold` is entry 0 and variable 1, `heat` is entry 1 and variable 2.
    builder.Template(0).ParticleType(0).variables.variables = {plain, without_curve, with_curve};
    Compiled compiled(builder);
    CCompi& type = *compiled.set.GetCompi(0);
    ASSERT_EQ(type.user_diagrams.size(), 2u);
    compiled.set.CalculateFastParams(0.0f);
    EXPECT_EQ(type.user_diagrams[0].variable_index, 1);
    EXPECT_FLOAT_EQ(type.user_diagrams[0].range.min, 0.0f);
    EXPECT_FLOAT_EQ(type.user_diagrams[0].range.max, 0.0f);
    EXPECT_EQ(type.user_diagrams[1].variable_index, 2);
    // The lines stand at 30 and 70 per cent of 0..10.
    EXPECT_FLOAT_EQ(type.user_diagrams[1].range.min, 3.0f);
    EXPECT_FLOAT_EQ(type.user_diagrams[1].range.max, 7.0f);
}

TEST(CompiledParams, ChildTypesLinkTheirParentsAndTheShapeCurveFollowsTheShape) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    testing::ParticleTypeRecord& child = fountain.AddParticleType("sparks");
    child.Parent(fountain.ParticleType(0));
    Compiled compiled(builder);
    ASSERT_EQ(compiled.set.GetCount(), 2);
    EXPECT_EQ(compiled.set.GetCompi(0)->parent, nullptr);
    EXPECT_EQ(compiled.set.GetCompi(1)->parent, compiled.set.GetCompi(0));

    CEmiterLib& holder = *compiled.system->shape_holder;
    // Picks a shape other than the current one, so that the index checked below cannot match by
    // having stayed the same.
    const int other = holder.GetCurrentIndex() == 0 ? 1 : 0;
    holder.SetEmiterTypeIndex(other);
    // The shape was changed on the loaded template after the set had been created from it;
    // compiling again brings the set's index and size curve into line with it.
    compiled.set.Compilation(0.0f);
    EXPECT_EQ(compiled.set.shape_size_index, other);
    EXPECT_EQ(compiled.set.shape_size.GetOwner(), compiled.system->GetParam(CParticleSystemLib::kShapeSize));
}

}  // namespace
}  // namespace Quenvaro

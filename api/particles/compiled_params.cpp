/*
 * Evaluates the emission curves of a live emitter and of its particle types at the emitter's per
 * cent. `Create` binds the samplers to the template's curves and makes one `CCompi` per particle
 * type; later, `Compilation` picks up changed curves and `CalculateFastParams` evaluates them. The
 * two levels meet in the system's `results` array: the nine parameter samplers of a `CCompi` each
 * hold a pointer into it and multiply their range by what stands there. Emitter-level results
 * therefore have to be written before the types are evaluated. The number factor is written on
 * request, through `EvaluateSingle`.
 */
#include "particles/compiled_params.h"

#include <algorithm>
#include <utility>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "items/user_variables.h"

namespace Quenvaro {

namespace {

/// The rebuild check every sampler shares with the other readers of its curve.
void RecompileIfAsked(CFastCompilator& sampler) {
    CParamLib* curve = sampler.GetOwner();
    if (curve != nullptr && curve->NeedsRecompilation()) {
        sampler.Compilation();
        // The position is not used: the cursor restarts from the first point of its curve.
        sampler.SetPosition(0.0f);
        curve->MarkCompiled();
    }
}

int BaseOf(const CFastCompilator& sampler) {
    // Without a curve the base is 0, so `ApplyAdditionFactor` on the value 0 gives just the host's
    // addition.
    const CParamLib* curve = sampler.GetOwner();
    return curve != nullptr ? curve->GetBaseValue() : 0;
}

/// Both lines of a two-line curve by its activity, never exchanged: a line not in use takes the other's value.
/// A curve that is not a range curve gives its value line to both.
void EvaluateTwoLines(CFastCompilator2& sampler, float percent, std::array<float, 2>& out) {
    CParamLib* curve = sampler.GetOwner();
    if (curve == nullptr) {
        out = {0.0f, 0.0f};
        return;
    }
    if (!curve->IsInterval()) {
        const float value = sampler.GetY(percent);
        out = {value, value};
        return;
    }
    const int activity = curve->GetActivity();
    const bool value_line = (activity & CParamIntervalLib::kValueLineBit) != 0;
    const bool interval_line = (activity & CParamIntervalLib::kIntervalLineBit) != 0;
    if (value_line) {
        out[0] = sampler.GetY(percent);
    }
    if (interval_line) {
        out[1] = sampler.GetIntervalY(percent);
    }
    // With only the interval line active and giving 7, both results become 7; with only the value
    // line active, its value is copied the other way.
    if (!interval_line) {
        out[1] = out[0];
    } else if (!value_line) {
        out[0] = out[1];
    }
}

/// `GetParamPairs` on a sampler that may have no curve, which gives the range 0 to 0.
bool EvaluatePairs(CFastCompilator2& sampler, float percent, ParamRange& out) {
    if (sampler.GetOwner() == nullptr) {
        out = {};
        return false;
    }
    // The answer tells whether the two lines came out exchanged; only the emitter's direction
    // range keeps it.
    return sampler.GetParamPairs(percent, out.min, out.max);
}

}  // namespace

// The factor scales the value with its base, and the base is taken off again at the end. Value 10,
// base 100, factor 2 and addition 5 give 2 * 110 + 5 - 100 = 125, not 25. The neutral pair (0, 1)
// gives the value back.
float ApplyAdditionFactor(float value, int base, const AdditionFactor& pair) {
    const float b = static_cast<float>(base);
    return pair.factor * (value + b) + pair.addition - b;
}

// ---------------------------------------------------------------------------------------------------------
// One particle type.

void CCompi::SetOwner(CCompiSystem* system, CParticlesLib* type) {
    owner = system;
    particle_type = type;
    for (int i = 0; i < kParticleParamCount; ++i) {
        CFastCompilatorMinMax& sampler = Param(i);
        sampler.SetOwner(type->GetParam(CParticlesLib::kLife + i));
        // The pointer leads into the system's fixed array, so a factor evaluated later is seen
        // without binding again. The system must outlive this object and stay at its address,
        // which its deleted copy operations help to ensure.
        sampler.emitter_factor = system->ResultAddress(CCompiSystem::kFirstParticleFactor + i);
    }
    shape_size.SetOwner(type->GetParam(CParticlesLib::kOwnShapeSize));
    own_shape = type->shape_holder ? type->shape_holder->GetCurrentIndex() : -1;
    direction_range.SetOwner(type->GetParam(CParticlesLib::kDirectionRange));
    start_angle_range.SetOwner(type->GetParam(CParticlesLib::kStartAngleRange));
    // Reads `particle_type`, so it has to come after the assignment above.
    CreateUserDiagram();
}

void CCompi::Compilation() {
    for (CFastCompilatorMinMax& sampler : params) {
        RecompileIfAsked(sampler);
    }
    RecompileIfAsked(shape_size);
    RecompileIfAsked(direction_range);
    RecompileIfAsked(start_angle_range);
    for (UserDiagram& diagram : user_diagrams) {
        RecompileIfAsked(*diagram.sampler);
    }
}

ParamRange CCompi::EvaluateParam(int param, float percent) {
    CFastCompilatorMinMax& sampler = Param(param);
    ParamRange range;
    // The swap flag is dropped here, since only the ordered range matters to the parameters.
    EvaluatePairs(sampler, percent, range);
    // The emitter's factor comes before the host's pair, so the pair's addition is not scaled by
    // it. A curve value of 10 with emitter factor 0.5 becomes 5; if the correction leaves 5 alone,
    // factor 2 and addition 3 then give 5 + (5 * 2 + 3 - 5) = 13. A neutral pair makes the bracket
    // zero whatever the correction does.
    const float emitter_factor = sampler.emitter_factor != nullptr ? *sampler.emitter_factor : 1.0f;
    range.min *= emitter_factor;
    range.max *= emitter_factor;
    if (CParamLib* curve = sampler.GetOwner()) {
        // The host's pair works on the value corrected once more, as stored effects were tuned against.
        for (float* value : {&range.min, &range.max}) {
            float corrected = *value;
            curve->CorrectCompilatorY(corrected);
            *value = *value + (corrected * sampler.factor + sampler.addition - corrected);
        }
    }
    return range;
}

void CCompi::CalculateFastParams(float percent) {
    evaluated[kLife] = EvaluateParam(kLife, percent);
    EvaluateTwoLines(shape_size, percent, shape_size_result);
    const int shape_base = BaseOf(shape_size);
    shape_size_result[0] = ApplyAdditionFactor(shape_size_result[0], shape_base, shape_size_pairs[0]);
    shape_size_result[1] = ApplyAdditionFactor(shape_size_result[1], shape_base, shape_size_pairs[1]);
    EvaluatePairs(direction_range, percent, direction);
    const int direction_base = BaseOf(direction_range);
    direction.min = ApplyAdditionFactor(direction.min, direction_base, direction_pair);
    direction.max = ApplyAdditionFactor(direction.max, direction_base, direction_pair);
    // The start angle has no host pair and is used as evaluated.
    EvaluatePairs(start_angle_range, percent, start_angle);
    CalculateFastParamsLOD(percent);
    for (UserDiagram& diagram : user_diagrams) {
        EvaluatePairs(*diagram.sampler, percent, diagram.range);
    }
}

// Starts at `kSize`, so life keeps its value and number is not evaluated. `BlendFrom` relies on
// this to refresh just the ranges it blends.
void CCompi::CalculateFastParamsLOD(float percent) {
    for (int param = kSize; param < kParticleParamCount; ++param) {
        evaluated[static_cast<size_t>(param)] = EvaluateParam(param, percent);
    }
}

void CCompi::CreateUserDiagram() {
    user_diagrams.clear();
    if (particle_type == nullptr) {
        return;
    }
    CMetaList& variables = particle_type->variables;
    for (int i = 0; i < variables.GetCount(); ++i) {
        CMeta& variable = variables.variables[static_cast<size_t>(i)];
        if (variable.kind != KYREL_VARIABLE_DIAGRAM) {
            continue;
        }
        UserDiagram diagram;
        diagram.sampler = std::make_unique<CFastCompilator2>();
        // A variable without its particle diagram binds nothing, and its range stays 0 to 0.
        diagram.sampler->SetOwner(variable.particle_diagram.get());
        // Indexes the type's whole variable list, not `user_diagrams`: when only the second
        // variable is a diagram, record 0 carries index 1.
        diagram.variable_index = i;
        user_diagrams.push_back(std::move(diagram));
        variable.CreateParticlesDiagramCompilation(&particle_type->life_tables);
    }
}

void CCompi::SetPosition(float percent) {
    for (CFastCompilatorMinMax& sampler : params) {
        sampler.SetPosition(percent);
    }
    shape_size.SetPosition(percent);
    direction_range.SetPosition(percent);
    start_angle_range.SetPosition(percent);
}

// ---------------------------------------------------------------------------------------------------------
// The emitter's set.

CCompiSystem::~CCompiSystem() {
    Clear();
}

void CCompiSystem::Create(CKyrelEmitter* owner_emitter, CParticleSystemLib* system, float percent) {
    Clear();
    owner = owner_emitter;
    owner_template = system;
    if (system == nullptr) {
        return;
    }
    shape_size.SetOwner(system->GetParam(CParticleSystemLib::kShapeSize));
    direction_range.SetOwner(system->GetParam(CParticleSystemLib::kDirectionRange));
    start_angle_range.SetOwner(system->GetParam(CParticleSystemLib::kStartAngleRange));
    for (int i = 0; i < kSingleCount; ++i) {
        singles[static_cast<size_t>(i)].SetOwner(system->GetParam(kFirstSingle + i));
    }
    current_shape = system->shape_holder ? system->shape_holder->GetCurrentIndex() : -1;
    // Marks the curve bound above as current, so that `Compilation` does not take it for a changed
    // shape.
    shape_size_index = current_shape;
    Compilation(percent);

    const int count = system->GetParticlesCount();
    types.reserve(static_cast<size_t>(count));
    // The types keep the template's order, so index i means the same particle type in both lists;
    // the parent search below and `GetCompi` depend on it.
    for (int i = 0; i < count; ++i) {
        CParticlesLib* type = system->GetParticles(i);
        auto compi = std::make_unique<CCompi>();
        compi->SetOwner(this, type);
        compi->Compilation();
        type->CompilationParams();
        types.push_back(std::move(compi));
    }
    // A second pass is needed because a parent may stand after its child: type 0 with parent 2 can
    // be linked only once entry 2 exists. The plain pointers stay valid because each `CCompi` is
    // allocated on its own.
    for (int i = 0; i < count; ++i) {
        CParticlesLib* parent_type = system->GetParticles(i)->GetParentParticles();
        if (parent_type == nullptr) {
            continue;
        }
        for (int j = 0; j < count; ++j) {
            if (system->GetParticles(j) == parent_type) {
                types[static_cast<size_t>(i)]->parent = types[static_cast<size_t>(j)].get();
                break;
            }
        }
    }
}

// Covers the emitter-level samplers only; changed curves of a particle type are picked up by that
// type's own `Compilation`.
void CCompiSystem::Compilation(float percent) {
    if (owner_template == nullptr) {
        return;
    }
    current_shape = owner_template->shape_holder ? owner_template->shape_holder->GetCurrentIndex() : -1;
    CParamLib* shape_curve = owner_template->GetParam(CParticleSystemLib::kShapeSize);
    const bool asked = shape_curve != nullptr && shape_curve->NeedsRecompilation();
    // Each shape can have its own size curve, so a new shape index or a different curve object
    // calls for a rebuild even when the curve itself did not ask for one. This sampler is then
    // placed at `percent`, whereas the others restart from 0.
    if (current_shape != shape_size_index || shape_curve != shape_size.GetOwner() || asked) {
        shape_size_index = current_shape;
        shape_size.SetOwner(shape_curve);
        shape_size.Compilation();
        shape_size.SetPosition(percent);
        if (shape_curve != nullptr) {
            shape_curve->MarkCompiled();
        }
    }
    RecompileIfAsked(direction_range);
    RecompileIfAsked(start_angle_range);
    for (CFastCompilator& sampler : singles) {
        RecompileIfAsked(sampler);
    }
}

void CCompiSystem::SetPosition(float percent) {
    shape_size.SetPosition(percent);
    direction_range.SetPosition(percent);
    start_angle_range.SetPosition(percent);
    for (CFastCompilator& sampler : singles) {
        sampler.SetPosition(percent);
    }
    for (auto& type : types) {
        type->SetPosition(percent);
    }
}

void CCompiSystem::CalculateFastParams(float percent) {
    EvaluateTwoLines(shape_size, percent, shape_size_result);
    const int shape_base = BaseOf(shape_size);
    shape_size_result[0] = ApplyAdditionFactor(shape_size_result[0], shape_base, shape_size_pairs[0]);
    shape_size_result[1] = ApplyAdditionFactor(shape_size_result[1], shape_base, shape_size_pairs[1]);

    direction_swapped = EvaluatePairs(direction_range, percent, direction);
    const int direction_base = BaseOf(direction_range);
    direction.min = ApplyAdditionFactor(direction.min, direction_base, direction_pair);
    direction.max = ApplyAdditionFactor(direction.max, direction_base, direction_pair);

    EvaluatePairs(start_angle_range, percent, start_angle);

    for (int param = kFirstSingle; param < kParamCount; ++param) {
        // Evaluating it here would overwrite the value `EvaluateSingle` left in this slot.
        if (param == kNumberFactor) {
            continue;
        }
        results[static_cast<size_t>(param)] = singles[static_cast<size_t>(param - kFirstSingle)].GetY(percent);
    }
    // Has to follow the loop above, because the types multiply by these results through their
    // pointers.
    for (auto& type : types) {
        type->CalculateFastParams(percent);
    }
    // Comes last, since the fade works on the ranges the types have just evaluated.
    if (level_fade != nullptr && owner != nullptr) {
        level_fade(*this, percent);
    }
}

void CCompiSystem::BlendFrom(CCompiSystem& old, float percent, float weight) {
    // Types without a counterpart in the other set keep their new values.
    const size_t count = std::min(types.size(), old.types.size());
    for (size_t k = 0; k < count; ++k) {
        CCompi& old_type = *old.types[k];
        // Overwrites the old set's ranges, using the emitter factors that set last evaluated for
        // itself.
        old_type.CalculateFastParamsLOD(percent);
        CCompi& type = *types[k];
        for (int param = CCompi::kSize; param < CCompi::kParticleParamCount; ++param) {
            ParamRange& value = type.evaluated[static_cast<size_t>(param)];
            const ParamRange& from = old_type.evaluated[static_cast<size_t>(param)];
            // New 10, old 4 and weight 0.25 give 10 - 6 * 0.25 = 8.5.
            value.min = value.min - (value.min - from.min) * weight;
            value.max = value.max - (value.max - from.max) * weight;
            // A negative factor can turn a range round, as 2 to 5 becomes -2 to -5 with -1; the
            // swap puts the smaller end first again.
            if (value.min > value.max) {
                std::swap(value.min, value.max);
            }
        }
    }
}

float CCompiSystem::EvaluateSingle(int param, float percent) {
    if (param < kFirstSingle || param >= kParamCount) {
        return 0.0f;
    }
    const float value = singles[static_cast<size_t>(param - kFirstSingle)].GetY(percent);
    // Storing the value is what passes it on: after `EvaluateSingle(kNumberFactor, p)`, a type's
    // `EvaluateParam(kNumber, p)` multiplies by it.
    results[static_cast<size_t>(param)] = value;
    return value;
}

void CCompiSystem::Clear() {
    // Destroys the `CCompi` objects, so pointers obtained from `GetCompi` or kept as `parent` end
    // here.
    types.clear();
    owner = nullptr;
    current_shape = -1;
}

CCompi* CCompiSystem::GetCompi(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return types[static_cast<size_t>(index)].get();
}

float CCompiSystem::GetResult(int param) const {
    if (param < kFirstSingle || param >= kParamCount) {
        return 0.0f;
    }
    // Gives the value of the last evaluation without sampling the curve again.
    return results[static_cast<size_t>(param)];
}

}  // namespace Quenvaro

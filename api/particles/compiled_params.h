#pragma once

#include <array>
#include <memory>
#include <vector>

#include "animation/fast_sampler.h"

namespace Quenvaro {

class CKyrelEmitter;
class CParticleSystemLib;
class CParticlesLib;
class CCompiSystem;

/// A factor and an addition the host applies to an evaluated curve value (the diagram factors of the
/// interface). (0, 1) leaves the value as it is.
struct AdditionFactor {
    float addition = 0.0f;
    float factor = 1.0f;
};

/// An evaluated range of a particle parameter.
struct ParamRange {
    float min = 0.0f;
    float max = 0.0f;
};

/// The compiled emission curves of one particle type of a live emitter: a sampler per curve, positioned at
/// the emitter's per cent, and the ranges evaluated from them at the last update, which births read.
class CCompi {
public:
    /// The nine particle parameters, in the order their samplers are kept; each is tied to particle curve
    /// 2 + index and to the emitter-level factor of emitter parameter 5 + index.
    enum ParticleParam : int {
        kLife = 0,
        kNumber = 1,
        kSize = 2,
        kVelocity = 3,
        kWeight = 4,
        kSpin = 5,
        kAngularVelocity = 6,
        kMotionRandomness = 7,
        kVisibility = 8,
        kParticleParamCount = 9,
    };

    /// One user variable of kind diagram: the range its curve gives at the emitter's per cent.
    struct UserDiagram {
        ParamRange range;
        /// Held apart so that the record moves while the sampler stays where its cursor points.
        std::unique_ptr<CFastCompilator2> sampler;
        /// The variable's index in the particle type's list.
        int variable_index = -1;
    };

    CCompi() = default;
    CCompi(const CCompi&) = delete;
    CCompi& operator=(const CCompi&) = delete;

    /// Binds every sampler to its curve of `type`, ties the nine parameters to the owner's factors, and makes
    /// the user diagrams.
    void SetOwner(CCompiSystem* system, CParticlesLib* type);
    /// Rebuilds the samplers whose curves changed, each once its curve's countdown allows.
    void Compilation();
    /// Evaluates life, the own-shape size curve, the direction and start-angle ranges, the other seven
    /// parameters and the user diagrams at `percent`.
    void CalculateFastParams(float percent);
    /// Evaluates size, velocity, weight, spin, angular velocity, motion randomness and visibility.
    void CalculateFastParamsLOD(float percent);
    /// The range of one of the nine parameters at `percent`, by the rule the creation loop uses for number.
    ParamRange EvaluateParam(int param, float percent);
    void CreateUserDiagram();
    /// Puts every cursor back, so that the next evaluation starts again from the first point of its curve.
    void SetPosition(float percent);

    /// The (addition, factor) pair of line 0 or line 1 of the own-shape size curve.
    AdditionFactor* GetEmitterAdditionData(bool second) { return &shape_size_pairs[second ? 1 : 0]; }
    AdditionFactor* GetDirectionAdditionData() { return &direction_pair; }

    CFastCompilatorMinMax& Param(int param) { return params[static_cast<size_t>(param)]; }
    const ParamRange& Range(int param) const { return evaluated[static_cast<size_t>(param)]; }

    CCompiSystem* owner = nullptr;
    /// The parent type's compiled curves, whose start-angle range a child type is born with; null for a root.
    CCompi* parent = nullptr;
    CParticlesLib* particle_type = nullptr;
    std::array<CFastCompilatorMinMax, kParticleParamCount> params;
    /// Curve 18, the size of the own shape that births the child types.
    CFastCompilatorEmitter shape_size;
    std::array<float, 2> shape_size_result{};
    std::array<AdditionFactor, 2> shape_size_pairs{};
    /// The own holder's current shape when the type was bound.
    int own_shape = -1;
    /// Curve 19: the birth direction range of the type's children.
    CFastCompilator2 direction_range;
    ParamRange direction;
    AdditionFactor direction_pair;
    /// Curve 20: the start-angle range of the type's children.
    CFastCompilator2 start_angle_range;
    ParamRange start_angle;
    /// Evaluated at the last update, by `ParticleParam`; number is left to the creation loop. Life is in
    /// seconds.
    std::array<ParamRange, kParticleParamCount> evaluated{};
    std::vector<UserDiagram> user_diagrams;
};

/// The compiled emitter-level curves of one leaf emitter, and one `CCompi` per particle type of its template.
/// `CalculateFastParams` runs once per update.
class CCompiSystem {
public:
    /// Emitter parameters 3 to 13 are single-line curves, each with one result.
    static constexpr int kFirstSingle = 3;
    static constexpr int kParamCount = 14;
    static constexpr int kSingleCount = kParamCount - kFirstSingle;
    /// The emitter-level factor that number is multiplied by is evaluated by the creation loop at its own
    /// position.
    static constexpr int kNumberFactor = 6;
    static constexpr int kFirstParticleFactor = 5;

    CCompiSystem() = default;
    CCompiSystem(const CCompiSystem&) = delete;
    CCompiSystem& operator=(const CCompiSystem&) = delete;
    ~CCompiSystem();

    /// Binds the samplers to `owner_template`'s curves and compiles them, then one `CCompi` per particle type,
    /// each child type linked to its parent's. `percent` is the emitter's.
    void Create(CKyrelEmitter* owner_emitter, CParticleSystemLib* owner_template, float percent);
    /// Rebinds the shape-size sampler when the template's current shape changed, and rebuilds every sampler
    /// whose curve changed.
    void Compilation(float percent);
    void SetPosition(float percent);
    /// Evaluates every emitter-level curve but the number factor, then every particle type.
    void CalculateFastParams(float percent);
    /// Moves the evaluated pairs of every type (all but life) toward `old`'s, which are evaluated at
    /// `percent` first: weight 1 shows the old values, 0 the new ones. The fade between levels of detail.
    void BlendFrom(CCompiSystem& old, float percent, float weight);
    /// Emitter parameter `param` (3 to 13) at `percent`: the creation loop evaluates the number factor so.
    float EvaluateSingle(int param, float percent);
    void Clear();

    AdditionFactor* GetEmitterAdditionData(bool second) { return &shape_size_pairs[second ? 1 : 0]; }
    AdditionFactor* GetDirectionAdditionData() { return &direction_pair; }
    int GetCount() const { return static_cast<int>(types.size()); }
    /// The compiled curves of particle type `index`, or null.
    CCompi* GetCompi(int index);
    // ---- levels ----
    /// Moves the values just evaluated toward those of the set a fade between levels of detail comes from;
    /// the emitter, which knows its levels, installs it. Null while no emitter has levels of detail.
    static inline void (*level_fade)(CCompiSystem& set, float percent) = nullptr;
    // ---- end of levels ----

    /// Result `param` of the emitter-level curves 3 to 13 (0 outside).
    float GetResult(int param) const;
    /// Where the result of emitter parameter `param` (3 to 13) is kept.
    float* ResultAddress(int param) { return &results[static_cast<size_t>(param)]; }

    CKyrelEmitter* owner = nullptr;
    CParticleSystemLib* owner_template = nullptr;
    std::vector<std::unique_ptr<CCompi>> types;
    /// Parameter 0, the size curve of the template's current shape, and the shape it was bound for.
    CFastCompilatorEmitter shape_size;
    int shape_size_index = -1;
    std::array<float, 2> shape_size_result{};
    std::array<AdditionFactor, 2> shape_size_pairs{};
    /// Parameter 1, the birth direction range, with the host's direction pair and whether its lines came out
    /// exchanged.
    CFastCompilator2 direction_range;
    ParamRange direction;
    bool direction_swapped = false;
    AdditionFactor direction_pair;
    /// Parameter 2, the start-angle range.
    CFastCompilator2 start_angle_range;
    ParamRange start_angle;
    /// Parameters 3 to 13, at `param - kFirstSingle`.
    std::array<CFastCompilator, kSingleCount> singles;
    /// Results by parameter index; 3 is the tint value, 5 to 13 the factors of the nine particle parameters.
    std::array<float, kParamCount> results{};
    /// The template's current shape when the set was compiled last.
    int current_shape = -1;
};

/// The factor-and-addition rule of the emitter's curves: the pair applies to the value with the curve's
/// integer base added.
float ApplyAdditionFactor(float value, int base, const AdditionFactor& pair);

}  // namespace Quenvaro

#pragma once

#include <array>
#include <memory>
#include <vector>

#include <kyrel/kyrel.h>
#include "animation/curve_kinds.h"
#include "animation/fast_sampler.h"
#include "animation/life_table.h"
#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelStream;

/// A named value an author attaches to an item or particle type: a bool, an int, a float, a string, or a
/// diagram, whose curves give a range of values over the emitter's time (and over a particle's life).
class CMeta {
public:
    static constexpr int kCurrentVersion = 1;
    /// The first version that stores the diagram curves.
    static constexpr int kVersionWithCurves = 1;
    /// The least a stored variable takes: its version, kind and values with empty texts.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4 + 1 + 4 + 4 + 1;

    CMeta() = default;
    CMeta(const CMeta& source) { *this = source; }
    CMeta(CMeta&&) noexcept = default;
    /// A deep copy: each curve the source has is made anew in the same place; the compiled samplers are not
    /// copied.
    CMeta& operator=(const CMeta& source);
    CMeta& operator=(CMeta&&) noexcept = default;
    virtual ~CMeta() = default;

    /// Deletes the three curves and both compiled samplers.
    void Clear();
    /// Reading starts with `Clear`; the version is 1 afterwards.
    void Serialize(CKyrelStream& stream);
    /// Name, kind, the four values and the curves with their settings; a setting counts only where its curve
    /// is present.
    bool operator==(const CMeta& other) const;
    bool operator!=(const CMeta& other) const { return !(*this == other); }

    /// Fills the host's record; a diagram gives a value drawn at `position` (the emitter's position in per
    /// cent), or 0 without an emitter diagram.
    void ToAPI(KYREL_VARIABLE* out, float position);
    /// A random value between the two lines of the emitter diagram at `position`: one draw from the library's
    /// generator. 0, and no draw, without an emitter diagram.
    float GetEmitterDiagramValue(float position);
    /// Builds the per-life table of the life diagram for a particle type, once; later calls do nothing, and
    /// there is none without a life diagram.
    void CreateParticlesDiagramCompilation(const LifeTableSource* particles);
    /// Deletes both compiled samplers.
    void ResetDiagramCompilation();
    /// The per-life table, once built.
    const CCompilatorArray* GetLifeTable() const { return life_table_.get(); }

    int version = kCurrentVersion;
    CKyrelString name;
    int kind = KYREL_VARIABLE_INT;
    bool bool_value = false;
    int int_value = 0;
    float float_value = 0.0f;
    CKyrelString string_value;
    /// The range of values over the emitter's time.
    std::unique_ptr<CParamMinMax> emitter_diagram;
    /// The same for a particle type.
    std::unique_ptr<CParamMinMax> particle_diagram;
    /// The value over a particle's life.
    std::unique_ptr<CParamLib> life_diagram;
    /// Stored with the curves, one each, in curve order.
    std::array<int, 3> settings{};

private:
    std::unique_ptr<CFastCompilator2> emitter_sampler_;
    std::unique_ptr<CCompilatorArray> life_table_;
};

/// The user variables of an item or particle type.
class CMetaList {
public:
    static constexpr int kCurrentVersion = 1;
    /// The first version that stores the current index.
    static constexpr int kVersionWithCurrent = 1;

    CMetaList() = default;
    CMetaList(const CMetaList&) = default;
    CMetaList& operator=(const CMetaList&) = default;
    virtual ~CMetaList() = default;

    /// No variables, current index -1.
    void Clear();
    /// Reading starts with `Clear`; a count that is negative or more than the rest of the stream holds marks
    /// the stream damaged. The version is 1 afterwards.
    void Serialize(CKyrelStream& stream);
    /// Same current index and the same variables in the same order.
    bool operator==(const CMetaList& other) const;
    bool operator!=(const CMetaList& other) const { return !(*this == other); }

    /// Appends a variable with the defaults and answers it.
    CMeta* Add();
    /// Removes variable `index`; nothing for an index outside the list.
    void Delete(int index);
    /// Swaps two variables; nothing unless both are in the list.
    void Exchange(int first, int second);

    int GetCount() const { return static_cast<int>(variables.size()); }
    /// Variable `index`, or null outside the list.
    CMeta* Get(int index);

    int version = kCurrentVersion;
    int current = -1;
    std::vector<CMeta> variables;
};

}  // namespace Quenvaro

/*
 * Keeps a list of named variables, streams, copies and compares them, and hands each to the API as
 * a kind with a value. A variable may own three diagram curves: the emitter curve is sampled on
 * demand, the life curve is compiled into a table for a particle source. Sampler and table are
 * built on the curves, so copying into a variable or reading it drops them with the old curves.
 * Writing uses the current version, while reading follows the version found in the stream.
 */
#include "items/user_variables.h"

#include <cstring>
#include <utility>

#include "foundation/random.h"
#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// Each variable owns its curves alone, so a copy gets a new object and an absent curve stays
// absent.
template <class Curve>
std::unique_ptr<Curve> CopyCurve(const std::unique_ptr<Curve>& source) {
    if (!source) {
        return nullptr;
    }
    auto copy = std::make_unique<Curve>();
    *copy = *source;
    return copy;
}

// Both absent, or both present and equal with equal settings: the setting of an absent curve does not
// count. A range curve compares its interval line too.
bool SameCurve(const CParamMinMax* a, int setting_a, const CParamMinMax* b, int setting_b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return static_cast<const CParamIntervalLib&>(*a) == static_cast<const CParamIntervalLib&>(*b) &&
           setting_a == setting_b;
}

bool SameCurve(const CParamLib* a, int setting_a, const CParamLib* b, int setting_b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return *a == *b && setting_a == setting_b;
}

// One diagram curve of a variable record: a presence flag, the curve and its setting.
template <class Curve>
void TransferCurve(CKyrelStream& stream, std::unique_ptr<Curve>& curve, int& setting) {
    // When reading, the stream's flag replaces this one. `CMeta::Serialize` has already cleared
    // the curves and settings, so an absent curve stays null with its setting at zero.
    bool present = curve != nullptr;
    stream.Transfer(present);
    if (!present) {
        return;
    }
    if (stream.IsLoading()) {
        curve = std::make_unique<Curve>();
    }
    curve->Serialize(stream);
    stream.Transfer(setting);
}

template <class T>
void PutValue(KYREL_VARIABLE* out, const T& value) {
    static_assert(sizeof(T) <= sizeof(out->value));
    // Copies the bytes of the value into the variable's storage. `ToAPI` zeroes that storage
    // first, so the bytes behind a smaller type stay 0.
    std::memcpy(out->value, &value, sizeof(T));
}

}  // namespace

CMeta& CMeta::operator=(const CMeta& source) {
    if (this == &source) {
        return *this;
    }
    // Without the self test above, this would destroy the very curves about to be copied. The
    // sampler and the life table go as well and are not copied; the target builds its own.
    Clear();
    version = source.version;
    name = source.name;
    kind = source.kind;
    bool_value = source.bool_value;
    int_value = source.int_value;
    float_value = source.float_value;
    string_value = source.string_value;
    emitter_diagram = CopyCurve(source.emitter_diagram);
    particle_diagram = CopyCurve(source.particle_diagram);
    life_diagram = CopyCurve(source.life_diagram);
    settings = source.settings;
    return *this;
}

void CMeta::Clear() {
    emitter_diagram.reset();
    particle_diagram.reset();
    life_diagram.reset();
    ResetDiagramCompilation();
}

void CMeta::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
        settings = {};
    } else {
        // Set before the transfer, so that the version written matches the layout that follows.
        version = kCurrentVersion;
    }
    stream.Transfer(version, name, kind, bool_value, int_value, float_value, string_value);
    // A record read with an earlier version ends at the string value, which leaves the three
    // curves absent.
    if (version >= kVersionWithCurves) {
        TransferCurve(stream, emitter_diagram, settings[0]);
        TransferCurve(stream, particle_diagram, settings[1]);
        TransferCurve(stream, life_diagram, settings[2]);
    }
    version = kCurrentVersion;
}

// The version, the sampler and the life table do not count, so compiling a curve leaves two
// variables equal.
bool CMeta::operator==(const CMeta& other) const {
    return name == other.name && kind == other.kind && bool_value == other.bool_value && int_value == other.int_value &&
           float_value == other.float_value && string_value == other.string_value &&
           SameCurve(emitter_diagram.get(), settings[0], other.emitter_diagram.get(), other.settings[0]) &&
           SameCurve(particle_diagram.get(), settings[1], other.particle_diagram.get(), other.settings[1]) &&
           SameCurve(life_diagram.get(), settings[2], other.life_diagram.get(), other.settings[2]);
}

// The name, and the value of a string variable, are pointers into this variable: they hold only
// while it lives and its strings stay unchanged.
void CMeta::ToAPI(KYREL_VARIABLE* out, float position) {
    out->name = name.c_str();
    out->kind = kind;
    std::memset(out->value, 0, sizeof(out->value));
    switch (kind) {
        case KYREL_VARIABLE_BOOL:
            PutValue(out, bool_value);
            break;
        case KYREL_VARIABLE_INT:
            PutValue(out, int_value);
            break;
        case KYREL_VARIABLE_FLOAT:
            PutValue(out, float_value);
            break;
        case KYREL_VARIABLE_STRING:
            PutValue(out, string_value.c_str());
            break;
        case KYREL_VARIABLE_DIAGRAM:
            PutValue(out, emitter_diagram ? GetEmitterDiagramValue(position) : 0.0f);
            break;
        // Another kind is passed on as it is, with a value of zeros.
        default:
            break;
    }
}

// The sampler is made at the first call and kept until the next reset. It gives a low and a high
// bound at the position, and the result is drawn from that pair, so two calls at one position can
// differ.
float CMeta::GetEmitterDiagramValue(float position) {
    if (!emitter_diagram) {
        return 0.0f;
    }
    if (!emitter_sampler_) {
        emitter_sampler_ = std::make_unique<CFastCompilator2>();
        emitter_sampler_->SetOwner(emitter_diagram.get());
    }
    float low = 0.0f;
    float high = 0.0f;
    emitter_sampler_->GetParamPairs(position, low, high);
    return GetRndFloat(low, high);
}

void CMeta::CreateParticlesDiagramCompilation(const LifeTableSource* particles) {
    // A table already built is kept even when `particles` is another source;
    // `ResetDiagramCompilation` must come first to compile anew.
    if (life_table_ || !life_diagram) {
        return;
    }
    life_table_ = std::make_unique<CCompilatorArray>();
    life_table_->SetOwner(life_diagram.get());
    life_table_->SetParticles(particles);
    life_table_->Compilation();
}

void CMeta::ResetDiagramCompilation() {
    emitter_sampler_.reset();
    life_table_.reset();
}

void CMetaList::Clear() {
    variables.clear();
    current = -1;
}

void CMetaList::Serialize(CKyrelStream& stream) {
    int count = GetCount();
    if (stream.IsStoring()) {
        version = kCurrentVersion;
        stream.Transfer(version, current, count);
        for (CMeta& variable : variables) {
            variable.Serialize(stream);
        }
        return;
    }
    Clear();
    count = 0;
    stream.Transfer(version);
    // Earlier lists do not store the current index, which then keeps the -1 that `Clear` gave it.
    if (version >= kVersionWithCurrent) {
        stream.Transfer(current);
    }
    stream.Transfer(count);
    // The count must fit what the stream can hold before the list is sized; a zero or refused
    // count leaves the list empty.
    if (count != 0 && stream.CanHold(count, CMeta::kSmallestRecordSize)) {
        variables.resize(static_cast<size_t>(count));
        for (CMeta& variable : variables) {
            variable.Serialize(stream);
        }
    }
    version = kCurrentVersion;
}

// The order of the variables and the current index count, the version does not.
bool CMetaList::operator==(const CMetaList& other) const {
    return current == other.current && variables == other.variables;
}

CMeta* CMetaList::Add() {
    variables.emplace_back();
    // The pointer holds only until the list next grows or loses an entry.
    return &variables.back();
}

void CMetaList::Delete(int index) {
    // An index out of range removes nothing, and `current` is left as it stands in either case.
    if (index >= 0 && index < GetCount()) {
        variables.erase(variables.begin() + index);
    }
}

void CMetaList::Exchange(int first, int second) {
    // Both indices must be in range or nothing moves. Pointers from `Get` stay with their places,
    // so each then shows the other variable.
    if (first >= 0 && first < GetCount() && second >= 0 && second < GetCount()) {
        std::swap(variables[static_cast<size_t>(first)], variables[static_cast<size_t>(second)]);
    }
}

CMeta* CMetaList::Get(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return &variables[static_cast<size_t>(index)];
}

}  // namespace Quenvaro

/*
 * Supplies the arithmetic of a vertex-colour blend as small objects without state, held in four
 * tables and looked up by index. A parameter first rewrites the source colour in place, then an
 * operation combines that source into the target. RGB entries touch only x, y and z, and alpha
 * entries only w, so both pairs can run one after the other on the same two colours. The order of
 * the types in each MakeEntries call fixes the index of each entry; it has to agree with the enums
 * in the header, because blend layers store those indices.
 */
#include "models/colour_blend_tables.h"

#include <algorithm>

namespace Quenvaro {

namespace {

constexpr float kFull = 1.0f;
constexpr float kNone = 0.0f;

// Only the upper end is held: 0.7 + 0.6 gives 1, while a negative sum would pass through.
float AddSaturated(float a, float b) {
    return std::min(kFull, a + b);
}

// Only the lower end is held: 0.25 - 0.5 gives 0. With both inputs in 0..1 the result cannot pass
// 1.
float SubtractClamped(float a, float b) {
    return std::max(kNone, a - b);
}

// The fold over the comma operator runs left to right, so the first type in Kinds becomes entry 0.
template <class Entry, class... Kinds>
std::vector<std::unique_ptr<Entry>> MakeEntries() {
    std::vector<std::unique_ptr<Entry>> entries;
    entries.reserve(sizeof...(Kinds));
    (entries.push_back(std::make_unique<Kinds>()), ...);
    return entries;
}

}  // namespace

void CMeshColorSetOperationRGBEqual::Execute(CPointVector4* target, CPointVector4* source) {
    target->x = source->x;
    target->y = source->y;
    target->z = source->z;
}

// Needs no clamp, since the product of two values in 0..1 stays in that range: 0.5 * 0.5 gives
// 0.25.
void CMeshColorSetOperationRGBMul::Execute(CPointVector4* target, CPointVector4* source) {
    target->x = target->x * source->x;
    target->y = target->y * source->y;
    target->z = target->z * source->z;
}

void CMeshColorSetOperationRGBAdd::Execute(CPointVector4* target, CPointVector4* source) {
    target->x = AddSaturated(target->x, source->x);
    target->y = AddSaturated(target->y, source->y);
    target->z = AddSaturated(target->z, source->z);
}

void CMeshColorSetOperationRGBSub::Execute(CPointVector4* target, CPointVector4* source) {
    target->x = SubtractClamped(target->x, source->x);
    target->y = SubtractClamped(target->y, source->y);
    target->z = SubtractClamped(target->z, source->z);
}

// The alpha operations derive from their RGB counterparts but never call them, so x, y and z keep
// what the RGB step wrote.
void CMeshColorSetOperationAlphaEqual::Execute(CPointVector4* target, CPointVector4* source) {
    target->w = source->w;
}

void CMeshColorSetOperationAlphaMul::Execute(CPointVector4* target, CPointVector4* source) {
    target->w = target->w * source->w;
}

void CMeshColorSetOperationAlphaAdd::Execute(CPointVector4* target, CPointVector4* source) {
    target->w = AddSaturated(target->w, source->w);
}

void CMeshColorSetOperationAlphaSub::Execute(CPointVector4* target, CPointVector4* source) {
    target->w = SubtractClamped(target->w, source->w);
}

// The set's own colour is already the value to combine, so nothing changes.
void CMeshColorSetParamRGBData::Convertation(CPointVector4*) {}
void CMeshColorSetParamRGBData::GetText(CKyrelString& text) {
    text = "RGB";
}

// Stays in 0..1 only for input in that range: 0.25 becomes 0.75.
void CMeshColorSetParamRGBOneMinusData::Convertation(CPointVector4* colour) {
    colour->x = kFull - colour->x;
    colour->y = kFull - colour->y;
    colour->z = kFull - colour->z;
}
void CMeshColorSetParamRGBOneMinusData::GetText(CKyrelString& text) {
    text = "1-RGB";
}

// Under multiply this blackens the target; under add or subtract it leaves a target in 0..1 as it
// was.
void CMeshColorSetParamRGBZero::Convertation(CPointVector4* colour) {
    colour->x = kNone;
    colour->y = kNone;
    colour->z = kNone;
}
void CMeshColorSetParamRGBZero::GetText(CKyrelString& text) {
    text = "0";
}

// Under multiply this leaves the target as it was; under add it drives each channel to 1, and
// under subtract to 0.
void CMeshColorSetParamRGBOne::Convertation(CPointVector4* colour) {
    colour->x = kFull;
    colour->y = kFull;
    colour->z = kFull;
}
void CMeshColorSetParamRGBOne::GetText(CKyrelString& text) {
    text = "1";
}

void CMeshColorSetParamAlphaData::Convertation(CPointVector4*) {}
void CMeshColorSetParamAlphaData::GetText(CKyrelString& text) {
    text = "Alpha";
}

void CMeshColorSetParamAlphaOneMinusData::Convertation(CPointVector4* colour) {
    colour->w = kFull - colour->w;
}
void CMeshColorSetParamAlphaOneMinusData::GetText(CKyrelString& text) {
    text = "1-Alpha";
}

void CMeshColorSetParamAlphaZero::Convertation(CPointVector4* colour) {
    colour->w = kNone;
}
// Same label as the RGB zero parameter, so the text alone does not tell which table an entry
// belongs to.
void CMeshColorSetParamAlphaZero::GetText(CKyrelString& text) {
    text = "0";
}

void CMeshColorSetParamAlphaOne::Convertation(CPointVector4* colour) {
    colour->w = kFull;
}
void CMeshColorSetParamAlphaOne::GetText(CKyrelString& text) {
    text = "1";
}

CMeshColorSetOperationsRGBList::CMeshColorSetOperationsRGBList()
    : entries_(MakeEntries<CMeshColorSetOperation, CMeshColorSetOperationRGBEqual, CMeshColorSetOperationRGBMul,
                           CMeshColorSetOperationRGBAdd, CMeshColorSetOperationRGBSub>()) {}

// Lets the alpha list hand in its own entries; the default constructor would fill the table with
// RGB ones.
CMeshColorSetOperationsRGBList::CMeshColorSetOperationsRGBList(
    std::vector<std::unique_ptr<CMeshColorSetOperation>> entries)
    : entries_(std::move(entries)) {}

// Destroys the entries, so pointers obtained from Get dangle and Get returns null from then on.
void CMeshColorSetOperationsRGBList::Clear() {
    entries_.clear();
}

// The sign is tested before the cast, which would turn -1 into a huge index. The table keeps
// ownership of the returned entry.
CMeshColorSetOperation* CMeshColorSetOperationsRGBList::Get(int i) const {
    return i >= 0 && i < GetCount() ? entries_[static_cast<size_t>(i)].get() : nullptr;
}

CMeshColorSetOperationsAlphaList::CMeshColorSetOperationsAlphaList()
    : CMeshColorSetOperationsRGBList(
          MakeEntries<CMeshColorSetOperation, CMeshColorSetOperationAlphaEqual, CMeshColorSetOperationAlphaMul,
                      CMeshColorSetOperationAlphaAdd, CMeshColorSetOperationAlphaSub>()) {}

CMeshColorSetParamsRGBList::CMeshColorSetParamsRGBList()
    : entries_(MakeEntries<CMeshColorSetParam, CMeshColorSetParamRGBData, CMeshColorSetParamRGBOneMinusData,
                           CMeshColorSetParamRGBZero, CMeshColorSetParamRGBOne>()) {}

CMeshColorSetParamsRGBList::CMeshColorSetParamsRGBList(std::vector<std::unique_ptr<CMeshColorSetParam>> entries)
    : entries_(std::move(entries)) {}

void CMeshColorSetParamsRGBList::Clear() {
    entries_.clear();
}

CMeshColorSetParam* CMeshColorSetParamsRGBList::Get(int i) const {
    return i >= 0 && i < GetCount() ? entries_[static_cast<size_t>(i)].get() : nullptr;
}

CMeshColorSetParamsAlphaList::CMeshColorSetParamsAlphaList()
    : CMeshColorSetParamsRGBList(
          MakeEntries<CMeshColorSetParam, CMeshColorSetParamAlphaData, CMeshColorSetParamAlphaOneMinusData,
                      CMeshColorSetParamAlphaZero, CMeshColorSetParamAlphaOne>()) {}

// One translation unit defines all four, so they are built in this order and torn down in the reverse. They
// are built while the library loads, where an allocation that fails ends the program however it is reported.
CMeshColorSetOperationsRGBList mesh_color_set_operation_rgb;      // NOLINT(cert-err58-cpp)
CMeshColorSetOperationsAlphaList mesh_color_set_operation_alpha;  // NOLINT(cert-err58-cpp)
CMeshColorSetParamsRGBList mesh_color_set_param_rgb;              // NOLINT(cert-err58-cpp)
CMeshColorSetParamsAlphaList mesh_color_set_param_alpha;          // NOLINT(cert-err58-cpp)

}  // namespace Quenvaro

// The lists an emitter's merged shader programs leave for the host: the uniforms the programs read, and the
// diagram constants whose values follow the emitter's user variables.

#include <kyrel/kyrel.h>

#include <vector>

#include "emitter/kyrel_emitter.h"
#include "items/user_variables.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

/// Where the value of a diagram constant or a frame rectangle lies now; the stored data otherwise. Both move:
/// the diagram list grows chunk by chunk while a program is built, and a link's frames are prepared anew.
const void* CurrentData(const EmitterUniform& uniform, std::vector<DiagramConstant>& diagrams) {
    if (uniform.diagram >= 0) {
        return uniform.diagram < static_cast<int>(diagrams.size())
                   ? &diagrams[static_cast<size_t>(uniform.diagram)].value
                   : nullptr;
    }
    if (uniform.frame_link != nullptr) {
        const KYREL_TEXTURE* frame = uniform.frame_link->GetTexturePtr(uniform.frame_group);
        return frame != nullptr ? &frame->left : nullptr;
    }
    return uniform.record.data;
}

}  // namespace

int CKyrelEmitter::GetNextUniform(KYREL_UNIFORM* out) {
    if (uniform_cursor < 0 || uniform_cursor >= static_cast<int>(uniforms.size())) {
        uniform_cursor = 0;
        return kFailed;
    }
    const EmitterUniform& uniform = uniforms[static_cast<size_t>(uniform_cursor)];
    if (out != nullptr) {
        *out = uniform.record;
        out->data = CurrentData(uniform, diagram_constants);
    }
    uniform_last = uniform_cursor;
    ++uniform_cursor;
    return kDone;
}

int CKyrelEmitter::SetUniformData(int value, void* data) {
    if (uniform_last < 0 || uniform_last >= static_cast<int>(uniforms.size())) {
        return kFailed;
    }
    if (value < 0) {
        uniforms.erase(uniforms.begin() + uniform_last);
        if (uniform_cursor > 0) {
            --uniform_cursor;
        }
        if (uniforms.empty()) {
            uniforms.shrink_to_fit();
        }
        // The record handed out last is gone: nothing further acts on it.
        uniform_last = -1;
        return kDone;
    }
    KYREL_UNIFORM& record = uniforms[static_cast<size_t>(uniform_last)].record;
    record.host_value = value;
    record.host_data = data;
    return kDone;
}

void CKyrelEmitter::RecalcDiagramConst() {
    if (time == diagram_time) {
        return;
    }
    diagram_time = time;
    for (DiagramConstant& constant : diagram_constants) {
        CKyrelEmitter* leaf = GetEmitter(constant.child_index);
        CMeta* variable = leaf != nullptr ? leaf->variables.Get(constant.variable_index) : nullptr;
        if (variable != nullptr) {
            constant.value = variable->GetEmitterDiagramValue(leaf->percent);
        }
    }
}

void CKyrelEmitter::ClearMergeLists() {
    uniforms.clear();
    uniform_cursor = 0;
    uniform_last = -1;
    diagram_constants.clear();
    diagram_time = -1.0;
}

void CKyrelEmitter::BindUniformAddresses() {
    for (EmitterUniform& uniform : uniforms) {
        uniform.record.data = CurrentData(uniform, diagram_constants);
    }
}

}  // namespace Quenvaro

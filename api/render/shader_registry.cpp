#include <string>

#include "render/shader_merge.h"
#include "shaders/shader.h"

namespace Quenvaro {

// Built while the library loads, where an allocation that fails ends the program however it is reported.
CShaderManager shader_manager;  // NOLINT(cert-err58-cpp)

namespace {

// One line per technique: its number from 1, ". " and the text `part` picks from its shader of the stage.
template <typename Part>
CKyrelString ListShaders(int n, SHADER_MERGE_TECHNIQUE** techniques, int stage, Part part) {
    std::string list;
    for (int i = 0; i < n; ++i) {
        const SHADER_MERGE_TECHNIQUE* technique = techniques[i];
        const CShader* shader = technique == nullptr          ? nullptr
                                : stage == kShaderStageVertex ? technique->vertex_shader
                                                              : technique->pixel_shader;
        list += std::to_string(i + 1);
        list += ". ";
        if (shader != nullptr) {
            list += part(*shader).c_str();
        }
        if (i + 1 < n) {
            list += "\r\n";
        }
    }
    return CKyrelString(list.c_str());
}

}  // namespace

CShaderManager::~CShaderManager() {
    Clear();
}

int CShaderManager::Add(const CKyrelString& text, int n, SHADER_MERGE_TECHNIQUE** techniques, int stage) {
    for (int i = 0; i < count_; ++i) {
        if (programs_[static_cast<size_t>(i)]->text == text) {
            return i;
        }
    }
    if (count_ == capacity_) {
        // Grown by a quarter: hosts that watch the registry see the same capacities everywhere.
        capacity_ += capacity_ / 4;
        programs_.resize(static_cast<size_t>(capacity_));
    }
    auto program = std::make_unique<SHADER_API>();
    program->text = text;
    program->length = text.length();
    program->stage = stage;
    program->names = ListShaders(n, techniques, stage, [](const CShader& shader) { return shader.name; });
    program->comments = ListShaders(n, techniques, stage, [](const CShader& shader) { return shader.comment; });
    programs_[static_cast<size_t>(count_)] = std::move(program);
    ++pending_;
    return count_++;
}

int CShaderManager::GetNextChange(KYREL_CHANGE_ATLAS* change) {
    if (pending_ == 0 || change == nullptr) {
        return KYREL_RESULT_ERROR;
    }
    change->type = KYREL_CHANGE_SHADER_PROGRAM;
    change->index = next_announced_++;
    --pending_;
    return KYREL_RESULT_SUCCESS;
}

int CShaderManager::GetShader(int index, KYREL_SHADER* shader) const {
    if (shader == nullptr) {
        return KYREL_RESULT_ERROR;
    }
    const SHADER_API* program = GetProgram(index);
    if (program == nullptr) {
        *shader = KYREL_SHADER{nullptr, nullptr, nullptr, 0, -1, nullptr, nullptr, -2};
        return KYREL_RESULT_ERROR;
    }
    // Merged programs are written in one dialect and carry no profile: the profile fields say so.
    *shader = KYREL_SHADER{program->names.c_str(),
                           program->comments.c_str(),
                           program->text.c_str(),
                           program->length,
                           program->stage,
                           nullptr,
                           nullptr,
                           -1};
    return KYREL_RESULT_SUCCESS;
}

void CShaderManager::Clear() {
    for (std::unique_ptr<SHADER_API>& program : programs_) {
        program.reset();
    }
    count_ = 0;
    pending_ = 0;
    next_announced_ = 0;
}

const SHADER_API* CShaderManager::GetProgram(int index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return programs_[static_cast<size_t>(index)].get();
}

}  // namespace Quenvaro

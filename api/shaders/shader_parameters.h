#pragma once

#include <vector>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

struct SHADER_PARAMETER;

/// The per-particle quantities a shader can take as inputs, by the index a shader parameter stores.
enum ShaderParameterIndex : int {
    kParamNone = 0,
    kParamRandom = 1,
    kParamLife = 2,
    kParamWidth = 3,
    kParamHeight = 4,
    kParamOrientation = 5,
    kParamVelocity = 6,
    kParamAngularVelocity = 7,
    kParamDirection = 8,
    kParamDirection3D = 9,
    kParamWeight = 10,
    kParamSpin = 11,
    kParamX = 12,
    kParamY = 13,
    kParamZ = 14,
    kParamDistance = 15,
    /// A quantity of the user's, named by the parameter's own text.
    kParamUser = 16,
};

inline constexpr int kShaderParameterCount = 16;

/// The names under which shader code reads the built-in per-particle parameters.
class CUniform {
public:
    CUniform();
    CUniform(const CUniform&) = delete;
    CUniform& operator=(const CUniform&) = delete;
    virtual ~CUniform() = default;

    /// The identifier generated shader text uses for `parameter`: the built-in name of its index, or for the
    /// user parameter its own text. An index outside the table names nothing.
    CKyrelString GetParamValue(const SHADER_PARAMETER& parameter) const;

    int GetCount() const { return static_cast<int>(code_names_.size()); }

private:
    std::vector<CKyrelString> code_names_;
};

/// The library's parameter names.
const CUniform& GetUniforms();

}  // namespace Quenvaro

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"
#include "shaders/shader_folder.h"

namespace Quenvaro {

class CShader;

/// A value passed from the vertex to the pixel shader.
struct SHADER_VARYING {
    void Serialize(CKyrelStream& stream);

    /// The number of float components minus one.
    int type = 0;
    CKyrelString name{"data"};
};

/// A technique's value for one constant of one of its shaders.
struct SHADER_CONST_TECH {
    /// Stands before the records that carry a version.
    static constexpr uint32_t kRecordMarker = 5562224;
    static constexpr int kCurrentVersion = 1;

    /// Reads either layout: the old one, without marker, version or name, stored the type one lower.
    void Serialize(CKyrelStream& stream);

    int version = kCurrentVersion;
    /// The ID of the shader constant it stands for.
    uint32_t id = 0;
    int type = 0;
    std::array<float, 4> values{1.0f, 1.0f, 1.0f, 1.0f};
    /// For a bindable constant, the emitter user variable that gives its value.
    CKyrelString name;
};

/// A vertex shader paired with a pixel shader, the vertex data they need, and the technique's values for
/// their constants.
class CTechnique final : public CShaderBaseItem {
public:
    int GetType() const override { return kShaderItemTechnique; }
    int GetIcon() const override { return 2; }
    bool IsTechnique() const override { return true; }
    /// The technique record; the three flags are stored normal, tangents, colour. A count that is negative or
    /// more than the stream holds marks the stream damaged.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;

    void ClearTechnique();
    SHADER_VARYING* AddVarying();
    void DeleteVarying(int i);
    /// Brings both constant lists in line with the constants of the two shaders found in `folder`. A list whose
    /// shader the folder does not hold stays as it is.
    void UpdateConstants(const CShaderFolder* folder);
    /// Rebuilds the list of `shader`'s kind from its constants: constants the technique had keep its values and
    /// names, new ones take the shader's values.
    void UpdateConstants(const CShader& shader);

    int technique_version = 0;
    /// 0 for none.
    uint32_t vertex_shader_id = 0;
    uint32_t pixel_shader_id = 0;
    bool normal = false;
    bool colour = true;
    bool tangent_binormal = false;
    int texture_coord_count = 1;
    std::vector<SHADER_VARYING> varyings;
    std::vector<SHADER_CONST_TECH> vertex_constants;
    std::vector<SHADER_CONST_TECH> pixel_constants;
};

}  // namespace Quenvaro

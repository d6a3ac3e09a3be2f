#pragma once

#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelStream;

/// The source languages of shader texts.
enum ShaderLanguage : int {
    kLanguageHlsl = 0,
    kLanguageGlsl = 1,
    kLanguageCg = 2,
};

/// A source language a shader can carry a text for, and the options its compiler takes.
struct SHADER_PROFILE {
    void Serialize(CKyrelStream& stream);

    int version = 0;
    /// What shader texts and shaders store to name the profile.
    uint32_t id = 0;
    CKyrelString name;
    int language = kLanguageHlsl;
    CKyrelString compiler_options;
};

/// The table of shader profiles. The library's table is built in; its record exists for tools.
class CManagerProfile {
public:
    /// The profile a new shader starts with.
    static constexpr uint32_t kDefaultProfileId = 1;

    /// The built-in table.
    CManagerProfile();
    CManagerProfile(const CManagerProfile&) = delete;
    CManagerProfile& operator=(const CManagerProfile&) = delete;
    virtual ~CManagerProfile() = default;

    /// The index of the profile with `id`, or -1.
    int FindProfile(uint32_t id) const;
    void Clear() { profiles_.clear(); }
    void Serialize(CKyrelStream& stream);

    int GetCount() const { return static_cast<int>(profiles_.size()); }
    /// The profile at `index`, or null.
    const SHADER_PROFILE* GetProfile(int index) const;

    int version = 0;

private:
    std::vector<SHADER_PROFILE> profiles_;
};

/// The library's profile table (so spelled).
CManagerProfile* GetShaderManagerPorfile();

}  // namespace Quenvaro

/*
 * Keeps the table of shader languages with their compiler options, and stores it to or loads it
 * from a stream. The constructor fills the table from a constant array, and
 * GetShaderManagerPorfile hands out one shared table built that way. Loading replaces the built-in
 * entries, so an index or pointer taken earlier no longer holds and FindProfile has to be asked
 * again.
 */
#include "shaders/shader_profiles.h"

#include <array>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

struct BuiltInProfile {
    uint32_t id;
    const char* name;
    int language;
    const char* options;
};

constexpr std::array<BuiltInProfile, 4> kBuiltInProfiles{{
    {1, "HLSL 2.0", kLanguageHlsl, "vs_2_0 | ps_2_0"},
    {2, "GLSL", kLanguageGlsl, "-oglsl"},
    {3, "GLSL ES", kLanguageGlsl, "-ogles"},
    {4, "Cg", kLanguageCg, ""},
}};

// The smallest stored profile: its words and two empty texts.
constexpr uint64_t kSmallestProfileRecord = 4 + 4 + 1 + 4 + 1;

}  // namespace

void SHADER_PROFILE::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, id, name, language, compiler_options);
    // Whatever version a loaded record carried is dropped, so the field reads 0 after both loading
    // and storing.
    version = 0;
}

CManagerProfile::CManagerProfile() {
    for (const BuiltInProfile& built_in : kBuiltInProfiles) {
        SHADER_PROFILE& profile = profiles_.emplace_back();
        profile.id = built_in.id;
        profile.name = built_in.name;
        profile.language = built_in.language;
        profile.compiler_options = built_in.options;
    }
}

int CManagerProfile::FindProfile(uint32_t id) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (profiles_[static_cast<size_t>(i)].id == id) {
            return i;
        }
    }
    return -1;
}

void CManagerProfile::Serialize(CKyrelStream& stream) {
    int count = GetCount();
    if (stream.IsLoading()) {
        Clear();
    }
    // When loading, this overwrites `count` with the stored number, which CanHold checks against
    // 14 bytes a profile before the loop adds entries.
    stream.Transfer(version, count);
    if (stream.IsStoring()) {
        for (SHADER_PROFILE& profile : profiles_) {
            profile.Serialize(stream);
        }
    } else if (count != 0 && stream.CanHold(count, kSmallestProfileRecord)) {
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            profiles_.emplace_back().Serialize(stream);
        }
    }
    version = 0;
}

const SHADER_PROFILE* CManagerProfile::GetProfile(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return &profiles_[static_cast<size_t>(index)];
}

CManagerProfile* GetShaderManagerPorfile() {
    static CManagerProfile manager_profile;
    return &manager_profile;
}

}  // namespace Quenvaro

#include "render/render_switches.h"

namespace Quenvaro {

namespace {

// Every kind of change is kept until a host's filter drops some.
constexpr std::array<bool, kChangeKindCount> AllChanges() noexcept {
    std::array<bool, kChangeKindCount> all{};
    all.fill(true);
    return all;
}

}  // namespace

std::array<bool, kChangeKindCount> changes_filter = AllChanges();
bool changes_optimize = true;
bool is_depth_enabled = true;
bool is_render_by_material_enabled = false;
// Operation 1 (select the first argument) is stored apart from 0 but drawn the same way.
const std::array<int, 7> convert_tex_operation = {0, 0, 1, 2, 3, 4, 5};

int ConvertTextureOperation(int operation) {
    if (operation < 0 || operation >= static_cast<int>(convert_tex_operation.size())) {
        // Technique stages keep their operations unset; the host is told what is stored.
        return operation;
    }
    return convert_tex_operation[static_cast<size_t>(operation)];
}

void SetChangesFilter(const bool* kinds, bool optimise) {
    is_render_by_material_enabled = false;
    for (int kind = 0; kind < kChangeKindCount; ++kind) {
        const bool reported = kinds == nullptr || kinds[kind];
        changes_filter[static_cast<size_t>(kind)] = reported;
        is_render_by_material_enabled = is_render_by_material_enabled || !reported;
    }
    changes_optimize = optimise;
}

}  // namespace Quenvaro

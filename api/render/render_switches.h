#pragma once

#include <array>
#include <cstddef>

namespace Quenvaro {

/// The kinds of render-state change a change list reports, in the order of the host's filter.
enum RenderChangeKind : int {
    /// A record removed from its list; never reported.
    kChangeCancelled = -1,
    kChangeBlending = 0,
    kChangeStageCount = 1,
    kChangeTexture = 2,
    kChangeValueA = 3,
    kChangeValueB = 4,
    kChangeColourOperation = 5,
    kChangeColourArgument1 = 6,
    kChangeColourArgument2 = 7,
    kChangeAlphaOperation = 8,
    kChangeAlphaArgument1 = 9,
    kChangeAlphaArgument2 = 10,
    kChangeDepthTest = 11,
    kChangeDepthWrite = 12,
    kChangeOpacityUnset = 13,
    kChangeOpacity = 14,
    /// Kinds 15 and 16 are never made; the filter keeps room for them.
    kChangeKindCount = 17,
};

/// Which change kinds reach the host; all of them at start.
extern std::array<bool, kChangeKindCount> changes_filter;
/// Texture changes that would bind the atlas a stage already holds are dropped, and the widest pass's extra
/// stages are set up once at the transitions into a part.
extern bool changes_optimize;
/// The host draws with a z-buffer.
extern bool is_depth_enabled;
/// The host draws by material: render programs register every pass's material. Set while the filter turns
/// any kind off.
extern bool is_render_by_material_enabled;
/// The stored combiner operations 0 to 6 as the host is told them.
extern const std::array<int, 7> convert_tex_operation;

/// Whether change `kind` is reported.
inline bool IsChangeReported(int kind) {
    return kind >= 0 && kind < kChangeKindCount && changes_filter[static_cast<size_t>(kind)];
}
/// The reported value of a stored combiner operation; one outside the table is reported as it is.
int ConvertTextureOperation(int operation);
/// The host's filter: null reports every kind; any kind turned off switches drawing by material on.
/// `optimise` switches the texture-change optimisation. Programs already built keep what they were built with.
void SetChangesFilter(const bool* kinds, bool optimise);

}  // namespace Quenvaro

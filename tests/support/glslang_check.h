#pragma once

#include <string>

// Generated shader programs are judged by a real compiler: the reference front end for the HLSL the library
// writes. It compiles one stage at a time and knows nothing of the target's limits, so the agreement of the
// two stages and the limits are for the tests themselves.
namespace Quenvaro::testing {

enum class GlslangStage { kVertex, kPixel };

struct GlslangResult {
    /// Compiled without a single warning: a missing entry point is only a warning, so every warning counts.
    bool ok = false;
    /// What the compiler said, with the text numbered by line for a failure.
    std::string output;
};

/// Whether the build found the compiler; tests that need it skip without it.
bool GlslangAvailable();

/// Compiles `text` as one stage of a program with entry point Main, as a DX9-era shader.
GlslangResult CheckWithGlslang(const std::string& text, GlslangStage stage);

}  // namespace Quenvaro::testing

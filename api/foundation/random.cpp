#include "foundation/random.h"

#include <cstdint>

#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

constexpr uint32_t kMultiplier = 0x6487ED55u;
constexpr uint32_t kIncrement = 0x361962E9u;
// Dividing by 2^32 - 1 rather than 2^32 lets the largest state reach 1.0 exactly, so every range includes
// its upper end.
constexpr double kStateScale = 4294967295.0;

uint32_t random_state = 0;

bool is_editor = false;
bool is_timeline = false;
bool is_docker_interface = false;

// Advances the generator and answers its new state as a fraction in [0, 1].
double NextFraction() {
    random_state = random_state * kMultiplier + kIncrement;
    return static_cast<double>(random_state) / kStateScale;
}

}  // namespace

void SetRndIndex(unsigned int state) {
    random_state = state;
}

unsigned int GetRndIndex() {
    return random_state;
}

float GetRndFloat(float a, float b) {
    const double r = NextFraction();
    const float span = b - a;
    return static_cast<float>(static_cast<double>(a) + static_cast<double>(span) * r);
}

double GetRndDouble(double a, double b) {
    const double r = NextFraction();
    return r * (b - a) + a;
}

int GetRndInt(int a, int b) {
    const double r = NextFraction();
    // The count of values is formed in 64 bits, so that ranges of 2^31 values or more still scale; narrower
    // ranges give exactly what 32-bit arithmetic gives. Truncation toward zero (not floor) stays, since
    // effects replay from their seeds.
    const int64_t count = static_cast<int64_t>(b) - a + 1;
    const int value = TruncateToInt(static_cast<double>(a) + static_cast<double>(count) * r);
    return value < b ? value : b;
}

unsigned int GetRndDword(unsigned int a, unsigned int b) {
    const double r = NextFraction();
    const int64_t count = static_cast<int64_t>(b) - a + 1;
    // The scaled value reaches b + 1 for the largest state; for b = 0xFFFFFFFF that is 2^32, which is held at
    // the top of the range instead of wrapping round to 0, below a.
    const unsigned int value = TruncateToUnsigned(static_cast<double>(a) + static_cast<double>(count) * r);
    return value < b ? value : b;
}

bool IsCrossingPieces(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float denominator = (y2 - y1) * (x3 - x4) - (x2 - x1) * (y3 - y4);
    if (denominator == 0.0f) {
        return false;
    }
    const float ua = ((y2 - y1) * (x3 - x1) - (x2 - x1) * (y3 - y1)) / denominator;
    const float ub = ((y3 - y1) * (x3 - x4) - (x3 - x1) * (y3 - y4)) / denominator;
    return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}

bool IsEditor() {
    return is_editor;
}

void SetEditorMode() {
    is_editor = true;
}

bool IsTimeline() {
    return is_timeline && !is_editor;
}

void SetTimelineMode(bool timeline) {
    is_timeline = timeline;
}

bool IsDockerInterface() {
    return is_docker_interface || IsTimeline();
}

void SetDockerInterface(bool docker_interface) {
    is_docker_interface = docker_interface;
}

void InvBytes(void* data, int count) {
    auto* bytes = static_cast<unsigned char*>(data);
    for (int low = 0, high = count - 1; low < high; ++low, --high) {
        const unsigned char swapped = bytes[low];
        bytes[low] = bytes[high];
        bytes[high] = swapped;
    }
}

std::FILE* fopen_kyrel(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

}  // namespace Quenvaro

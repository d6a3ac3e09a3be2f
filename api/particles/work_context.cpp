#include "particles/work_context.h"

#include <algorithm>
#include <cmath>

#include "foundation/axis.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particles/emitter_frame.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// The live contexts in the order they were made; the last one is current. A list rather than one pointer,
// so that a context destroyed out of order never leaves a dangling current one behind. An installed context
// reaches the list while it is being made, so the list is made first and, at exit or when the library is
// unloaded, destroyed after every context that outlives the program's own code; it goes then with the rest.
std::vector<Context*>& LiveContexts() {
    static std::vector<Context*> contexts;
    return contexts;
}

}  // namespace

Context::Context() : installed_(true) {
    LiveContexts().push_back(this);
}

Context::Context(NotInstalled) {}

Context::~Context() {
    if (installed_) {
        std::vector<Context*>& contexts = LiveContexts();
        contexts.erase(std::remove(contexts.begin(), contexts.end(), this), contexts.end());
    }
}

Context& GetContext() {
    std::vector<Context*>& contexts = LiveContexts();
    if (!contexts.empty()) {
        return *contexts.back();
    }
    // Code that runs without the interface (tools, tests) still gets a context of its own.
    static Context fallback{Context::NotInstalled{}};
    return fallback;
}

CBirthAlways* Context::SelectZone(int limiter_type) {
    switch (limiter_type) {
        case kLimiterRectangle:
            current_zone = &birth_rectangle;
            break;
        case kLimiterCircle:
            current_zone = &birth_circle;
            break;
        case kLimiterParallelepiped:
            current_zone = &birth_parallelepiped;
            break;
        case kLimiterSphere:
            current_zone = &birth_sphere;
            break;
        default:
            current_zone = &birth_always;
            break;
    }
    return current_zone;
}

void Context::AddEvent(KYREL_EVENT_ENUM kind, int handle, int type_index, int slot, const KYREL_POSITION* positions) {
    KYREL_POSITION converted[3];
    const int count = (EventRecordSize(kind) - kEventHeaderBytes) / kEventPositionBytes;
    const bool known_axis = inverse_axis >= 0 && inverse_axis < kAxisConventionCount;
    for (int i = 0; i < count; ++i) {
        converted[i] = positions[i];
        if (known_axis) {
            function_correct_axis[static_cast<size_t>(inverse_axis)](&converted[i]);
        }
    }
    events.AddEvent(kind, ToParticleDescriptor(handle, type_index, slot), converted);
}

void Context::GetParticlesID_Global(unsigned type_id, bool magnet, CDimension* searcher, int& handle, int& type_index) {
    handle = -1;
    type_index = -1;
    EmitterWorld* world = GetEmitterWorld();
    if (world != nullptr && searcher != nullptr && searcher->system != nullptr) {
        world->FindParticleTypeById(searcher->system, type_id, magnet, handle, type_index);
    }
}

uint8_t* Context::CreateTemporaryArray(int bytes) {
    return temporary.Get(bytes > 0 ? static_cast<size_t>(bytes) : 0);
}

void Context::CreateTemporaryArray2(int bytes) {
    if (bytes > 0 && temporary2.size() < static_cast<size_t>(bytes)) {
        temporary2 = std::vector<unsigned char>(static_cast<size_t>(bytes));
    }
}

void VectorToAngles(CPointVector3& v, float* ax, float* ay, float* az) {
    constexpr float kNearlyWholeTurn = 359.99f;
    auto reduce = [](double degrees) {
        float value = static_cast<float>(std::fmod(degrees, 360.0));
        if (value < 0.0f) {
            value += 360.0f;
        }
        return value > kNearlyWholeTurn ? 0.0f : value;
    };
    const double horizontal = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.z) * v.z);
    *ax = reduce(-std::atan2(static_cast<double>(v.y), horizontal) * M_PI_180);
    *ay = reduce(std::atan2(static_cast<double>(v.x), static_cast<double>(v.z)) * M_PI_180);
    *az = 0.0f;
}

}  // namespace Quenvaro

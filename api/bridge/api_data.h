#pragma once

#include <array>
#include <memory>

#include "bridge/bridge_camera.h"
#include "bridge/bridge_dimension.h"
#include "bridge/bridge_emitter.h"
#include "bridge/bridge_file.h"
#include "bridge/bridge_physics.h"
#include "bridge/bridge_stream.h"
#include "bridge/emitter_world.h"
#include "effect/shared_cache.h"
#include "foundation/axis.h"
#include "particles/work_context.h"

namespace Quenvaro {

/// The axis convention the host works in, with its inverse and, per host axis, the library axis it becomes.
/// Values coming in are converted by `index`, values going out by `back`.
struct AxisState {
    int index = 0;
    int back = 0;
    std::array<int, 3> to_axis{0, 1, 2};
    std::array<int, 3> to_axis_back{0, 1, 2};
};

/// The one holder of every registry and of the library-wide objects that die with `Kyrel_DestroyAll`.
/// Everything is created on first need, so after `Kyrel_DestroyAll` the next call finds fresh, empty
/// registries.
class CAPIData {
public:
    CAPIData();
    ~CAPIData();
    CAPIData(const CAPIData&) = delete;
    CAPIData& operator=(const CAPIData&) = delete;

    /// Creates the registries when they are absent.
    void Init();
    /// Deletes every registry and the objects in them.
    void Clear();

    CBridgeFile* GetBridgeFile() const { return files_.get(); }
    CBridgeStream* GetBridgeStream() const { return streams_.get(); }
    CBridgeEmitter* GetBridgeEmitter() const { return emitters_.get(); }
    CBridgeDimension* GetBridgeDimension() const { return snapshots_.get(); }
    CBridgeObstacle* GetBridgeObstacle() const { return obstacles_.get(); }
    CBridgeWind* GetBridgeWind() const { return winds_.get(); }
    CBridgeCamera* GetBridgeCamera() const { return cameras_.get(); }
    Context* GetContext() const { return context_.get(); }
    CQfxManager* GetQfxManager() const { return cache_.get(); }

    int GetInverseAxis(int convention) const { return inverse_axis_[static_cast<size_t>(convention)]; }
    AxisState& GetAxis() { return axis_; }

private:
    void BuildInverseAxisTable();

    // Created in this order, and deleted in it but for the emitters, which go first: they hold on to their
    // files' shared sections and, while those are open, to the files. The files go while the streams they
    // read are still there.
    std::unique_ptr<CBridgeFile> files_;
    std::unique_ptr<CBridgeStream> streams_;
    std::unique_ptr<CBridgeEmitter> emitters_;
    std::unique_ptr<CBridgeDimension> snapshots_;
    std::unique_ptr<CBridgeObstacle> obstacles_;
    std::unique_ptr<CBridgeWind> winds_;
    std::unique_ptr<CBridgeCamera> cameras_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<CQfxManager> cache_;
    std::array<int, kAxisConventionCount> inverse_axis_{};
    AxisState axis_;
    CBridgeEmitterWorld world_;
};

/// The holder, with its registries created.
CAPIData& GetApiData();

/// The host stream behind a handle, or null.
inline CKyrelStream* FindStream(int handle) {
    return GetApiData().GetBridgeStream()->GetStream(handle);
}

}  // namespace Quenvaro
